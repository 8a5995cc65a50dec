-- Every function a trigger or the program calls moves to the program's schema, as the issuer's
-- state did. Found by name in the tables' schema, a function there could be any role's: where
-- every role may create there (public on older servers, or a database carried over), a function
-- of the same name whose arguments match a call better (varchar where ours takes text) ran in
-- place of ours, as the role whose insert or update fired the trigger. Each function here runs
-- with its search path pinned, names every table by its schema and calls the others by the
-- schema's name; the triggers run these, and the program calls them by the schema's name.

CREATE SCHEMA IF NOT EXISTS programa_mdfe;

-- Only the owner creates in the schema, whatever was granted on it before; every role may use
-- what is in it.
DO $$
DECLARE
    papel oid;
BEGIN
    FOR papel IN
        SELECT DISTINCT a.grantee FROM pg_catalog.pg_namespace n, pg_catalog.aclexplode(n.nspacl) a
         WHERE n.nspname = 'programa_mdfe' AND a.grantee <> n.nspowner
    LOOP
        IF papel = 0 THEN
            REVOKE ALL ON SCHEMA programa_mdfe FROM PUBLIC;
        ELSE
            EXECUTE pg_catalog.format('REVOKE ALL ON SCHEMA programa_mdfe FROM %I', pg_catalog.pg_get_userbyid(papel));
        END IF;
    END LOOP;
END;
$$;
GRANT USAGE ON SCHEMA programa_mdfe TO PUBLIC;

-- Each function: its arguments; 'fica' when a workstation not yet updated (or another program of
-- the database) may call the earlier one by name, 'sai' when only triggers ran it or nothing calls
-- it any more; its definition ({esquema}: the schema it goes to; {tabela}: the table by its
-- schema), none for one the program no longer has.
DO $atualizacao$
DECLARE
    funcoes CONSTANT text[] := ARRAY[
        ARRAY['remove_acento(text)', 'fica', $def$
CREATE OR REPLACE FUNCTION {esquema}.remove_acento(text) RETURNS text
    LANGUAGE sql IMMUTABLE STRICT SET search_path = pg_catalog, programa_mdfe AS
$corpo$ SELECT translate($1, 'áàãâäÁÀÃÂÄéèêëÉÈÊËíìîïÍÌÎÏóòõôöÓÒÕÔÖúùûüÚÙÛÜñÑçÇÿýÝ',
                             'aaaaaAAAAAeeeeEEEEiiiiIIIIoooooOOOOOuuuuUUUUnNcCyyY') $corpo$
$def$],
        ARRAY['atualizar_timestamp()', 'sai', $def$
CREATE OR REPLACE FUNCTION {esquema}.atualizar_timestamp() RETURNS trigger
    LANGUAGE plpgsql SET search_path = pg_catalog, programa_mdfe AS
$corpo$
BEGIN
    NEW.updated_at := date_trunc('second', localtimestamp);
    RETURN NEW;
END;
$corpo$
$def$],
        ARRAY['atualiza_numeromdfe()', 'sai', $def$
CREATE OR REPLACE FUNCTION {esquema}.atualiza_numeromdfe() RETURNS trigger
    LANGUAGE plpgsql SET search_path = pg_catalog, programa_mdfe AS
$corpo$
BEGIN
    UPDATE {modeloserie} SET numeroinicionf = coalesce(numeroinicionf, 0) + 1
     WHERE codmodeloserie = NEW.codmodeloserie;
    RETURN NEW;
END;
$corpo$
$def$],
        ARRAY['diminui_numeromdfe()', 'sai', $def$
CREATE OR REPLACE FUNCTION {esquema}.diminui_numeromdfe() RETURNS trigger
    LANGUAGE plpgsql SET search_path = pg_catalog, programa_mdfe AS
$corpo$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM {mdfe} m
                    WHERE m.codmodeloserie = OLD.codmodeloserie
                      AND (m.numerodfe >= OLD.numerodfe
                           OR (OLD.numerodfe IS NULL AND m.codmdfe > OLD.codmdfe))) THEN
        UPDATE {modeloserie} SET numeroinicionf = numeroinicionf - 1
         WHERE codmodeloserie = OLD.codmodeloserie AND numeroinicionf > 0;
    END IF;
    RETURN OLD;
END;
$corpo$
$def$],
        ARRAY['ciot_datacadastro_padrao()', 'sai', $def$
CREATE OR REPLACE FUNCTION {esquema}.ciot_datacadastro_padrao() RETURNS trigger
    LANGUAGE plpgsql SET search_path = pg_catalog, programa_mdfe AS
$corpo$
BEGIN
    NEW.datacadastro := coalesce(NEW.datacadastro, now());
    RETURN NEW;
END
$corpo$
$def$],
        ARRAY['created_at_padrao()', 'sai', $def$
CREATE OR REPLACE FUNCTION {esquema}.created_at_padrao() RETURNS trigger
    LANGUAGE plpgsql SET search_path = pg_catalog, programa_mdfe AS
$corpo$
BEGIN
    NEW.created_at := coalesce(NEW.created_at, now());
    NEW.updated_at := coalesce(NEW.updated_at, NEW.created_at);
    RETURN NEW;
END
$corpo$
$def$],
        ARRAY['ciot_aparado(text)', 'fica', $def$
CREATE OR REPLACE FUNCTION {esquema}.ciot_aparado(p text) RETURNS text
    LANGUAGE sql IMMUTABLE SET search_path = pg_catalog, programa_mdfe AS
$corpo$ SELECT btrim(coalesce(p, ''), E' \t\n\r\f\x0B') $corpo$
$def$],
        ARRAY['ciot_digitos(text)', 'fica', $def$
CREATE OR REPLACE FUNCTION {esquema}.ciot_digitos(p text) RETURNS text
    LANGUAGE sql IMMUTABLE SET search_path = pg_catalog, programa_mdfe AS
$corpo$ SELECT regexp_replace(coalesce(p, ''), '[^0-9]', '', 'g') $corpo$
$def$],
        ARRAY['ciot_em_vigor(text)', 'fica', $def$
CREATE OR REPLACE FUNCTION {esquema}.ciot_em_vigor(p_status text) RETURNS boolean
    LANGUAGE sql IMMUTABLE SET search_path = pg_catalog, programa_mdfe AS
$corpo$ SELECT upper(programa_mdfe.ciot_aparado(p_status)) IN ('GERADO', 'RETIFICADO') $corpo$
$def$],
        ARRAY['ciot_declarada_antes_dos_identificadores(integer, text, text, text, text, text, text, text)', 'fica', $def$
CREATE OR REPLACE FUNCTION {esquema}.ciot_declarada_antes_dos_identificadores(
    p_codciot integer, p_tipo text, p_rota text, p_ipef text, p_id text, p_numero text, p_ambiente text,
    p_request text) RETURNS boolean
    LANGUAGE plpgsql IMMUTABLE SET search_path = pg_catalog, programa_mdfe AS
$corpo$
DECLARE
    v jsonb;
BEGIN
    IF coalesce(p_codciot, 0) <= 0 OR programa_mdfe.ciot_aparado(p_id) <> ''
       OR programa_mdfe.ciot_aparado(p_numero) <> '' OR programa_mdfe.ciot_aparado(p_ambiente) <> ''
       OR lower(programa_mdfe.ciot_aparado(p_tipo)) <> 'mdfe' THEN
        RETURN false;
    END IF;
    IF upper(programa_mdfe.ciot_aparado(p_rota)) = 'ANTT' THEN
        -- The agency's stored declaration (not a retification's request) names its identifier.
        BEGIN
            v := p_request::jsonb;
        EXCEPTION WHEN others THEN
            RETURN false;
        END;
        RETURN coalesce(jsonb_typeof(v) = 'object' AND v ? 'DataDeclaracao' AND NOT v ? 'CodigoIdentificacaoOperacao'
                        AND jsonb_typeof(v -> 'IdOperacaoTransporte') = 'string'
                        AND programa_mdfe.ciot_aparado(v ->> 'IdOperacaoTransporte') <> '', false);
    END IF;
    RETURN upper(programa_mdfe.ciot_aparado(p_rota)) = 'IPEF'
       AND upper(programa_mdfe.ciot_aparado(p_ipef)) IN ('EFRETE', 'PAMCARD');
END
$corpo$
$def$],
        ARRAY['ciot_linha_viva(integer, text, text, text, text, text, text, text, text)', 'fica', $def$
CREATE OR REPLACE FUNCTION {esquema}.ciot_linha_viva(
    p_codciot integer, p_tipo text, p_rota text, p_ipef text, p_status text, p_id text, p_numero text,
    p_ambiente text, p_request text) RETURNS boolean
    LANGUAGE sql IMMUTABLE SET search_path = pg_catalog, programa_mdfe AS
$corpo$
    SELECT upper(programa_mdfe.ciot_aparado(p_rota)) <> 'EXTERNO'
       AND (programa_mdfe.ciot_em_vigor(p_status)
            OR (upper(programa_mdfe.ciot_aparado(p_status)) IN ('PENDENTE', 'ERRO')
                AND (programa_mdfe.ciot_aparado(p_id) <> '' OR programa_mdfe.ciot_aparado(p_numero) <> ''
                     OR programa_mdfe.ciot_declarada_antes_dos_identificadores(p_codciot, p_tipo, p_rota, p_ipef,
                                                                              p_id, p_numero, p_ambiente,
                                                                              p_request))))
$corpo$
$def$],
        ARRAY['ciot_linha_viva({ciot})', 'fica', $def$
CREATE OR REPLACE FUNCTION {esquema}.ciot_linha_viva(c {ciot}) RETURNS boolean
    LANGUAGE sql STABLE SET search_path = pg_catalog, programa_mdfe AS
$corpo$
    SELECT programa_mdfe.ciot_linha_viva(c.codciot, c.tipo_documento, c.rota_usada, c.ipef_usada, c.status,
                                         c.id_operacao, c.numero_ciot, c.ambiente_usado, c.request_payload)
$corpo$
$def$],
        ARRAY['ciot_contratante_da_declaracao({ciot})', 'fica', $def$
CREATE OR REPLACE FUNCTION {esquema}.ciot_contratante_da_declaracao(c {ciot}, OUT documento text, OUT origem text)
    LANGUAGE plpgsql STABLE SET search_path = pg_catalog, programa_mdfe AS
$corpo$
DECLARE
    v_responsavel text := programa_mdfe.ciot_digitos(c.cnpjcpf_responsavel);
    v jsonb;
BEGIN
    IF upper(programa_mdfe.ciot_aparado(c.rota_usada)) = 'EXTERNO' THEN
        documento := v_responsavel;
        origem := 'responsavel';
        RETURN;
    END IF;
    IF upper(programa_mdfe.ciot_aparado(c.rota_usada)) = 'ANTT' THEN
        BEGIN
            v := c.request_payload::jsonb;
        EXCEPTION WHEN others THEN
            v := NULL;
        END;
        IF jsonb_typeof(v) = 'object' AND jsonb_typeof(v -> 'CpfCnpjContratante') = 'string'
           AND length(programa_mdfe.ciot_digitos(v ->> 'CpfCnpjContratante')) BETWEEN 1 AND 14 THEN
            documento := programa_mdfe.ciot_digitos(v ->> 'CpfCnpjContratante');
            origem := 'declaracao';
            RETURN;
        END IF;
    END IF;
    IF lower(programa_mdfe.ciot_aparado(c.tipo_documento)) = 'mdfe' THEN
        IF v_responsavel <> '' AND EXISTS (
            SELECT 1 FROM {mdfecontratante} r JOIN {contratante} ct ON ct.codcontratante = r.codcontratante
             WHERE r.codmdfe = c.cod_documento AND programa_mdfe.ciot_digitos(ct.cnpjcpf) = v_responsavel) THEN
            documento := v_responsavel;
            origem := 'responsavel';
            RETURN;
        END IF;
        SELECT programa_mdfe.ciot_digitos(ct.cnpjcpf) INTO documento
          FROM {mdfecontratante} r JOIN {contratante} ct ON ct.codcontratante = r.codcontratante
         WHERE r.codmdfe = c.cod_documento ORDER BY r.codmdfecontratane LIMIT 1;
        IF FOUND THEN
            documento := left(documento, 14);
            origem := 'primeiro_contratante';
            RETURN;
        END IF;
    END IF;
    SELECT programa_mdfe.ciot_digitos(e.cnpjcpf) INTO documento FROM {emitente} e ORDER BY e.codemitente LIMIT 1;
    documento := left(coalesce(documento, ''), 14);
    origem := 'emitente';
END
$corpo$
$def$],
        ARRAY['ciot_contratante_ao_inserir()', 'sai', $def$
CREATE OR REPLACE FUNCTION {esquema}.ciot_contratante_ao_inserir() RETURNS trigger
    LANGUAGE plpgsql SET search_path = pg_catalog, programa_mdfe AS
$corpo$
BEGIN
    IF programa_mdfe.ciot_digitos(NEW.cnpjcpf_contratante) = '' AND NEW.origem_contratante IS NULL THEN
        SELECT d.documento, d.origem INTO NEW.cnpjcpf_contratante, NEW.origem_contratante
          FROM programa_mdfe.ciot_contratante_da_declaracao(NEW) d;
    END IF;
    RETURN NEW;
END
$corpo$
$def$],
        ARRAY['ciot_linha_do_contratante({ciot}, text)', 'fica', $def$
CREATE OR REPLACE FUNCTION {esquema}.ciot_linha_do_contratante(c {ciot}, p_contratante text) RETURNS boolean
    LANGUAGE sql IMMUTABLE SET search_path = pg_catalog, programa_mdfe AS
$corpo$
    SELECT programa_mdfe.ciot_digitos(c.cnpjcpf_contratante) = programa_mdfe.ciot_digitos(p_contratante)
$corpo$
$def$],
        ARRAY['ciot_mesmo_contratante({ciot}, {ciot})', 'sai', NULL],
        ARRAY['ciot_operacao_do_contratante(text, integer, text, integer, integer)', 'fica', $def$
CREATE OR REPLACE FUNCTION {esquema}.ciot_operacao_do_contratante(
    p_tipo text, p_cod integer, p_contratante text, p_preferida integer DEFAULT 0, p_exceto integer DEFAULT 0)
    RETURNS integer
    LANGUAGE sql STABLE SET search_path = pg_catalog, programa_mdfe AS
$corpo$
    SELECT c.codciot FROM {ciot} c
     WHERE c.cod_documento = p_cod
       AND lower(programa_mdfe.ciot_aparado(c.tipo_documento)) = lower(programa_mdfe.ciot_aparado(p_tipo))
       AND c.codciot <> coalesce(p_exceto, 0) AND programa_mdfe.ciot_linha_viva(c)
       AND programa_mdfe.ciot_linha_do_contratante(c, p_contratante)
     ORDER BY programa_mdfe.ciot_em_vigor(c.status) DESC, c.codciot = coalesce(p_preferida, 0) DESC, c.codciot DESC
     LIMIT 1
$corpo$
$def$],
        ARRAY['ciot_linha_ocupa_contratante({ciot})', 'fica', $def$
CREATE OR REPLACE FUNCTION {esquema}.ciot_linha_ocupa_contratante(c {ciot}) RETURNS boolean
    LANGUAGE sql STABLE SET search_path = pg_catalog, programa_mdfe AS
$corpo$
    SELECT programa_mdfe.ciot_linha_viva(c)
        OR (upper(programa_mdfe.ciot_aparado(c.rota_usada)) = 'EXTERNO' AND programa_mdfe.ciot_em_vigor(c.status)
            AND programa_mdfe.ciot_digitos(c.cnpjcpf_contratante) <> '')
$corpo$
$def$],
        ARRAY['ciot_ocupante_do_contratante(text, integer, text, integer)', 'fica', $def$
CREATE OR REPLACE FUNCTION {esquema}.ciot_ocupante_do_contratante(
    p_tipo text, p_cod integer, p_contratante text, p_exceto integer DEFAULT 0) RETURNS integer
    LANGUAGE sql STABLE SET search_path = pg_catalog, programa_mdfe AS
$corpo$
    SELECT c.codciot FROM {ciot} c
     WHERE (c.cod_documento = p_cod OR (p_cod IS NULL AND c.cod_documento IS NULL))
       AND lower(programa_mdfe.ciot_aparado(c.tipo_documento)) = lower(programa_mdfe.ciot_aparado(p_tipo))
       AND c.codciot <> coalesce(p_exceto, 0)
       AND programa_mdfe.ciot_linha_ocupa_contratante(c) AND programa_mdfe.ciot_linha_do_contratante(c, p_contratante)
     ORDER BY programa_mdfe.ciot_em_vigor(c.status) DESC, upper(programa_mdfe.ciot_aparado(c.rota_usada)) = 'EXTERNO',
              c.codciot DESC
     LIMIT 1
$corpo$
$def$],
        ARRAY['ciot_em_vigor_do_contratante(text, integer, text)', 'fica', $def$
CREATE OR REPLACE FUNCTION {esquema}.ciot_em_vigor_do_contratante(p_tipo text, p_cod integer, p_contratante text)
    RETURNS integer
    LANGUAGE sql STABLE SET search_path = pg_catalog, programa_mdfe AS
$corpo$
    SELECT c.codciot FROM {ciot} c
     WHERE c.codciot = (SELECT programa_mdfe.ciot_ocupante_do_contratante(p_tipo, p_cod, p_contratante))
       AND programa_mdfe.ciot_em_vigor(c.status)
$corpo$
$def$],
        ARRAY['ciot_uma_operacao_viva()', 'sai', $def$
CREATE OR REPLACE FUNCTION {esquema}.ciot_uma_operacao_viva() RETURNS trigger
    LANGUAGE plpgsql SET search_path = pg_catalog, programa_mdfe AS
$corpo$
DECLARE
    v_tipo text := lower(programa_mdfe.ciot_aparado(NEW.tipo_documento));
    v_chave text := programa_mdfe.ciot_digitos(NEW.cnpjcpf_contratante);
BEGIN
    IF NOT programa_mdfe.ciot_linha_ocupa_contratante(NEW) THEN
        RETURN NEW;
    END IF;
    IF TG_OP = 'UPDATE' AND programa_mdfe.ciot_linha_ocupa_contratante(OLD)
       AND lower(programa_mdfe.ciot_aparado(OLD.tipo_documento)) = v_tipo
       AND OLD.cod_documento IS NOT DISTINCT FROM NEW.cod_documento
       AND programa_mdfe.ciot_digitos(OLD.cnpjcpf_contratante) = v_chave THEN
        RETURN NEW;
    END IF;
    PERFORM pg_advisory_xact_lock(5802, hashtext(v_tipo || '|' || coalesce(NEW.cod_documento::text, '')));
    IF programa_mdfe.ciot_ocupante_do_contratante(NEW.tipo_documento, NEW.cod_documento, NEW.cnpjcpf_contratante,
                                                  NEW.codciot) IS NOT NULL THEN
        RAISE EXCEPTION USING ERRCODE = 'PR001',
            MESSAGE = format('O documento %s %s já tem uma operação de CIOT em vigor ou pendente para o contratante %s; '
                             'uma segunda não é registrada.', NEW.tipo_documento, NEW.cod_documento,
                             coalesce(nullif(v_chave, ''), '(sem documento)'));
    END IF;
    RETURN NEW;
END
$corpo$
$def$]];
    -- The triggers: table, name, when, function.
    gatilhos CONSTANT text[] := ARRAY[
        ARRAY['cidade', 'tg_atualizar_timestamp_cidade', 'BEFORE UPDATE', 'atualizar_timestamp'],
        ARRAY['funcionario', 'tg_atualizar_timestamp_funcionario', 'BEFORE UPDATE', 'atualizar_timestamp'],
        ARRAY['apolice_seguro', 'tg_atualizar_timestamp_apolice_seguro', 'BEFORE UPDATE', 'atualizar_timestamp'],
        ARRAY['tag_pedagio', 'tg_atualizar_timestamp_tag_pedagio', 'BEFORE UPDATE', 'atualizar_timestamp'],
        ARRAY['ciot_origemdestino', 'tg_atualizar_timestamp_ciot_origemdestino', 'BEFORE UPDATE', 'atualizar_timestamp'],
        ARRAY['mdfe', 'trigger_atualiza_numeromdfe', 'AFTER INSERT', 'atualiza_numeromdfe'],
        ARRAY['mdfe', 'trigger_diminui_numeromdfe', 'AFTER DELETE', 'diminui_numeromdfe'],
        ARRAY['ciot', 'tg_ciot_datacadastro', 'BEFORE INSERT', 'ciot_datacadastro_padrao'],
        ARRAY['tag_pedagio', 'tg_tag_pedagio_created_at', 'BEFORE INSERT', 'created_at_padrao'],
        ARRAY['apolice_seguro', 'tg_apolice_seguro_created_at', 'BEFORE INSERT', 'created_at_padrao'],
        ARRAY['ciot', 'tg_ciot_contratante_ao_inserir', 'BEFORE INSERT', 'ciot_contratante_ao_inserir'],
        ARRAY['ciot', 'tg_ciot_uma_operacao_viva', 'BEFORE INSERT OR UPDATE', 'ciot_uma_operacao_viva']];
    tabelas CONSTANT text[] := ARRAY['ciot', 'contratante', 'emitente', 'mdfe', 'mdfecontratante', 'modeloserie'];
    esquema_tabelas text;
    qualificada text;
    tabela text;
    assinaturas text[];
    definicoes text[];
    nova oid;
    antiga oid;
    estado "char";
    i integer;
BEGIN
    SELECT pg_catalog.quote_ident(n.nspname) INTO esquema_tabelas
      FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
     WHERE c.oid = 'ciot'::regclass;
    FOR i IN 1 .. pg_catalog.array_length(funcoes, 1) LOOP
        assinaturas[i] := funcoes[i][1];
        definicoes[i] := funcoes[i][3];
        FOREACH tabela IN ARRAY tabelas LOOP
            SELECT pg_catalog.format('%I.%I', n.nspname, c.relname) INTO qualificada
              FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
             WHERE c.oid = tabela::regclass;
            assinaturas[i] := pg_catalog.replace(assinaturas[i], '{' || tabela || '}', qualificada);
            definicoes[i] := pg_catalog.replace(definicoes[i], '{' || tabela || '}', qualificada);
        END LOOP;
    END LOOP;

    -- The program's, in an order where each finds the ones it calls.
    FOR i IN 1 .. pg_catalog.array_length(funcoes, 1) LOOP
        IF definicoes[i] IS NOT NULL THEN
            EXECUTE pg_catalog.replace(definicoes[i], '{esquema}', 'programa_mdfe');
        END IF;
    END LOOP;

    -- The triggers run them, left enabled or disabled as they were.
    FOR i IN 1 .. pg_catalog.array_length(gatilhos, 1) LOOP
        nova := pg_catalog.format('programa_mdfe.%I()', gatilhos[i][4])::regprocedure;
        SELECT t.tgfoid, t.tgenabled INTO antiga, estado FROM pg_catalog.pg_trigger t
         WHERE t.tgrelid = gatilhos[i][1]::regclass AND t.tgname = gatilhos[i][2];
        CONTINUE WHEN antiga = nova;
        EXECUTE pg_catalog.format('CREATE OR REPLACE TRIGGER %I %s ON %s FOR EACH ROW EXECUTE FUNCTION %s',
                                  gatilhos[i][2], gatilhos[i][3], gatilhos[i][1]::regclass, nova::regprocedure);
        IF estado IN ('D', 'R', 'A') THEN
            EXECUTE pg_catalog.format('ALTER TABLE %s %s TRIGGER %I', gatilhos[i][1]::regclass,
                                      CASE estado WHEN 'D' THEN 'DISABLE' WHEN 'R' THEN 'ENABLE REPLICA'
                                                  ELSE 'ENABLE ALWAYS' END, gatilhos[i][2]);
        END IF;
    END LOOP;

    -- The earlier ones in the tables' schema, those of the role upgrading (it may change no
    -- other's): one that only triggers ran goes, unless something depends on it (another
    -- program's trigger, index, check or view); every other one stays for those that call it by
    -- name, running as the program's does.
    FOR i IN 1 .. pg_catalog.array_length(funcoes, 1) LOOP
        antiga := pg_catalog.to_regprocedure(esquema_tabelas || '.' || assinaturas[i]);
        CONTINUE WHEN antiga IS NULL OR NOT EXISTS (
            SELECT 1 FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_roles r ON r.oid = p.proowner
             WHERE p.oid = antiga AND r.rolname = CURRENT_USER);
        IF funcoes[i][2] = 'sai' AND NOT EXISTS (
            SELECT 1 FROM pg_catalog.pg_depend d
             WHERE d.refclassid = 'pg_catalog.pg_proc'::regclass AND d.refobjid = antiga) THEN
            EXECUTE pg_catalog.format('DROP FUNCTION %s', antiga::regprocedure);
        ELSIF definicoes[i] IS NOT NULL THEN
            EXECUTE pg_catalog.replace(definicoes[i], '{esquema}', esquema_tabelas);
        END IF;
    END LOOP;
END;
$atualizacao$;
