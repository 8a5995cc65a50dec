-- One definition of a live CIOT row and of the row that holds a contractor's operation. The
-- database's check of one operation per document and contractor calls it, and so does the
-- program (ciot_linha_viva, ciot_declarada_antes_dos_identificadores and
-- ciot_operacao_do_contratante), so neither can count a row the other does not.
--
-- A row written before the operation identifiers were kept (no identifier, number or access
-- data) whose declaration may have left is live as one holding an identifier is: the older code
-- declared eFrete and Pamcard operations under "MDFe-<manifest>" and the agency's under the
-- identifier its stored declaration holds. The rows written before cnpjcpf_contratante existed
-- stand for the one operation per manifest the older code declared: for the contractor it was
-- declared for when one of them is in force, else (only attempts) for every contractor.
--
-- The refusal carries SQLSTATE PR001, a rule of the program's own: the program shows its text
-- as it is, never as a connection failure.

CREATE OR REPLACE FUNCTION ciot_aparado(p text) RETURNS text AS $$
    SELECT btrim(coalesce(p, ''), E' \t\n\r\f\x0B')
$$ LANGUAGE sql IMMUTABLE;

CREATE OR REPLACE FUNCTION ciot_digitos(p text) RETURNS text AS $$
    SELECT regexp_replace(coalesce(p, ''), '[^0-9]', '', 'g')
$$ LANGUAGE sql IMMUTABLE;

CREATE OR REPLACE FUNCTION ciot_em_vigor(p_status text) RETURNS boolean AS $$
    SELECT upper(ciot_aparado(p_status)) IN ('GERADO', 'RETIFICADO')
$$ LANGUAGE sql IMMUTABLE;

CREATE OR REPLACE FUNCTION ciot_declarada_antes_dos_identificadores(
    p_codciot integer, p_tipo text, p_rota text, p_ipef text, p_id text, p_numero text, p_ambiente text,
    p_request text) RETURNS boolean AS $$
DECLARE
    v jsonb;
BEGIN
    IF coalesce(p_codciot, 0) <= 0 OR ciot_aparado(p_id) <> '' OR ciot_aparado(p_numero) <> ''
       OR ciot_aparado(p_ambiente) <> '' OR lower(ciot_aparado(p_tipo)) <> 'mdfe' THEN
        RETURN false;
    END IF;
    IF upper(ciot_aparado(p_rota)) = 'ANTT' THEN
        -- The agency's stored declaration (not a retification's request) names its identifier.
        BEGIN
            v := p_request::jsonb;
        EXCEPTION WHEN others THEN
            RETURN false;
        END;
        RETURN coalesce(jsonb_typeof(v) = 'object' AND v ? 'DataDeclaracao' AND NOT v ? 'CodigoIdentificacaoOperacao'
                        AND jsonb_typeof(v -> 'IdOperacaoTransporte') = 'string'
                        AND ciot_aparado(v ->> 'IdOperacaoTransporte') <> '', false);
    END IF;
    RETURN upper(ciot_aparado(p_rota)) = 'IPEF' AND upper(ciot_aparado(p_ipef)) IN ('EFRETE', 'PAMCARD');
END
$$ LANGUAGE plpgsql IMMUTABLE;

-- Whether a row stands for an operation its provider holds or may hold: "Gerado" or
-- "Retificado", or "Pendente"/"Erro" whose declaration may have left. Rows recorded as external
-- were not declared by the program and are never live.
CREATE OR REPLACE FUNCTION ciot_linha_viva(
    p_codciot integer, p_tipo text, p_rota text, p_ipef text, p_status text, p_id text, p_numero text,
    p_ambiente text, p_request text) RETURNS boolean AS $$
    SELECT upper(ciot_aparado(p_rota)) <> 'EXTERNO'
       AND (ciot_em_vigor(p_status)
            OR (upper(ciot_aparado(p_status)) IN ('PENDENTE', 'ERRO')
                AND (ciot_aparado(p_id) <> '' OR ciot_aparado(p_numero) <> ''
                     OR ciot_declarada_antes_dos_identificadores(p_codciot, p_tipo, p_rota, p_ipef, p_id, p_numero,
                                                                 p_ambiente, p_request))))
$$ LANGUAGE sql IMMUTABLE;

CREATE OR REPLACE FUNCTION ciot_linha_viva(c ciot) RETURNS boolean AS $$
    SELECT ciot_linha_viva(c.codciot, c.tipo_documento, c.rota_usada, c.ipef_usada, c.status, c.id_operacao,
                           c.numero_ciot, c.ambiente_usado, c.request_payload)
$$ LANGUAGE sql STABLE;

-- The contractor document an older row in force was declared for: its responsible document when
-- that is a contractor of the manifest, else the manifest's first contractor's (the one the
-- older code declared for), else the issuing company's.
CREATE OR REPLACE FUNCTION ciot_contratante_antigo(c ciot) RETURNS text AS $$
DECLARE
    v_responsavel text := ciot_digitos(c.cnpjcpf_responsavel);
    v_documento text;
BEGIN
    IF v_responsavel <> '' AND EXISTS (
        SELECT 1 FROM mdfecontratante r JOIN contratante ct ON ct.codcontratante = r.codcontratante
         WHERE r.codmdfe = c.cod_documento AND ciot_digitos(ct.cnpjcpf) = v_responsavel) THEN
        RETURN v_responsavel;
    END IF;
    SELECT ciot_digitos(ct.cnpjcpf) INTO v_documento
      FROM mdfecontratante r JOIN contratante ct ON ct.codcontratante = r.codcontratante
     WHERE r.codmdfe = c.cod_documento ORDER BY r.codmdfecontratane LIMIT 1;
    IF FOUND THEN
        RETURN v_documento;
    END IF;
    SELECT ciot_digitos(e.cnpjcpf) INTO v_documento FROM emitente e ORDER BY e.codemitente LIMIT 1;
    RETURN coalesce(v_documento, '');
END
$$ LANGUAGE plpgsql STABLE;

-- Whether the row stands for the operation of the contractor (CPF/CNPJ, any punctuation). The
-- older rows of a document are the one operation the older code declared for it: they stand
-- for the contractor of its older row in force (the row itself when in force), or, with none in
-- force, for every contractor.
CREATE OR REPLACE FUNCTION ciot_linha_do_contratante(c ciot, p_contratante text) RETURNS boolean AS $$
DECLARE
    v_dono text := ciot_digitos(c.cnpjcpf_contratante);
    v_vigor ciot;
BEGIN
    IF v_dono <> '' THEN
        RETURN v_dono = ciot_digitos(p_contratante);
    END IF;
    IF ciot_em_vigor(c.status) THEN
        v_vigor := c;
    ELSE
        SELECT o.* INTO v_vigor FROM ciot o
         WHERE o.cod_documento = c.cod_documento
           AND lower(ciot_aparado(o.tipo_documento)) = lower(ciot_aparado(c.tipo_documento))
           AND o.codciot <> c.codciot AND ciot_digitos(o.cnpjcpf_contratante) = '' AND ciot_em_vigor(o.status)
           AND upper(ciot_aparado(o.rota_usada)) <> 'EXTERNO'
         ORDER BY o.codciot DESC LIMIT 1;
        IF NOT FOUND THEN
            RETURN true;
        END IF;
    END IF;
    RETURN ciot_contratante_antigo(v_vigor) = ciot_digitos(p_contratante);
END
$$ LANGUAGE plpgsql STABLE;

-- Whether two rows of one document stand for one contractor's operation.
CREATE OR REPLACE FUNCTION ciot_mesmo_contratante(a ciot, b ciot) RETURNS boolean AS $$
BEGIN
    IF ciot_digitos(a.cnpjcpf_contratante) <> '' THEN
        RETURN ciot_linha_do_contratante(b, a.cnpjcpf_contratante);
    END IF;
    IF ciot_digitos(b.cnpjcpf_contratante) <> '' THEN
        RETURN ciot_linha_do_contratante(a, b.cnpjcpf_contratante);
    END IF;
    -- Both from the older code: one operation per manifest.
    RETURN true;
END
$$ LANGUAGE plpgsql STABLE;

-- The row that holds the contractor's operation on the document, or null: a live row in force
-- first (the latest), else the row p_preferida when it is a live pending one, else the latest
-- live pending one. p_exceto is left out.
CREATE OR REPLACE FUNCTION ciot_operacao_do_contratante(
    p_tipo text, p_cod integer, p_contratante text, p_preferida integer DEFAULT 0, p_exceto integer DEFAULT 0)
    RETURNS integer AS $$
    SELECT c.codciot FROM ciot c
     WHERE c.cod_documento = p_cod AND lower(ciot_aparado(c.tipo_documento)) = lower(ciot_aparado(p_tipo))
       AND c.codciot <> coalesce(p_exceto, 0) AND ciot_linha_viva(c) AND ciot_linha_do_contratante(c, p_contratante)
     ORDER BY ciot_em_vigor(c.status) DESC, c.codciot = coalesce(p_preferida, 0) DESC, c.codciot DESC
     LIMIT 1
$$ LANGUAGE sql STABLE;

-- The check: a row becoming live (inserted live, made live, or moved to another document or
-- contractor while live) is refused when another live row stands for the same contractor's
-- operation. A row already live for its pair may go on changing, so the duplicates an older
-- database holds stay as they are. Two sessions doing so for one document pass one after the
-- other (a transaction lock on the document), so the second sees the first one's row.
CREATE OR REPLACE FUNCTION ciot_uma_operacao_viva() RETURNS trigger AS $$
DECLARE
    v_tipo text := lower(ciot_aparado(NEW.tipo_documento));
    v_chave text := ciot_digitos(NEW.cnpjcpf_contratante);
BEGIN
    IF NOT ciot_linha_viva(NEW) THEN
        RETURN NEW;
    END IF;
    IF TG_OP = 'UPDATE' AND ciot_linha_viva(OLD)
       AND lower(ciot_aparado(OLD.tipo_documento)) = v_tipo
       AND OLD.cod_documento IS NOT DISTINCT FROM NEW.cod_documento
       AND ciot_digitos(OLD.cnpjcpf_contratante) = v_chave THEN
        RETURN NEW;
    END IF;
    PERFORM pg_advisory_xact_lock(5802, hashtext(v_tipo || '|' || coalesce(NEW.cod_documento::text, '')));
    IF EXISTS (
        SELECT 1 FROM ciot c
         WHERE c.codciot <> NEW.codciot
           AND c.cod_documento IS NOT DISTINCT FROM NEW.cod_documento
           AND lower(ciot_aparado(c.tipo_documento)) = v_tipo
           AND ciot_linha_viva(c)
           AND ciot_mesmo_contratante(NEW, c)) THEN
        RAISE EXCEPTION USING ERRCODE = 'PR001',
            MESSAGE = format('O documento %s %s já tem uma operação de CIOT em vigor ou pendente para o contratante %s; '
                             'uma segunda não é registrada.', NEW.tipo_documento, NEW.cod_documento,
                             coalesce(nullif(v_chave, ''), '(sem documento)'));
    END IF;
    RETURN NEW;
END
$$ LANGUAGE plpgsql;

CREATE OR REPLACE TRIGGER tg_ciot_uma_operacao_viva
    BEFORE INSERT OR UPDATE ON ciot FOR EACH ROW EXECUTE FUNCTION ciot_uma_operacao_viva();
