-- What a CIOT row written before cnpjcpf_contratante existed stands for is decided here, once,
-- and written on the row: the contractor its stored declaration names (the agency's
-- CpfCnpjContratante); else the one the older code declared for: the document responsible for
-- its CIOT when that is a contractor of the manifest, else the manifest's first contractor as
-- the list stands now, else the issuing company. A row recorded as external is its responsible
-- document's. origem_contratante says which of these gave the row its contractor ('declaracao',
-- 'responsavel', 'primeiro_contratante', 'emitente'); it stays empty on the rows the program
-- writes, which name their contractor themselves.
--
-- From then on a row is its contractor's, whatever becomes of the manifest's contractor list:
-- the functions of one operation per contractor read cnpjcpf_contratante alone. A row that an
-- older program still inserts without it is decided the same way as it is inserted.

ALTER TABLE ciot ADD COLUMN IF NOT EXISTS origem_contratante varchar(20);

CREATE OR REPLACE FUNCTION ciot_contratante_da_declaracao(c ciot, OUT documento text, OUT origem text) AS $$
DECLARE
    v_responsavel text := ciot_digitos(c.cnpjcpf_responsavel);
    v jsonb;
BEGIN
    IF upper(ciot_aparado(c.rota_usada)) = 'EXTERNO' THEN
        documento := v_responsavel;
        origem := 'responsavel';
        RETURN;
    END IF;
    IF upper(ciot_aparado(c.rota_usada)) = 'ANTT' THEN
        BEGIN
            v := c.request_payload::jsonb;
        EXCEPTION WHEN others THEN
            v := NULL;
        END;
        IF jsonb_typeof(v) = 'object' AND jsonb_typeof(v -> 'CpfCnpjContratante') = 'string'
           AND length(ciot_digitos(v ->> 'CpfCnpjContratante')) BETWEEN 1 AND 14 THEN
            documento := ciot_digitos(v ->> 'CpfCnpjContratante');
            origem := 'declaracao';
            RETURN;
        END IF;
    END IF;
    IF lower(ciot_aparado(c.tipo_documento)) = 'mdfe' THEN
        IF v_responsavel <> '' AND EXISTS (
            SELECT 1 FROM mdfecontratante r JOIN contratante ct ON ct.codcontratante = r.codcontratante
             WHERE r.codmdfe = c.cod_documento AND ciot_digitos(ct.cnpjcpf) = v_responsavel) THEN
            documento := v_responsavel;
            origem := 'responsavel';
            RETURN;
        END IF;
        SELECT ciot_digitos(ct.cnpjcpf) INTO documento
          FROM mdfecontratante r JOIN contratante ct ON ct.codcontratante = r.codcontratante
         WHERE r.codmdfe = c.cod_documento ORDER BY r.codmdfecontratane LIMIT 1;
        IF FOUND THEN
            documento := left(documento, 14);
            origem := 'primeiro_contratante';
            RETURN;
        END IF;
    END IF;
    SELECT ciot_digitos(e.cnpjcpf) INTO documento FROM emitente e ORDER BY e.codemitente LIMIT 1;
    documento := left(coalesce(documento, ''), 14);
    origem := 'emitente';
END
$$ LANGUAGE plpgsql STABLE;

-- The older rows, once. The check of one live row per contractor stays out of it: the duplicates
-- an older database holds stay as they are (each goes on changing for its own contractor).
ALTER TABLE ciot DISABLE TRIGGER tg_ciot_uma_operacao_viva;
UPDATE ciot c
   SET (cnpjcpf_contratante, origem_contratante) =
       (SELECT d.documento, d.origem FROM ciot_contratante_da_declaracao(c) d)
 WHERE ciot_digitos(c.cnpjcpf_contratante) = '' AND c.origem_contratante IS NULL;
ALTER TABLE ciot ENABLE TRIGGER tg_ciot_uma_operacao_viva;

-- A row an older program inserts without its contractor, before the check sees it.
CREATE OR REPLACE FUNCTION ciot_contratante_ao_inserir() RETURNS trigger AS $$
BEGIN
    IF ciot_digitos(NEW.cnpjcpf_contratante) = '' AND NEW.origem_contratante IS NULL THEN
        SELECT d.documento, d.origem INTO NEW.cnpjcpf_contratante, NEW.origem_contratante
          FROM ciot_contratante_da_declaracao(NEW) d;
    END IF;
    RETURN NEW;
END
$$ LANGUAGE plpgsql;

-- Fired before tg_ciot_uma_operacao_viva (triggers of one event run in name order).
CREATE OR REPLACE TRIGGER tg_ciot_contratante_ao_inserir
    BEFORE INSERT ON ciot FOR EACH ROW EXECUTE FUNCTION ciot_contratante_ao_inserir();

-- Whether the row stands for the operation of the contractor (CPF/CNPJ, any punctuation): the
-- contractor written on it.
CREATE OR REPLACE FUNCTION ciot_linha_do_contratante(c ciot, p_contratante text) RETURNS boolean AS $$
    SELECT ciot_digitos(c.cnpjcpf_contratante) = ciot_digitos(p_contratante)
$$ LANGUAGE sql IMMUTABLE;

-- Whether two rows of one document stand for one contractor's operation.
CREATE OR REPLACE FUNCTION ciot_mesmo_contratante(a ciot, b ciot) RETURNS boolean AS $$
    SELECT ciot_digitos(a.cnpjcpf_contratante) = ciot_digitos(b.cnpjcpf_contratante)
$$ LANGUAGE sql IMMUTABLE;

DROP FUNCTION IF EXISTS ciot_contratante_antigo(ciot);

-- The contractor's CIOT in force on the document, which stands in the way of another generation
-- and of recording one made elsewhere: the row in force of its operation, else the latest one
-- recorded as external for it; null when it may get one.
CREATE OR REPLACE FUNCTION ciot_em_vigor_do_contratante(p_tipo text, p_cod integer, p_contratante text)
    RETURNS integer AS $$
    SELECT c.codciot FROM ciot c
     WHERE c.cod_documento = p_cod AND lower(ciot_aparado(c.tipo_documento)) = lower(ciot_aparado(p_tipo))
       AND ciot_em_vigor(c.status) AND ciot_linha_do_contratante(c, p_contratante)
     ORDER BY upper(ciot_aparado(c.rota_usada)) = 'EXTERNO', c.codciot DESC
     LIMIT 1
$$ LANGUAGE sql STABLE;
