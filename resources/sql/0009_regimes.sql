-- The tax regimes the issuing company's `crt` tells apart ("Simples" in the name or not; MEI is
-- a Simples company with its flag), so a new database can register its issuing company. Only a
-- database with no regime at all gets them: regimes already kept there stay as they are.
INSERT INTO regimetributario (nomeregime, aliquota)
SELECT r.nome, 0
  FROM (VALUES (1, 'Simples Nacional'), (2, 'Lucro Presumido'), (3, 'Lucro Real')) AS r (ordem, nome)
 WHERE NOT EXISTS (SELECT 1 FROM regimetributario)
 ORDER BY r.ordem;
