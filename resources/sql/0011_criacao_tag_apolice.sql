-- The creation time of toll tags and insurance policies from the server, also when a writer
-- sends it as null (their entities write every column); the first update time is the same.

CREATE OR REPLACE FUNCTION created_at_padrao() RETURNS trigger AS $$
BEGIN
    NEW.created_at := coalesce(NEW.created_at, now());
    NEW.updated_at := coalesce(NEW.updated_at, NEW.created_at);
    RETURN NEW;
END
$$ LANGUAGE plpgsql;

CREATE OR REPLACE TRIGGER tg_tag_pedagio_created_at
    BEFORE INSERT ON tag_pedagio FOR EACH ROW EXECUTE FUNCTION created_at_padrao();

CREATE OR REPLACE TRIGGER tg_apolice_seguro_created_at
    BEFORE INSERT ON apolice_seguro FOR EACH ROW EXECUTE FUNCTION created_at_padrao();
