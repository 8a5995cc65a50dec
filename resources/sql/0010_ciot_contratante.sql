-- The contracting party of a CIOT generation, for the check before a new one; and the
-- creation time of a ciot row from the server, also when a writer sends it as null.

ALTER TABLE ciot ADD COLUMN IF NOT EXISTS cnpjcpf_contratante varchar(14);

CREATE OR REPLACE FUNCTION ciot_datacadastro_padrao() RETURNS trigger AS $$
BEGIN
    NEW.datacadastro := coalesce(NEW.datacadastro, now());
    RETURN NEW;
END
$$ LANGUAGE plpgsql;

CREATE OR REPLACE TRIGGER tg_ciot_datacadastro
    BEFORE INSERT ON ciot FOR EACH ROW EXECUTE FUNCTION ciot_datacadastro_padrao();
