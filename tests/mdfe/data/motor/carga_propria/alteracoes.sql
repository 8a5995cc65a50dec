-- Own cargo: the stored NF-e (from its sale) and a second one in the same city, a third without city.
UPDATE mdfe SET tipoemitente = 'Transportador de Carga Própria', qtdcte = 0, qtdnfe = 2 WHERE codmdfe = {codmdfe}
DELETE FROM ctemdfe WHERE codmdfe = {codmdfe}
INSERT INTO nfemdfe (codmdfe, chaveacesso, valormercadoria, pesobruto, codcidade) VALUES ({codmdfe}, '35240311222333000181550010000005561000005560', 10, 1, {codcidadeDescarga})
INSERT INTO nfemdfe (codmdfe, chaveacesso, valormercadoria, pesobruto, codcidade) VALUES ({codmdfe}, '35240311222333000181550010000005571000005570', 10, 1, NULL)
