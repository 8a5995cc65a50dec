-- This database's own identity, made once at random and carried with its data: a copy (a
-- restored backup, a test server) holds it too, so the program pairs it with the server's own
-- identity and the database's name to tell the database it is talking to from a copy of it.
-- The answers a workstation keeps for a database are filed under that pair.
CREATE TABLE IF NOT EXISTS programa_mdfe.identidade_banco (
    unica boolean PRIMARY KEY DEFAULT true CHECK (unica),
    id text NOT NULL CHECK (id <> '')
);

INSERT INTO programa_mdfe.identidade_banco (id)
SELECT pg_catalog.gen_random_uuid()::text
 WHERE NOT EXISTS (SELECT 1 FROM programa_mdfe.identidade_banco);

REVOKE ALL ON programa_mdfe.identidade_banco FROM PUBLIC;
GRANT SELECT ON programa_mdfe.identidade_banco TO PUBLIC;
