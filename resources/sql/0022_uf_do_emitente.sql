-- The issuer's state, whose legal zone is the one of every time the program stores: the state of
-- the city of the first company by key ('' without one). A workstation reads it when it opens the
-- company and listens on the channel "uf_do_emitente", where every committed change of it is sent.

CREATE OR REPLACE FUNCTION uf_do_emitente() RETURNS text AS $$
    SELECT coalesce((SELECT c.uf FROM emitente e LEFT JOIN cidade c ON c.codcidade = e.codcidade
                      ORDER BY e.codemitente LIMIT 1), '')
$$ LANGUAGE sql STABLE;

-- Sends the state as it stands once the transaction's changes are made. The commits that send it
-- take their turn, each reading after the one before it committed, so that the last notification
-- a workstation receives holds the state in force.
CREATE OR REPLACE FUNCTION notifica_uf_do_emitente() RETURNS trigger AS $$
BEGIN
    PERFORM pg_advisory_xact_lock(5803, 0);
    PERFORM pg_notify('uf_do_emitente', uf_do_emitente());
    RETURN NULL;
END;
$$ LANGUAGE plpgsql;

-- Deferred to the commit: a transaction that changes the company or a city several times sends
-- the state it leaves (the server would drop a repeated notification, keeping an earlier one).
DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_trigger WHERE tgrelid = 'emitente'::regclass AND tgname = 'tg_uf_do_emitente') THEN
        CREATE CONSTRAINT TRIGGER tg_uf_do_emitente AFTER INSERT OR UPDATE OR DELETE ON emitente
            DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION notifica_uf_do_emitente();
    END IF;
    IF NOT EXISTS (SELECT 1 FROM pg_trigger WHERE tgrelid = 'cidade'::regclass AND tgname = 'tg_uf_do_emitente') THEN
        CREATE CONSTRAINT TRIGGER tg_uf_do_emitente AFTER UPDATE OF uf ON cidade
            DEFERRABLE INITIALLY DEFERRED FOR EACH ROW WHEN (OLD.uf IS DISTINCT FROM NEW.uf)
            EXECUTE FUNCTION notifica_uf_do_emitente();
    END IF;
END;
$$;

CREATE OR REPLACE TRIGGER tg_uf_do_emitente_truncate AFTER TRUNCATE ON emitente
    FOR EACH STATEMENT EXECUTE FUNCTION notifica_uf_do_emitente();
