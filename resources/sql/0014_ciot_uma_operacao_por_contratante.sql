-- One CIOT operation per document and contractor document: the database refuses a second live
-- row (status Gerado or Retificado, or Pendente/Erro holding an operation identifier or a CIOT
-- number) for the same document and contractor. Rows recorded as external are not declared by
-- the program and are left out. A row written before cnpjcpf_contratante existed (null there)
-- counts under the empty document: the older code declared one operation per manifest.
--
-- A trigger and not a unique index: a database upgraded from before may hold such pairs already
-- (the fault this closes made them). They stay as they are, and a row already live for its pair
-- may go on changing; only a row becoming live, or moving to another pair, is checked. Two
-- sessions doing so for one pair pass one after the other (a transaction lock on the pair), so
-- the second sees the first one's row.

CREATE OR REPLACE FUNCTION ciot_uma_operacao_viva() RETURNS trigger AS $$
DECLARE
    v_chave text := regexp_replace(coalesce(NEW.cnpjcpf_contratante, ''), '[^0-9]', '', 'g');
    v_tipo text := lower(trim(coalesce(NEW.tipo_documento, '')));
BEGIN
    IF upper(trim(coalesce(NEW.rota_usada, ''))) = 'EXTERNO'
       OR NOT (upper(trim(coalesce(NEW.status, ''))) IN ('GERADO', 'RETIFICADO')
               OR (upper(trim(coalesce(NEW.status, ''))) IN ('PENDENTE', 'ERRO')
                   AND (trim(coalesce(NEW.id_operacao, '')) <> '' OR trim(coalesce(NEW.numero_ciot, '')) <> ''))) THEN
        RETURN NEW;
    END IF;
    IF TG_OP = 'UPDATE'
       AND upper(trim(coalesce(OLD.rota_usada, ''))) <> 'EXTERNO'
       AND (upper(trim(coalesce(OLD.status, ''))) IN ('GERADO', 'RETIFICADO')
            OR (upper(trim(coalesce(OLD.status, ''))) IN ('PENDENTE', 'ERRO')
                AND (trim(coalesce(OLD.id_operacao, '')) <> '' OR trim(coalesce(OLD.numero_ciot, '')) <> '')))
       AND lower(trim(coalesce(OLD.tipo_documento, ''))) = v_tipo
       AND OLD.cod_documento IS NOT DISTINCT FROM NEW.cod_documento
       AND regexp_replace(coalesce(OLD.cnpjcpf_contratante, ''), '[^0-9]', '', 'g') = v_chave THEN
        RETURN NEW;
    END IF;
    PERFORM pg_advisory_xact_lock(5802, hashtext(v_tipo || '|' || coalesce(NEW.cod_documento::text, '') || '|' || v_chave));
    IF EXISTS (
        SELECT 1 FROM ciot c
         WHERE c.codciot <> NEW.codciot
           AND c.cod_documento IS NOT DISTINCT FROM NEW.cod_documento
           AND lower(trim(coalesce(c.tipo_documento, ''))) = v_tipo
           AND regexp_replace(coalesce(c.cnpjcpf_contratante, ''), '[^0-9]', '', 'g') = v_chave
           AND upper(trim(coalesce(c.rota_usada, ''))) <> 'EXTERNO'
           AND (upper(trim(coalesce(c.status, ''))) IN ('GERADO', 'RETIFICADO')
                OR (upper(trim(coalesce(c.status, ''))) IN ('PENDENTE', 'ERRO')
                    AND (trim(coalesce(c.id_operacao, '')) <> '' OR trim(coalesce(c.numero_ciot, '')) <> '')))) THEN
        RAISE EXCEPTION USING ERRCODE = 'unique_violation',
            MESSAGE = format('O documento %s %s já tem uma operação de CIOT em vigor ou pendente para o contratante %s; '
                             'uma segunda não é registrada.', NEW.tipo_documento, NEW.cod_documento,
                             coalesce(nullif(v_chave, ''), '(sem documento)'));
    END IF;
    RETURN NEW;
END
$$ LANGUAGE plpgsql;

CREATE OR REPLACE TRIGGER tg_ciot_uma_operacao_viva
    BEFORE INSERT OR UPDATE ON ciot FOR EACH ROW EXECUTE FUNCTION ciot_uma_operacao_viva();
