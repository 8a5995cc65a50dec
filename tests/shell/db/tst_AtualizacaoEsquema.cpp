/*
 * Compares the schema and first rows that the update scripts leave in an empty PostgreSQL database
 * with lists kept here and in data files. The fixture runs the update once and the tests share
 * that database, so a test that changes it must leave it as the others expect. Query rows come
 * back as strings, fields joined by a bar and null spelled NULL, so whole results compare as
 * string lists. The first tests read the catalogs; the later ones check the rows and run the
 * scripts again, there and in a second database.
 */
#include "EsquemaAtualizado.h"

#include "TestSupport.h"

#include <QFile>
#include <QRegularExpression>

#include <map>

using namespace Qt::StringLiterals;
using namespace consulta;

namespace {
// Reads a UTF-8 text file as one entry per line, dropping empty lines. The trim also removes the
// carriage return that a file with CRLF line ends leaves on each line.
QStringList LinhasDoArquivo(const QString &caminho)
{
    QStringList linhas = QString::fromUtf8(LeArquivo(caminho)).split(u'\n', Qt::SkipEmptyParts);
    for (QString &l : linhas)
        l = l.trimmed();
    return linhas;
}

QString Dados(const QString &nome)
{
    return PastaTestes() + u"/shell/db/data/"_s + nome;
}

// Sorts a copy, so that both sides of a comparison follow Qt's order and not the database's
// collation. Duplicates stay in the list, so an object reported twice still fails the test.
QStringList Ordenada(QStringList l)
{
    l.sort();
    return l;
}

// The lists are exact in both directions: a script that adds, renames or drops a table, view,
// function, trigger, index or check must change the matching list here in the same step.
TEST_F(EsquemaAtualizado, BancoVazioRecebeTodosOsObjetos)
{
    // The type filter leaves views out; they have a list of their own below. atualizacaobancomdfe
    // is the table in which the update records the scripts it has run, so it belongs to the
    // expected set.
    EXPECT_EQ(Ordenada(Linhas(Db(), u"SELECT table_name FROM information_schema.tables"
                                    u" WHERE table_schema = 'public' AND table_type = 'BASE TABLE'"_s)),
              Ordenada({u"apolice_seguro"_s, u"atualizacaobancomdfe"_s, u"averbacaoseguro"_s, u"ciot"_s, u"ciot_configuracao"_s,
                        u"ciot_origemdestino"_s, u"cidade"_s, u"cliente"_s, u"cnpjcpfmdfe"_s, u"condutormdfe"_s,
                        u"condutornomdfe"_s, u"configuracao"_s, u"configuracao2"_s, u"configuracaoformulario"_s,
                        u"configuracaoformulariolistas"_s, u"configuracaomdfe"_s, u"contador"_s, u"contratante"_s,
                        u"copiadeseguranca"_s, u"cte"_s, u"ctemdfe"_s, u"ctenf"_s, u"dadospaf"_s, u"emitente"_s,
                        u"funcionario"_s, u"historicoregistro"_s, u"instituicao_pagamento"_s, u"localcarregamento"_s,
                        u"mdfe"_s, u"mdfe_comp"_s, u"mdfe_infpag"_s, u"mdfe_infprazo"_s, u"mdfecontratante"_s,
                        u"modeloserie"_s, u"municipiodescarregamento"_s, u"nfe"_s, u"nfemdfe"_s, u"operacaoadm"_s,
                        u"ordenacao"_s, u"ordenacaocampo"_s, u"participante"_s, u"pedagio"_s, u"programas"_s,
                        u"qtdcargacet"_s, u"regimetributario"_s, u"relatorio"_s, u"relatoriocampo"_s,
                        u"relatoriofiltro"_s, u"relatorioordenacao"_s, u"seguradora"_s, u"seguromdfe"_s,
                        u"tag_pedagio"_s, u"ufspercurso"_s, u"veiculomdfe"_s, u"veiculonomdfe"_s, u"venda"_s,
                        u"xmlcte"_s, u"xmlmdfe"_s}));
    EXPECT_EQ(Linhas(Db(), u"SELECT table_name FROM information_schema.views WHERE table_schema = 'public'"_s),
              QStringList{u"vcrtemitente"_s});
    // The program's functions, and in the tables' schema those a workstation not yet updated may
    // call by name; every one with its search path pinned.
    const QStringList chamadasPorNome = {
        u"remove_acento(text)"_s, u"uf_do_emitente()"_s,
        u"ciot_aparado(p text)"_s, u"ciot_digitos(p text)"_s, u"ciot_em_vigor(p_status text)"_s,
        u"ciot_declarada_antes_dos_identificadores(p_codciot integer, p_tipo text, p_rota text, p_ipef text,"
        u" p_id text, p_numero text, p_ambiente text, p_request text)"_s,
        u"ciot_linha_viva(p_codciot integer, p_tipo text, p_rota text, p_ipef text, p_status text, p_id text,"
        u" p_numero text, p_ambiente text, p_request text)"_s,
        u"ciot_linha_viva(c ciot)"_s,
        u"ciot_contratante_da_declaracao(c ciot, OUT documento text, OUT origem text)"_s,
        u"ciot_em_vigor_do_contratante(p_tipo text, p_cod integer, p_contratante text)"_s,
        u"ciot_linha_do_contratante(c ciot, p_contratante text)"_s,
        u"ciot_linha_ocupa_contratante(c ciot)"_s,
        u"ciot_ocupante_do_contratante(p_tipo text, p_cod integer, p_contratante text, p_exceto integer)"_s,
        u"ciot_operacao_do_contratante(p_tipo text, p_cod integer, p_contratante text, p_preferida integer,"
        u" p_exceto integer)"_s};
    // These exist in programa_mdfe alone, whereas the functions of chamadasPorNome are expected in
    // both schemas under the same signatures.
    const QStringList soDosGatilhos = {
        u"atualiza_numeromdfe()"_s, u"atualizar_timestamp()"_s, u"ciot_contratante_ao_inserir()"_s,
        u"ciot_datacadastro_padrao()"_s, u"ciot_uma_operacao_viva()"_s, u"created_at_padrao()"_s,
        u"diminui_numeromdfe()"_s, u"notifica_uf_do_emitente()"_s, u"mdfe_linha_gravada()"_s, u"mdfe_gravado()"_s,
        u"mdfe_linha_de_status(p_codmdfe integer)"_s, u"mdfe_editavel(p_codmdfe integer)"_s,
        u"mdfe_escrita_livre(p_codmdfe integer)"_s, u"mdfe_recusa_escrita(p_codmdfe integer)"_s,
        u"mdfe_revisa(p_codmdfe integer)"_s, u"mdfe_da_linha(p_como text, p_linha jsonb)"_s};
    // A signature is listed only if its settings are exactly this one search path, so a function
    // without it, or with a further setting, drops out of the result and fails the comparison. The
    // inner quotes belong to the array literal: without them the comma would split the path into
    // two elements. %1 takes the schema name.
    const QString funcoes = u"SELECT p.proname || '(' || pg_get_function_identity_arguments(p.oid) || ')'"
                            u" FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace WHERE n.nspname = '%1'"
                            u" AND p.proconfig = '{\"search_path=pg_catalog, programa_mdfe\"}'"_s;
    EXPECT_EQ(Ordenada(Linhas(Db(), funcoes.arg(u"public"_s))), Ordenada(chamadasPorNome));
    EXPECT_EQ(Ordenada(Linhas(Db(), funcoes.arg(u"programa_mdfe"_s))), Ordenada(chamadasPorNome + soDosGatilhos));
    // Counts without looking at the search path, which catches a function that the two queries
    // above filtered out. With 14 signatures in chamadasPorNome and 16 in soDosGatilhos the total
    // must be 14 * 2 + 16 = 44; overloads such as the two ciot_linha_viva count separately.
    EXPECT_EQ(Valor(Db(), u"SELECT count(*) FROM pg_proc WHERE pronamespace IN ('public'::regnamespace,"
                          u" 'programa_mdfe'::regnamespace)"_s),
              QString::number(chamadasPorNome.size() * 2 + soDosGatilhos.size()));
    // information_schema.triggers gives one row per event, so a single trigger on insert, update
    // and delete fills three lines here. On mdfe itself tg_mdfe_revisao is expected for updates
    // only, while the tables that hang from it have all three events.
    EXPECT_EQ(Ordenada(Linhas(Db(), u"SELECT event_object_table || '.' || trigger_name || '|' || action_timing || ' ' || event_manipulation"
                                   u" FROM information_schema.triggers WHERE trigger_schema = 'public'"_s)),
              Ordenada({u"apolice_seguro.tg_apolice_seguro_created_at|BEFORE INSERT"_s,
                           u"apolice_seguro.tg_atualizar_timestamp_apolice_seguro|BEFORE UPDATE"_s,
                           u"ciot.tg_ciot_contratante_ao_inserir|BEFORE INSERT"_s,
                           u"ciot.tg_ciot_datacadastro|BEFORE INSERT"_s,
                           u"ciot.tg_ciot_uma_operacao_viva|BEFORE INSERT"_s,
                           u"ciot.tg_ciot_uma_operacao_viva|BEFORE UPDATE"_s,
                           u"ciot_origemdestino.tg_atualizar_timestamp_ciot_origemdestino|BEFORE UPDATE"_s,
                           u"cidade.tg_atualizar_timestamp_cidade|BEFORE UPDATE"_s,
                           u"cidade.tg_uf_do_emitente|AFTER UPDATE"_s,
                           u"emitente.tg_uf_do_emitente|AFTER DELETE"_s,
                           u"emitente.tg_uf_do_emitente|AFTER INSERT"_s,
                           u"emitente.tg_uf_do_emitente|AFTER UPDATE"_s,
                           u"funcionario.tg_atualizar_timestamp_funcionario|BEFORE UPDATE"_s,
                           u"xmlmdfe.tg_mdfe_revisao|BEFORE DELETE"_s,
                           u"xmlmdfe.tg_mdfe_revisao|BEFORE INSERT"_s,
                           u"xmlmdfe.tg_mdfe_revisao|BEFORE UPDATE"_s,
                           u"veiculonomdfe.tg_mdfe_revisao|BEFORE DELETE"_s,
                           u"veiculonomdfe.tg_mdfe_revisao|BEFORE INSERT"_s,
                           u"veiculonomdfe.tg_mdfe_revisao|BEFORE UPDATE"_s,
                           u"condutornomdfe.tg_mdfe_revisao|BEFORE DELETE"_s,
                           u"condutornomdfe.tg_mdfe_revisao|BEFORE INSERT"_s,
                           u"condutornomdfe.tg_mdfe_revisao|BEFORE UPDATE"_s,
                           u"mdfecontratante.tg_mdfe_revisao|BEFORE DELETE"_s,
                           u"mdfecontratante.tg_mdfe_revisao|BEFORE INSERT"_s,
                           u"mdfecontratante.tg_mdfe_revisao|BEFORE UPDATE"_s,
                           u"seguromdfe.tg_mdfe_revisao|BEFORE DELETE"_s,
                           u"seguromdfe.tg_mdfe_revisao|BEFORE INSERT"_s,
                           u"seguromdfe.tg_mdfe_revisao|BEFORE UPDATE"_s,
                           u"averbacaoseguro.tg_mdfe_revisao|BEFORE DELETE"_s,
                           u"averbacaoseguro.tg_mdfe_revisao|BEFORE INSERT"_s,
                           u"averbacaoseguro.tg_mdfe_revisao|BEFORE UPDATE"_s,
                           u"localcarregamento.tg_mdfe_revisao|BEFORE DELETE"_s,
                           u"localcarregamento.tg_mdfe_revisao|BEFORE INSERT"_s,
                           u"localcarregamento.tg_mdfe_revisao|BEFORE UPDATE"_s,
                           u"municipiodescarregamento.tg_mdfe_revisao|BEFORE DELETE"_s,
                           u"municipiodescarregamento.tg_mdfe_revisao|BEFORE INSERT"_s,
                           u"municipiodescarregamento.tg_mdfe_revisao|BEFORE UPDATE"_s,
                           u"ufspercurso.tg_mdfe_revisao|BEFORE DELETE"_s,
                           u"ufspercurso.tg_mdfe_revisao|BEFORE INSERT"_s,
                           u"ufspercurso.tg_mdfe_revisao|BEFORE UPDATE"_s,
                           u"nfemdfe.tg_mdfe_revisao|BEFORE DELETE"_s,
                           u"nfemdfe.tg_mdfe_revisao|BEFORE INSERT"_s,
                           u"nfemdfe.tg_mdfe_revisao|BEFORE UPDATE"_s,
                           u"ctemdfe.tg_mdfe_revisao|BEFORE DELETE"_s,
                           u"ctemdfe.tg_mdfe_revisao|BEFORE INSERT"_s,
                           u"ctemdfe.tg_mdfe_revisao|BEFORE UPDATE"_s,
                           u"cnpjcpfmdfe.tg_mdfe_revisao|BEFORE DELETE"_s,
                           u"cnpjcpfmdfe.tg_mdfe_revisao|BEFORE INSERT"_s,
                           u"cnpjcpfmdfe.tg_mdfe_revisao|BEFORE UPDATE"_s,
                           u"pedagio.tg_mdfe_revisao|BEFORE DELETE"_s,
                           u"pedagio.tg_mdfe_revisao|BEFORE INSERT"_s,
                           u"pedagio.tg_mdfe_revisao|BEFORE UPDATE"_s,
                           u"mdfe_infpag.tg_mdfe_revisao|BEFORE DELETE"_s,
                           u"mdfe_infpag.tg_mdfe_revisao|BEFORE INSERT"_s,
                           u"mdfe_infpag.tg_mdfe_revisao|BEFORE UPDATE"_s,
                           u"mdfe_comp.tg_mdfe_revisao|BEFORE DELETE"_s,
                           u"mdfe_comp.tg_mdfe_revisao|BEFORE INSERT"_s,
                           u"mdfe_comp.tg_mdfe_revisao|BEFORE UPDATE"_s,
                           u"mdfe_infprazo.tg_mdfe_revisao|BEFORE DELETE"_s,
                           u"mdfe_infprazo.tg_mdfe_revisao|BEFORE INSERT"_s,
                           u"mdfe_infprazo.tg_mdfe_revisao|BEFORE UPDATE"_s,
                           u"ciot.tg_mdfe_revisao|BEFORE DELETE"_s,
                           u"ciot.tg_mdfe_revisao|BEFORE INSERT"_s,
                           u"ciot.tg_mdfe_revisao|BEFORE UPDATE"_s,
                           u"ciot_origemdestino.tg_mdfe_revisao|BEFORE DELETE"_s,
                           u"ciot_origemdestino.tg_mdfe_revisao|BEFORE INSERT"_s,
                           u"ciot_origemdestino.tg_mdfe_revisao|BEFORE UPDATE"_s,
                           u"mdfe.tg_mdfe_revisao|BEFORE UPDATE"_s,
                           u"mdfe.trigger_atualiza_numeromdfe|AFTER INSERT"_s,
                           u"mdfe.trigger_diminui_numeromdfe|AFTER DELETE"_s,
                           u"tag_pedagio.tg_atualizar_timestamp_tag_pedagio|BEFORE UPDATE"_s,
                           u"tag_pedagio.tg_tag_pedagio_created_at|BEFORE INSERT"_s}));
    // The expression cuts the definition up to the access method, which leaves the columns and any
    // WHERE clause to compare. An index of another method than btree would keep its full
    // definition and so not match. Primary key indexes are left out by their name ending.
    EXPECT_EQ(Ordenada(Linhas(
                  Db(),
                  u"SELECT tablename || '.' || indexname || '|' || regexp_replace(indexdef, '^.* USING btree ', '')"
                  u" FROM pg_indexes WHERE schemaname = 'public' AND indexname NOT LIKE '%_pkey'"_s)),
              Ordenada({u"apolice_seguro.idx_apolice_codseguradora|(codseguradora)"_s,
                        u"apolice_seguro.idx_apolice_numero|(numero_apolice)"_s,
                        u"ciot.idx_ciot_codcidade_destino|(codcidade_destino)"_s,
                        u"ciot.idx_ciot_codcidade_origem|(codcidade_origem)"_s,
                        u"ciot.idx_ciot_doc|(tipo_documento, cod_documento)"_s,
                        u"ciot.idx_ciot_numero|(numero_ciot)"_s,
                        u"ciot.idx_ciot_status|(status)"_s,
                        u"ciot.uq_ciot_id_operacao|(rota_usada, id_operacao) WHERE ((id_operacao)::text <> ''::text)"_s,
                        u"ciot_origemdestino.idx_ciot_origemdestino_codciot|(codciot)"_s,
                        u"cidade.idx_cidade_codigomunicipio|(codigomunicipio)"_s,
                        u"historicoregistro.idxhistoricoregistro_codregistro|(codregistro)"_s,
                        u"historicoregistro.idxhistoricoregistrocodfuncionario|(codfuncionario)"_s,
                        u"historicoregistro.idxhistoricoregistromodulo|(modulo)"_s,
                        u"historicoregistro.idxhistoricoregistrosequenciaregistro|(sequenciaregistro)"_s,
                        u"historicoregistro.idxhistoricoregistrotabelabanco|(tabelabanco)"_s,
                        u"historicoregistro.idxhistoricoregistrotipoalteracao|(tipoalteracao)"_s,
                        u"instituicao_pagamento.idx_instituicao_pagamento_ativo|(ativo)"_s,
                        u"ordenacao.idxordenacaocodordenacao|(codordenacao)"_s,
                        u"ordenacao.idxordenacaomodulo|(modulo)"_s,
                        u"ordenacaocampo.idxordenacaocamposcodordenacao|(codordenacao)"_s,
                        u"ordenacaocampo.idxordenacaocamposcodordenacaocampo|(codordenacaocampo)"_s,
                        u"relatorio.idxrelatoriocodrelatorio|(codrelatorio)"_s,
                        u"relatorio.idxrelatoriomodulo|(modulo)"_s,
                        u"relatoriocampo.idxrelatoriocampocodrelatorio|(codrelatorio)"_s,
                        u"relatoriocampo.idxrelatoriocampocodrelatoriocampo|(codrelatoriocampo)"_s,
                        u"relatoriofiltro.idxrelatoriofiltrocodrelatorio|(codrelatorio)"_s,
                        u"relatoriofiltro.idxrelatoriofiltrocodrelatoriofiltro|(codrelatoriofiltro)"_s,
                        u"relatorioordenacao.idxrelatorioordenacaocodrelatorio|(codrelatorio)"_s,
                        u"relatorioordenacao.idxrelatorioordenacaocodrelatorioordenacao|(codrelatorioordenacao)"_s,
                        u"seguromdfe.idx_seguromdfe_codapolice|(codapolice)"_s,
                        u"tag_pedagio.idx_tag_pedagio_cnpj|(cnpj_fornecedor)"_s,
                        u"tag_pedagio.idx_tag_pedagio_placa|(placa)"_s}));
    // Type 'c' selects check constraints. Their names are compared, not their expressions, so a
    // changed rule under the same name has to be tested elsewhere.
    EXPECT_EQ(Ordenada(Linhas(Db(), u"SELECT conrelid::regclass || '.' || conname FROM pg_constraint"
                                   u" WHERE contype = 'c' AND connamespace = 'public'::regnamespace"_s)),
              Ordenada({u"ciot.chk_ciot_rota_usada"_s, u"ciot.chk_ciot_status"_s, u"ciot.chk_ciot_tipo_documento"_s,
                           u"ciot_configuracao.chk_ciot_configuracao_ambiente"_s,
                           u"ciot_configuracao.chk_ciot_configuracao_rota"_s,
                           u"condutormdfe.chk_condutormdfe_tipo_vinculo"_s}));
}

// What the triggers, checks, indexes, defaults and views run is a built-in or a function of the
// program's schema with its search path pinned, directly or through an operator: nothing there is
// found by name in a schema where another role may create.
TEST_F(EsquemaAtualizado, ObjetosChamamSoFuncoesDoPrograma)
{
    // pg_depend tells what each stored object refers to. The five catalogs stand for triggers,
    // constraints, indexes (pg_class), column defaults (pg_attrdef) and view rules (pg_rewrite).
    // An operator is itself no function, so the second half of the union follows it to the
    // function behind it through oprcode. The outer query then keeps those that are neither in a
    // system schema nor in programa_mdfe with the pinned path.
    const QStringList fora = Linhas(Db(), uR"(
        WITH dependentes AS (
            SELECT d.refclassid, d.refobjid FROM pg_depend d
             WHERE d.classid IN ('pg_trigger'::regclass, 'pg_constraint'::regclass, 'pg_class'::regclass,
                                 'pg_attrdef'::regclass, 'pg_rewrite'::regclass)),
        chamadas AS (
            SELECT refobjid AS funcao FROM dependentes WHERE refclassid = 'pg_proc'::regclass
            UNION SELECT o.oprcode FROM dependentes d JOIN pg_operator o ON o.oid = d.refobjid
             WHERE d.refclassid = 'pg_operator'::regclass)
        SELECT p.oid::regprocedure FROM chamadas c JOIN pg_proc p ON p.oid = c.funcao
         WHERE p.pronamespace NOT IN ('pg_catalog'::regnamespace, 'information_schema'::regnamespace)
           AND NOT (p.pronamespace = 'programa_mdfe'::regnamespace
                    AND p.proconfig = '{"search_path=pg_catalog, programa_mdfe"}'))"_s);
    // Comparing the list with an empty one, instead of a count with 0, makes a failure print the
    // signatures at fault.
    EXPECT_EQ(fora, QStringList{});
    // The cast to regprocedure writes the schema only when the function is not visible on the
    // connection's search path, so the prefix in the LIKE relies on programa_mdfe not being on it.
    // Ten matches the entries of soDosGatilhos without arguments, the only form PostgreSQL accepts
    // for a trigger function.
    EXPECT_EQ(Valor(Db(), u"SELECT count(DISTINCT tgfoid) FROM pg_trigger WHERE NOT tgisinternal"
                          u" AND tgfoid::regprocedure::text LIKE 'programa_mdfe.%'"_s),
              u"10"_s);
}

// Types as the tables list them: varchar(n), numeric(p,s), timestamp; defaults without casts.
TEST_F(EsquemaAtualizado, ColunasDasTabelasDoPrograma)
{
    // Expected lines grouped by table, the first field of each line. Within a table they keep the
    // order of the file, which must be the order of the columns in the database.
    std::map<QString, QStringList> esperadas;
    for (const QString &linha : LinhasDoArquivo(Dados(u"colunas.txt"_s)))
        esperadas[linha.section(u'|', 0, 0)] << linha;
    // Removes the type PostgreSQL appends to a stored default: ''::character varying becomes ''
    // and nextval('x'::regclass) becomes nextval('x'). The class has only small letters and
    // blanks, so the match stops at a closing bracket or quote.
    static const QRegularExpression cast(u"::[a-z ]+"_s);
    // A table that does not exist yields no rows and so fails against its expected lines. Tables
    // absent from the file are not looked at.
    for (const auto &[tabela, linhas] : esperadas) {
        QStringList reais;
        // The CASE shortens type names to the form of the file. For a varchar without a length the
        // concatenation with null is null, and coalesce then leaves plain "varchar".
        for (const QString &c : Linhas(Db(), uR"(SELECT column_name,
                CASE WHEN data_type = 'character varying'
                       THEN 'varchar' || coalesce('(' || character_maximum_length || ')', '')
                     WHEN data_type = 'numeric' THEN 'numeric(' || numeric_precision || ',' || numeric_scale || ')'
                     WHEN data_type = 'timestamp without time zone' THEN 'timestamp'
                     ELSE data_type END,
                CASE WHEN is_nullable = 'NO' THEN 'not null' ELSE '' END,
                coalesce(column_default, '')
              FROM information_schema.columns
             WHERE table_schema = 'public' AND table_name = '%1' ORDER BY ordinal_position)"_s.arg(tabela))) {
            // Takes the fourth field and whatever follows it, because a default may contain a bar
            // itself, as in an expression with the || operator.
            QString padrao = c.section(u'|', 3);
            padrao.remove(cast);
            reais << tabela + u'|' + c.section(u'|', 0, 2) + u'|' + padrao;
        }
        // Left unsorted on purpose of the check: a column in another position fails as well.
        // EXPECT lets the loop go on, so one run reports each table that differs.
        EXPECT_EQ(reais, linhas) << tabela.toStdString();
    }
}

// Each line of the file reads table, column, referenced table.column and delete rule, parted by
// bars, as the query below builds it.
TEST_F(EsquemaAtualizado, ReferenciasComSuasRegrasDeExclusao)
{
    const QStringList esperadas = LinhasDoArquivo(Dados(u"referencias.txt"_s));
    QStringList tabelas;
    // Quoted for the IN list of the query. A table with several references appears several times,
    // which does no harm there. A table without a line in the file is not queried, so its first
    // reference needs a line here to be checked.
    for (const QString &l : esperadas)
        tabelas << u"'"_s + l.section(u'|', 0, 0) + u"'"_s;
    // PostgreSQL arrays start at 1, so conkey[1] and confkey[1] are the first column of each side;
    // a key of several columns would be compared by that column alone. A delete rule other than
    // the three named comes out as its catalog letter and would fail against a spelled-out rule.
    const QStringList reais = Linhas(Db(), uR"(SELECT c.conrelid::regclass, a.attname, c.confrelid::regclass || '.' || af.attname,
               CASE c.confdeltype WHEN 'a' THEN 'NO ACTION' WHEN 'c' THEN 'CASCADE' WHEN 'n' THEN 'SET NULL'
                                  ELSE c.confdeltype::text END
          FROM pg_constraint c
          JOIN pg_attribute a ON a.attrelid = c.conrelid AND a.attnum = c.conkey[1]
          JOIN pg_attribute af ON af.attrelid = c.confrelid AND af.attnum = c.confkey[1]
         WHERE c.contype = 'f' AND c.conrelid::regclass::text IN (%1))"_s.arg(tabelas.join(u',')));
    EXPECT_EQ(Ordenada(reais), Ordenada(esperadas));
}

TEST_F(EsquemaAtualizado, MunicipiosDoIbgeComRegiao)
{
    QStringList csv = LinhasDoArquivo(PastaTestes() + u"/../resources/municipios.csv"_s);
    // Takes the header off before the count, so the 5570 below are data lines. Both are ASSERTs
    // because comparing against a wrong file would print thousands of differences.
    ASSERT_EQ(csv.takeFirst(), u"codigo;nome;uf"_s);
    ASSERT_EQ(csv.size(), 5570);
    // The rows are compared in order, so the file must be sorted by code. A null in one of the
    // three columns makes the whole concatenated line null, which then differs from the file.
    QStringList tabela = Linhas(Db(), u"SELECT codigomunicipio || ';' || nomecidade || ';' || uf FROM cidade ORDER BY codigomunicipio"_s);
    EXPECT_EQ(tabela, csv);
    // The region is not in the file, so one city for each of the five is checked here; their codes
    // begin with 1 to 5 in the order Norte, Nordeste, Sudeste, Sul, Centro-Oeste.
    EXPECT_EQ(Linhas(Db(), u"SELECT codigomunicipio, regiao, exterior FROM cidade"
                          u" WHERE codigomunicipio IN (1302603, 2927408, 3550308, 4314902, 5300108) ORDER BY 1"_s),
              (QStringList{u"1302603|Norte|false"_s, u"2927408|Nordeste|false"_s, u"3550308|Sudeste|false"_s,
                           u"4314902|Sul|false"_s, u"5300108|Centro-Oeste|false"_s}));
}

TEST_F(EsquemaAtualizado, LinhasIniciaisESegundaExecucaoSemEfeito)
{
    // Taken from the program's own list, so a new script needs no change in this test.
    const int total = ScriptsAtualizacao().size();
    // A single arg() fills both places, so with 12 scripts the text would be "12|12". Scripts are
    // numbered from 1 without gaps, which makes the count equal to the highest number.
    EXPECT_EQ(Valor(Db(), u"SELECT count(*) || '|' || max(numero) FROM atualizacaobancomdfe"_s),
              u"%1|%1"_s.arg(total));
    // The row exists but its counter stays null: our progress lives in atualizacaobancomdfe, not
    // in versaobanco.
    EXPECT_EQ(Linhas(Db(), u"SELECT versaobanco FROM configuracao"_s), QStringList{u"NULL"_s});
    EXPECT_EQ(Linhas(Db(), u"SELECT codconfiguracao, pdv_alerta_tela_cheia, ativaregrasreforma, ativourtautomatico FROM configuracao2"_s),
              QStringList{u"1|false|false|false"_s});
    EXPECT_EQ(Linhas(Db(), u"SELECT modelo, serie, numeroinicionf FROM modeloserie"_s), QStringList{u"58|01|1"_s});
    // These two tables must start empty, since the scripts bring no settings or staff of a
    // company.
    EXPECT_EQ(Valor(Db(), u"SELECT count(*) FROM configuracaomdfe"_s), u"0"_s);
    EXPECT_EQ(Valor(Db(), u"SELECT count(*) FROM funcionario"_s), u"0"_s);

    // Finds each script recorded and has nothing to run, so the earlier and the current version
    // are both the total. The city count afterwards would show a repeated load.
    const TResultadoAtualizacao r = VerificaAtualizacao(Db());
    EXPECT_TRUE(r.sucesso) << r.mensagem.toStdString();
    EXPECT_EQ(r.versaoAnterior, total);
    EXPECT_EQ(r.versaoAtual, total);
    EXPECT_EQ(Valor(Db(), u"SELECT count(*) FROM cidade"_s), u"5570"_s);
}

// Every script may run again on a database that already has its effect.
TEST_F(EsquemaAtualizado, ScriptsPodemRodarDeNovo)
{
    // Without these records the update takes each script as not yet run, although its tables and
    // rows are already there. A script must therefore tolerate its own result. The run writes the
    // records again, which the other tests on the shared database rely on.
    Executa(Db(), u"DELETE FROM atualizacaobancomdfe"_s);
    const TResultadoAtualizacao r = AtualizaBancoDados(Db(), ScriptsAtualizacao(), true);
    EXPECT_TRUE(r.sucesso) << r.mensagem.toStdString();
    // The same counts as after the first run: an insert that did not look for its existing row
    // would raise them or break a key.
    EXPECT_EQ(Valor(Db(), u"SELECT count(*) FROM cidade"_s), u"5570"_s);
    EXPECT_EQ(Valor(Db(), u"SELECT count(*) FROM modeloserie"_s), u"1"_s);
    EXPECT_EQ(Valor(Db(), u"SELECT count(*) FROM configuracao2"_s), u"1"_s);
}

// A company database of the maker's other programs counts their scripts in versaobanco: ours
// all run on it, once, and leave that count alone.
TEST_F(EsquemaAtualizado, BancoDeOutroProgramaRecebeNossosScripts)
{
    // A second database on the same server, because the shared one already has the scripts and
    // could not show a first run.
    BancoTeste outro(Banco().Servidor());
    // Only two columns, so the scripts meet an existing configuracao and have to work with it
    // instead of creating it.
    Executa(outro.Conexao(), u"CREATE TABLE configuracao (codconfiguracao serial PRIMARY KEY, versaobanco varchar(20))"_s);
    Executa(outro.Conexao(), u"INSERT INTO configuracao (versaobanco) VALUES ('2493')"_s);
    const TResultadoAtualizacao r = VerificaAtualizacao(outro.Conexao());
    EXPECT_TRUE(r.sucesso) << r.mensagem.toStdString();
    const int total = ScriptsAtualizacao().size();
    // 0 although versaobanco says 2493: the number is not taken for a count of ours. If it were,
    // the scripts would pass as done and the tables would be missing.
    EXPECT_EQ(r.versaoAnterior, 0);
    EXPECT_EQ(r.versaoAtual, total);
    EXPECT_EQ(Valor(outro.Conexao(), u"SELECT count(*) FROM atualizacaobancomdfe"_s), QString::number(total));
    EXPECT_EQ(Valor(outro.Conexao(), u"SELECT count(*) FROM cidade"_s), u"5570"_s);
    EXPECT_EQ(Linhas(outro.Conexao(), u"SELECT versaobanco FROM configuracao"_s), QStringList{u"2493"_s});
}
} // namespace
