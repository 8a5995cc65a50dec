-- The issuer's state moves to a schema of the program's own, where no other role may create
-- anything. Found by name, uf_do_emitente() could be any role's: where every role may create in
-- the tables' schema (public on older servers), a function of the same name there with an
-- argument that has a default makes every call of it, and so every change of the company, fail
-- as "not unique". The triggers and the program call programa_mdfe's functions by that schema;
-- each runs with its search path pinned and names every table by its schema.

DO $$
DECLARE
    dono oid;
BEGIN
    SELECT nspowner INTO dono FROM pg_catalog.pg_namespace WHERE nspname = 'programa_mdfe';
    IF dono IS NULL THEN
        CREATE SCHEMA programa_mdfe;
    ELSIF NOT pg_catalog.pg_has_role(dono, 'MEMBER')
          AND NOT (SELECT rolsuper FROM pg_catalog.pg_roles WHERE oid = dono) THEN
        RAISE EXCEPTION 'O esquema "programa_mdfe" já existe e pertence ao papel "%", que não é o da atualização.',
            (SELECT rolname FROM pg_catalog.pg_roles WHERE oid = dono);
    END IF;
END;
$$;

REVOKE ALL ON SCHEMA programa_mdfe FROM PUBLIC;
GRANT USAGE ON SCHEMA programa_mdfe TO PUBLIC;

-- The state of the city of the first company by key ('' without one). The tables are named by
-- the schema they are in.
DO $$
DECLARE
    emitente text;
    cidade text;
BEGIN
    SELECT pg_catalog.format('%I.%I', n.nspname, c.relname) INTO emitente
      FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
     WHERE c.oid = 'emitente'::regclass;
    SELECT pg_catalog.format('%I.%I', n.nspname, c.relname) INTO cidade
      FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
     WHERE c.oid = 'cidade'::regclass;
    EXECUTE pg_catalog.format($sql$
CREATE OR REPLACE FUNCTION programa_mdfe.uf_do_emitente() RETURNS text
    LANGUAGE sql STABLE SET search_path = pg_catalog, programa_mdfe AS $corpo$
    SELECT coalesce((SELECT c.uf FROM %s e LEFT JOIN %s c ON c.codcidade = e.codcidade
                      ORDER BY e.codemitente LIMIT 1), '')
$corpo$
$sql$, emitente, cidade);
END;
$$;

-- Tells the workstations listening on "uf_do_emitente" to read the state again. The text is
-- the state, for workstations that have not been updated yet.
CREATE OR REPLACE FUNCTION programa_mdfe.notifica_uf_do_emitente() RETURNS trigger
    LANGUAGE plpgsql SET search_path = pg_catalog, programa_mdfe AS $$
BEGIN
    PERFORM pg_catalog.pg_notify('uf_do_emitente', programa_mdfe.uf_do_emitente());
    RETURN NULL;
END;
$$;

-- The triggers run the program's function; deferred to the commit as before.
DO $$
DECLARE
    funcao CONSTANT oid := 'programa_mdfe.notifica_uf_do_emitente()'::regprocedure;
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_trigger WHERE tgrelid = 'emitente'::regclass
                      AND tgname = 'tg_uf_do_emitente' AND tgfoid = funcao) THEN
        DROP TRIGGER IF EXISTS tg_uf_do_emitente ON emitente;
        CREATE CONSTRAINT TRIGGER tg_uf_do_emitente AFTER INSERT OR UPDATE OR DELETE ON emitente
            DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION programa_mdfe.notifica_uf_do_emitente();
    END IF;
    IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_trigger WHERE tgrelid = 'cidade'::regclass
                      AND tgname = 'tg_uf_do_emitente' AND tgfoid = funcao) THEN
        DROP TRIGGER IF EXISTS tg_uf_do_emitente ON cidade;
        CREATE CONSTRAINT TRIGGER tg_uf_do_emitente AFTER UPDATE OF uf ON cidade
            DEFERRABLE INITIALLY DEFERRED FOR EACH ROW WHEN (OLD.uf IS DISTINCT FROM NEW.uf)
            EXECUTE FUNCTION programa_mdfe.notifica_uf_do_emitente();
    END IF;
END;
$$;

CREATE OR REPLACE TRIGGER tg_uf_do_emitente_truncate AFTER TRUNCATE ON emitente
    FOR EACH STATEMENT EXECUTE FUNCTION programa_mdfe.notifica_uf_do_emitente();

-- The earlier functions in the tables' schema: the trigger function goes; uf_do_emitente() stays
-- for workstations that have not been updated yet, answering what the program's says.
DO $$
DECLARE
    esquema text;
BEGIN
    SELECT n.nspname INTO esquema FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
     WHERE c.oid = 'emitente'::regclass;
    EXECUTE pg_catalog.format('DROP FUNCTION IF EXISTS %I.notifica_uf_do_emitente()', esquema);
    EXECUTE pg_catalog.format($sql$
CREATE OR REPLACE FUNCTION %I.uf_do_emitente() RETURNS text
    LANGUAGE sql STABLE SET search_path = pg_catalog, programa_mdfe AS $corpo$
    SELECT programa_mdfe.uf_do_emitente()
$corpo$
$sql$, esquema);
END;
$$;
