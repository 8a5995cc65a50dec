-- A notification on "uf_do_emitente" only tells a workstation to read uf_do_emitente() again:
-- any role that can connect may send on the channel, so its text is never taken for the state.
-- The commits that change the state no longer take turns: the advisory lock they took could be
-- held by any role, stalling every change of the company for as long as it held it. The text is
-- still the state, for workstations that have not been updated yet.
CREATE OR REPLACE FUNCTION notifica_uf_do_emitente() RETURNS trigger AS $$
BEGIN
    PERFORM pg_notify('uf_do_emitente', uf_do_emitente());
    RETURN NULL;
END;
$$ LANGUAGE plpgsql;
