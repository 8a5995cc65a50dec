-- One revision per manifest, raised by the database itself on every write to the manifest's row,
-- its XML-status rows, its child rows (and theirs) and its CIOT rows: what a workstation answered
-- about is the manifest at one revision, compared under the manifest's lock before anything acts,
-- so no writer can forget to raise it. Manifests already stored start at revision 0.
--
-- The child rows and the cargo totals of a manifest that is no longer an editable draft (a status,
-- or a key the authority may hold or denied) are written only by a session holding that manifest's
-- lock (the advisory lock 5801, codmdfe, that the engine and the program's checked actions take):
-- the engine's events that add to an authorised manifest, and the actions that checked the
-- manifest under it. Any other write is refused, so a path that forgot the check writes nothing.
-- The program never sets programa_mdfe.escrita_de_manutencao: an administrator mending rows by hand
-- sets it to 'on' in that session alone.

DO $atualizacao$
DECLARE
    t_mdfe text;
    t_xml text;
    t_infpag text;
    t_seguro text;
    t_ciot text;
    tabela text;
    filhos CONSTANT text[] := ARRAY[
        ARRAY['xmlmdfe', 'codmdfe', 'livre'],
        ARRAY['veiculonomdfe', 'codmdfe', 'guarda'],
        ARRAY['condutornomdfe', 'codmdfe', 'guarda'],
        ARRAY['mdfecontratante', 'codmdfe', 'guarda'],
        ARRAY['seguromdfe', 'codmdfe', 'guarda'],
        ARRAY['averbacaoseguro', 'averbacao', 'guarda'],
        ARRAY['localcarregamento', 'codmdfe', 'guarda'],
        ARRAY['municipiodescarregamento', 'codmdfe', 'guarda'],
        ARRAY['ufspercurso', 'codmdfe', 'guarda'],
        ARRAY['nfemdfe', 'codmdfe', 'guarda'],
        ARRAY['ctemdfe', 'codmdfe', 'guarda'],
        ARRAY['cnpjcpfmdfe', 'codmdfe', 'guarda'],
        ARRAY['pedagio', 'codmdfe', 'guarda'],
        ARRAY['mdfe_infpag', 'codmdfe', 'guarda'],
        ARRAY['mdfe_comp', 'codmdfe_infpag', 'guarda'],
        ARRAY['mdfe_infprazo', 'codmdfe_infpag', 'guarda'],
        ARRAY['ciot', 'ciot', 'livre'],
        ARRAY['ciot_origemdestino', 'codciot', 'livre']];
    i integer;
BEGIN
    SELECT pg_catalog.format('%I.%I', n.nspname, c.relname) INTO t_mdfe
      FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
     WHERE c.oid = 'mdfe'::regclass;
    SELECT pg_catalog.format('%I.%I', n.nspname, c.relname) INTO t_xml
      FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
     WHERE c.oid = 'xmlmdfe'::regclass;
    SELECT pg_catalog.format('%I.%I', n.nspname, c.relname) INTO t_infpag
      FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
     WHERE c.oid = 'mdfe_infpag'::regclass;
    SELECT pg_catalog.format('%I.%I', n.nspname, c.relname) INTO t_seguro
      FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
     WHERE c.oid = 'seguromdfe'::regclass;
    SELECT pg_catalog.format('%I.%I', n.nspname, c.relname) INTO t_ciot
      FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
     WHERE c.oid = 'ciot'::regclass;

    -- Done already, nothing is asked of the tables' owner again.
    IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_attribute
                    WHERE attrelid = 'mdfe'::regclass AND attname = 'revisao' AND NOT attisdropped) THEN
        EXECUTE pg_catalog.format('ALTER TABLE %s ADD COLUMN revisao bigint NOT NULL DEFAULT 0', t_mdfe);
    END IF;

    -- The manifest's status row: its first by key. The list, the program and the engine read this one.
    EXECUTE pg_catalog.format($f$
CREATE OR REPLACE FUNCTION programa_mdfe.mdfe_linha_de_status(p_codmdfe integer) RETURNS integer
    LANGUAGE sql STABLE SET search_path = pg_catalog, programa_mdfe AS
$corpo$ SELECT min(x.codxmlmdfe) FROM %s x WHERE x.codmdfe = p_codmdfe $corpo$
$f$, t_xml);

    -- An editable draft: no status, and no key that the authority may hold (sent without an
    -- answer) or denied.
    EXECUTE pg_catalog.format($f$
CREATE OR REPLACE FUNCTION programa_mdfe.mdfe_editavel(p_codmdfe integer) RETURNS boolean
    LANGUAGE sql STABLE SET search_path = pg_catalog, programa_mdfe AS
$corpo$
SELECT NOT EXISTS (
    SELECT 1 FROM %s x
     WHERE x.codxmlmdfe = programa_mdfe.mdfe_linha_de_status(p_codmdfe)
       AND (programa_mdfe.ciot_aparado(x.status) <> ''
            OR (programa_mdfe.ciot_aparado(x.idmdfe) <> ''
                AND (x.codigoretornoerro IS NULL OR x.codigoretornoerro IN (110, 301, 302)))))
$corpo$
$f$, t_xml);

    -- Whether this session may write the manifest's rows: an editable draft, one that is gone
    -- (its rows go with it), one whose lock this session holds, or a session of maintenance.
    EXECUTE pg_catalog.format($f$
CREATE OR REPLACE FUNCTION programa_mdfe.mdfe_escrita_livre(p_codmdfe integer) RETURNS boolean
    LANGUAGE sql STABLE SET search_path = pg_catalog, programa_mdfe AS
$corpo$
SELECT p_codmdfe IS NULL
    OR NOT EXISTS (SELECT 1 FROM %s m WHERE m.codmdfe = p_codmdfe)
    OR programa_mdfe.mdfe_editavel(p_codmdfe)
    OR pg_catalog.current_setting('programa_mdfe.escrita_de_manutencao', true) = 'on'
    OR EXISTS (SELECT 1 FROM pg_catalog.pg_locks l
                WHERE l.locktype = 'advisory' AND l.granted AND l.pid = pg_catalog.pg_backend_pid()
                  AND l.database = (SELECT d.oid FROM pg_catalog.pg_database d
                                     WHERE d.datname = pg_catalog.current_database())
                  AND l.classid = CAST(5801 AS oid) AND l.objid = CAST(p_codmdfe AS oid) AND l.objsubid = 2)
$corpo$
$f$, t_mdfe);

    EXECUTE $f$
CREATE OR REPLACE FUNCTION programa_mdfe.mdfe_recusa_escrita(p_codmdfe integer) RETURNS boolean
    LANGUAGE plpgsql SET search_path = pg_catalog, programa_mdfe AS
$corpo$
BEGIN
    RAISE EXCEPTION USING ERRCODE = 'PM001', MESSAGE = pg_catalog.format(
        'O MDF-e código %s não é mais um rascunho que possa ser alterado: nada foi gravado.', p_codmdfe);
    RETURN false;
END
$corpo$
$f$;

    EXECUTE pg_catalog.format($f$
CREATE OR REPLACE FUNCTION programa_mdfe.mdfe_revisa(p_codmdfe integer) RETURNS bigint
    LANGUAGE sql SET search_path = pg_catalog, programa_mdfe AS
$corpo$ UPDATE %s SET revisao = revisao + 1 WHERE codmdfe = p_codmdfe RETURNING revisao $corpo$
$f$, t_mdfe);

    -- The manifest a row belongs to, by how the row names it.
    EXECUTE pg_catalog.format($f$
CREATE OR REPLACE FUNCTION programa_mdfe.mdfe_da_linha(p_como text, p_linha jsonb) RETURNS integer
    LANGUAGE plpgsql STABLE SET search_path = pg_catalog, programa_mdfe AS
$corpo$
BEGIN
    CASE p_como
    WHEN 'codmdfe' THEN
        RETURN CAST(p_linha ->> 'codmdfe' AS integer);
    WHEN 'averbacao' THEN
        RETURN coalesce(CAST(p_linha ->> 'codmdfe' AS integer),
                        (SELECT s.codmdfe FROM %s s
                          WHERE s.codseguromdfe = CAST(p_linha ->> 'codseguromdfe' AS integer)));
    WHEN 'codmdfe_infpag' THEN
        RETURN (SELECT p.codmdfe FROM %s p WHERE p.codmdfe_infpag = CAST(p_linha ->> 'codmdfe_infpag' AS integer));
    WHEN 'ciot' THEN
        RETURN CASE WHEN p_linha ->> 'tipo_documento' = 'MDFe' THEN CAST(p_linha ->> 'cod_documento' AS integer) END;
    WHEN 'codciot' THEN
        RETURN (SELECT c.cod_documento FROM %s c
                 WHERE c.codciot = CAST(p_linha ->> 'codciot' AS integer) AND c.tipo_documento = 'MDFe');
    END CASE;
END
$corpo$
$f$, t_seguro, t_infpag, t_ciot);

    -- A row of a manifest: refused when guarded and the manifest may not be written by this
    -- session; the manifest's revision raised (both manifests when it moves from one to another).
    EXECUTE $f$
CREATE OR REPLACE FUNCTION programa_mdfe.mdfe_linha_gravada() RETURNS trigger
    LANGUAGE plpgsql SET search_path = pg_catalog, programa_mdfe AS
$corpo$
DECLARE
    antes integer;
    depois integer;
BEGIN
    IF TG_OP <> 'INSERT' THEN
        antes := programa_mdfe.mdfe_da_linha(TG_ARGV[0], pg_catalog.to_jsonb(OLD));
    END IF;
    IF TG_OP <> 'DELETE' THEN
        depois := programa_mdfe.mdfe_da_linha(TG_ARGV[0], pg_catalog.to_jsonb(NEW));
    END IF;
    IF TG_ARGV[1] = 'guarda' THEN
        IF NOT programa_mdfe.mdfe_escrita_livre(antes) THEN
            PERFORM programa_mdfe.mdfe_recusa_escrita(antes);
        END IF;
        IF depois IS DISTINCT FROM antes AND NOT programa_mdfe.mdfe_escrita_livre(depois) THEN
            PERFORM programa_mdfe.mdfe_recusa_escrita(depois);
        END IF;
    END IF;
    PERFORM programa_mdfe.mdfe_revisa(antes);
    IF depois IS DISTINCT FROM antes THEN
        PERFORM programa_mdfe.mdfe_revisa(depois);
    END IF;
    IF TG_OP = 'DELETE' THEN
        RETURN OLD;
    END IF;
    RETURN NEW;
END
$corpo$
$f$;

    -- The manifest's own row: every update raises its revision, whatever it wrote there; its
    -- cargo totals are guarded as its child rows are.
    EXECUTE $f$
CREATE OR REPLACE FUNCTION programa_mdfe.mdfe_gravado() RETURNS trigger
    LANGUAGE plpgsql SET search_path = pg_catalog, programa_mdfe AS
$corpo$
BEGIN
    IF (NEW.qtdnfe, NEW.qtdcte, NEW.pesobruto, NEW.valormercadoria)
           IS DISTINCT FROM (OLD.qtdnfe, OLD.qtdcte, OLD.pesobruto, OLD.valormercadoria)
       AND NOT programa_mdfe.mdfe_escrita_livre(OLD.codmdfe) THEN
        PERFORM programa_mdfe.mdfe_recusa_escrita(OLD.codmdfe);
    END IF;
    NEW.revisao := OLD.revisao + 1;
    RETURN NEW;
END
$corpo$
$f$;

    IF NOT EXISTS (SELECT 1 FROM pg_catalog.pg_trigger
                    WHERE tgrelid = 'mdfe'::regclass AND tgname = 'tg_mdfe_revisao'
                      AND tgfoid = 'programa_mdfe.mdfe_gravado()'::regprocedure) THEN
        EXECUTE pg_catalog.format('CREATE OR REPLACE TRIGGER tg_mdfe_revisao BEFORE UPDATE ON %s FOR EACH ROW '
                                  'EXECUTE FUNCTION programa_mdfe.mdfe_gravado()', t_mdfe);
    END IF;
    FOR i IN 1 .. pg_catalog.array_length(filhos, 1) LOOP
        SELECT pg_catalog.format('%I.%I', n.nspname, c.relname) INTO tabela
          FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
         WHERE c.oid = filhos[i][1]::regclass;
        CONTINUE WHEN EXISTS (SELECT 1 FROM pg_catalog.pg_trigger
                               WHERE tgrelid = filhos[i][1]::regclass AND tgname = 'tg_mdfe_revisao'
                                 AND tgfoid = 'programa_mdfe.mdfe_linha_gravada()'::regprocedure);
        EXECUTE pg_catalog.format('CREATE OR REPLACE TRIGGER tg_mdfe_revisao BEFORE INSERT OR UPDATE OR DELETE ON %s '
                                  'FOR EACH ROW EXECUTE FUNCTION programa_mdfe.mdfe_linha_gravada(%L, %L)',
                                  tabela, filhos[i][2], filhos[i][3]);
    END LOOP;
END;
$atualizacao$;
