-- A CIOT recorded as external is an operation like any other. What stands in the way of another
-- operation for a contractor on a document is a live row of its own (ciot_linha_viva) or a CIOT
-- recorded as external for it that is in force; a row recorded as external without a contractor
-- document stands for nobody. One function names that row: the program asks it (the generation
-- pre-check, a generation and the recording of an external CIOT under the manifest's lock) and
-- the check of one live row per document and contractor calls it too.
--
-- The duplicates an older database holds stay as they are: only a row coming to stand in the way
-- is checked. Where a contractor holds both the program's CIOT and an external one in force, the
-- program's is the one named (the one the program can cancel).

CREATE OR REPLACE FUNCTION ciot_linha_ocupa_contratante(c ciot) RETURNS boolean AS $$
    SELECT ciot_linha_viva(c)
        OR (upper(ciot_aparado(c.rota_usada)) = 'EXTERNO' AND ciot_em_vigor(c.status)
            AND ciot_digitos(c.cnpjcpf_contratante) <> '')
$$ LANGUAGE sql STABLE;

-- The row that stands in the way of another operation for the contractor on the document, or
-- null: a CIOT in force first (the program's before one recorded as external, the latest of
-- each), else the latest live attempt. p_exceto is left out.
CREATE OR REPLACE FUNCTION ciot_ocupante_do_contratante(
    p_tipo text, p_cod integer, p_contratante text, p_exceto integer DEFAULT 0) RETURNS integer AS $$
    SELECT c.codciot FROM ciot c
     WHERE (c.cod_documento = p_cod OR (p_cod IS NULL AND c.cod_documento IS NULL))
       AND lower(ciot_aparado(c.tipo_documento)) = lower(ciot_aparado(p_tipo))
       AND c.codciot <> coalesce(p_exceto, 0)
       AND ciot_linha_ocupa_contratante(c) AND ciot_linha_do_contratante(c, p_contratante)
     ORDER BY ciot_em_vigor(c.status) DESC, upper(ciot_aparado(c.rota_usada)) = 'EXTERNO', c.codciot DESC
     LIMIT 1
$$ LANGUAGE sql STABLE;

-- The contractor's CIOT in force on the document: the row above when it is in force.
CREATE OR REPLACE FUNCTION ciot_em_vigor_do_contratante(p_tipo text, p_cod integer, p_contratante text)
    RETURNS integer AS $$
    SELECT c.codciot FROM ciot c
     WHERE c.codciot = (SELECT ciot_ocupante_do_contratante(p_tipo, p_cod, p_contratante)) AND ciot_em_vigor(c.status)
$$ LANGUAGE sql STABLE;

-- The check: a row coming to stand in the way (inserted so, made so, or moved to another document
-- or contractor while so) is refused when another row stands in the way of the same contractor's
-- operation. Two sessions doing so for one document pass one after the other (a transaction lock
-- on the document), so the second sees the first one's row.
CREATE OR REPLACE FUNCTION ciot_uma_operacao_viva() RETURNS trigger AS $$
DECLARE
    v_tipo text := lower(ciot_aparado(NEW.tipo_documento));
    v_chave text := ciot_digitos(NEW.cnpjcpf_contratante);
BEGIN
    IF NOT ciot_linha_ocupa_contratante(NEW) THEN
        RETURN NEW;
    END IF;
    IF TG_OP = 'UPDATE' AND ciot_linha_ocupa_contratante(OLD)
       AND lower(ciot_aparado(OLD.tipo_documento)) = v_tipo
       AND OLD.cod_documento IS NOT DISTINCT FROM NEW.cod_documento
       AND ciot_digitos(OLD.cnpjcpf_contratante) = v_chave THEN
        RETURN NEW;
    END IF;
    PERFORM pg_advisory_xact_lock(5802, hashtext(v_tipo || '|' || coalesce(NEW.cod_documento::text, '')));
    IF ciot_ocupante_do_contratante(NEW.tipo_documento, NEW.cod_documento, NEW.cnpjcpf_contratante,
                                    NEW.codciot) IS NOT NULL THEN
        RAISE EXCEPTION USING ERRCODE = 'PR001',
            MESSAGE = format('O documento %s %s já tem uma operação de CIOT em vigor ou pendente para o contratante %s; '
                             'uma segunda não é registrada.', NEW.tipo_documento, NEW.cod_documento,
                             coalesce(nullif(v_chave, ''), '(sem documento)'));
    END IF;
    RETURN NEW;
END
$$ LANGUAGE plpgsql;
