/*
 * Checks how AnaliseSql reads SQL text without a database: finding named parameters, listing the
 * columns of a select, telling whether a text leaves effects outside its session, splitting it
 * into statements and classing their transaction control. Each suite is a table of cases run
 * through one parameterized test, which builds an AnaliseSql from the text and the dialect flag
 * and compares its result with the expected value. The same traps return in several tables,
 * because quotes, comments, dollar quotes and backslashes must be skipped alike whichever question
 * is asked. To cover a new form, add a row to the table of the question it touches.
 */
#include "db/AnaliseSql.h"

#include "TestSupport.h"

using namespace Qt::StringLiterals;

namespace {
struct CasoSql
{
    // Becomes the last part of the test's name through the lambda at the end of the table.
    // GoogleTest accepts only letters, digits and underscores there, and the name must be unique
    // within its table.
    const char *nome;
    // Picks the dialect, which changes how the same characters are read: a backslash escapes a
    // quote in a MySQL literal but is an ordinary character in a PostgreSQL one without the E
    // prefix, and block comments nest only in PostgreSQL.
    bool mysql;
    QString sql;
    // Names in order of first appearance, without repeats and ignoring case; the first spelling is
    // kept, so ":x ... :X" gives just "x".
    QStringList nomes;
    // The text with its parameters replaced: numbered marks for PostgreSQL, where a repeated name
    // reuses its number, and a "?" per occurrence for MySQL. MySQL can therefore have more marks
    // than there are names.
    QString executavel;
};

class AnaliseSqlTest : public ::testing::TestWithParam<CasoSql> {};

TEST_P(AnaliseSqlTest, AchaSoOsParametros)
{
    const CasoSql &c = GetParam();
    const AnaliseSql analise(c.sql, c.mysql);
    EXPECT_EQ(analise.Nomes(), c.nomes);
    EXPECT_EQ(analise.TextoExecutavel(), c.executavel);
}

// An ordinary comment becomes one space, so the words around it stay apart, while optimizer hints
// and executable comments stay whole in MySQL. An escaped quote is rewritten as a doubled one:
// E'a\' :n' turns into E'a'' :n', and the ":n" stays inside the literal. A colon isn't enough to
// make a parameter: "::text", ":=", ":9" and "[1:2]" pass through untouched. In MySQL "--" needs a
// space after it to open a comment, so "1--:a" does hold a parameter. A quote that never closes
// runs to the end of the text and hides what follows.
INSTANTIATE_TEST_SUITE_P(Casos, AnaliseSqlTest, ::testing::Values(
    CasoSql{"simples", false, u"select * from t where a=:a and b = :B_2"_s, {u"a"_s, u"B_2"_s},
            u"select * from t where a=$1 and b = $2"_s},
    CasoSql{"repetido_sem_caso_pg", false, u"where a = :x or b = :X"_s, {u"x"_s}, u"where a = $1 or b = $1"_s},
    CasoSql{"repetido_mysql", true, u"where a = :x or b = :X"_s, {u"x"_s}, u"where a = ? or b = ?"_s},
    CasoSql{"cast", false, u"select :v::text, x::int from t"_s, {u"v"_s}, u"select $1::text, x::int from t"_s},
    CasoSql{"literal_com_dois_pontos", false, u"select 'hora 10:30 :nao', ':b''s :c' , :d"_s, {u"d"_s},
            u"select 'hora 10:30 :nao', ':b''s :c' , $1"_s},
    CasoSql{"identificador_entre_aspas", false, u"select \"a:b\" from t where c = :c"_s, {u"c"_s},
            u"select \"a:b\" from t where c = $1"_s},
    CasoSql{"comentarios", false, u"select 1 -- :linha\n/* :bloco */ where a = :a"_s, {u"a"_s},
            u"select 1  \n  where a = $1"_s},
    CasoSql{"comentario_aninhado_pg", false, u"select 1 /* a /* :b */ :c */ where a = :a"_s, {u"a"_s},
            u"select 1   where a = $1"_s},
    CasoSql{"comentario_nao_aninha_mysql", true, u"select 1 /* a /* :b */ where a = :a"_s, {u"a"_s},
            u"select 1   where a = ?"_s},
    CasoSql{"dolar", false, u"do $f$ begin raise notice ':x'; end $f$; select :y"_s, {u"y"_s},
            u"do $f$ begin raise notice ':x'; end $f$; select $1"_s},
    CasoSql{"escape_pg", false, u"select E'a\\' :n', :m"_s, {u"m"_s}, u"select E'a'' :n', $1"_s},
    CasoSql{"barra_pg_padrao", false, u"select 'c:\\', :m"_s, {u"m"_s}, u"select 'c:\\', $1"_s},
    CasoSql{"barra_mysql", true, u"select 'a\\' :n', :m"_s, {u"m"_s}, u"select 'a'' :n', ?"_s},
    CasoSql{"barra_dupla_mysql", true, u"select 'a\\\\', \"b\\\":\", :m"_s, {u"m"_s}, u"select 'a\\\\', \"b\"\":\", ?"_s},
    CasoSql{"crase_e_sustenido_mysql", true, u"select `a:b` # :c\nfrom t where d=:d"_s, {u"d"_s},
            u"select `a:b`  \nfrom t where d=?"_s},
    CasoSql{"menos_menos_mysql", true, u"select 1--:a\n"_s, {u"a"_s}, u"select 1--?\n"_s},
    CasoSql{"dica_mysql_fica", true, u"select /*+ :x */ 1"_s, {}, u"select /*+ :x */ 1"_s},
    CasoSql{"executavel_mariadb_fica", true, u"select /*M!100000 2, */ 1 /* 3 */"_s, {},
            u"select /*M!100000 2, */ 1  "_s},
    CasoSql{"atribuicao_e_digito", true, u"set @a := 1; select '1', :9, a[1:2]"_s, {}, u"set @a := 1; select '1', :9, a[1:2]"_s},
    CasoSql{"aspas_nao_fechadas", false, u"select ':a"_s, {}, u"select ':a"_s}),
    [](const auto &info) { return std::string(info.param.nome); });
} // namespace

namespace {
struct CasoSelecao
{
    const char *nome;
    bool mysql;
    QString sql;
    QStringList itens;   // "expression => name", "expression => *" for all columns
};

class ListaSelecaoTest : public ::testing::TestWithParam<CasoSelecao> {};

TEST_P(ListaSelecaoTest, DaOrigemENomeDeCadaColuna)
{
    const CasoSelecao &c = GetParam();
    QStringList itens;
    // Each item is flattened into one string so the whole list compares at once. The flag for all
    // columns is looked at before the name, and an expression without a name leaves nothing after
    // the arrow, as in "a + b => ".
    for (const AnaliseSql::ItemSelecao &item : AnaliseSql(c.sql, c.mysql).ListaSelecao())
        itens << item.expressao + u" => "_s + (item.todas ? u"*"_s : item.nome);
    EXPECT_EQ(itens, c.itens);
}

// The name is the alias, with or without AS, or else the column's own last part: "e.codestado"
// gives "codestado". Casts, operators and calls without an alias give an empty name. Commas inside
// parentheses, literals and comments don't separate items. Quotes stay in the expression but leave
// the name, with doubled ones undone. With a WITH or a UNION the list comes from the last select,
// so "select q.z as a from q union all select b.y from b" gives only "b.y => y". A text that isn't
// a select gives an empty list.
INSTANTIATE_TEST_SUITE_P(Casos, ListaSelecaoTest, ::testing::Values(
    CasoSelecao{"apelidos_e_juncao", false,
                u"SELECT c.nomecidade AS cidade, e.codestado, e.sigla uf FROM cidade c JOIN estado e USING (codestado)"_s,
                {u"c.nomecidade => cidade"_s, u"e.codestado => codestado"_s, u"e.sigla => uf"_s}},
    CasoSelecao{"expressoes_sem_nome", false,
                u"select x::text, a + b, case when a then 1 else 0 end, x is null, upper(n), 'lit' from t"_s,
                {u"x::text => "_s, u"a + b => "_s, u"case when a then 1 else 0 end => "_s, u"x is null => "_s,
                 u"upper(n) => "_s, u"'lit' => "_s}},
    CasoSelecao{"expressoes_com_apelido", false,
                u"select count(*) total, case when a then 1 end as flag, (select max(v) from w where w.k = t.k) m,"
                " 'a,b' rotulo, x::varchar(10) curto from t group by 1"_s,
                {u"count(*) => total"_s, u"case when a then 1 end => flag"_s,
                 u"(select max(v) from w where w.k = t.k) => m"_s, u"'a,b' => rotulo"_s, u"x::varchar(10) => curto"_s}},
    CasoSelecao{"distinct_on_e_estrelas", false, u"select distinct on (a.x, a.y) a.x, *, b.* from a, b"_s,
                {u"a.x => x"_s, u"* => *"_s, u"b.* => *"_s}},
    CasoSelecao{"aspas_pg", false, u"select \"Nome Cidade\", c.\"Cod\" as \"Apelido \"\"x\"\"\" from c"_s,
                {u"\"Nome Cidade\" => Nome Cidade"_s, u"c.\"Cod\" => Apelido \"x\""_s}},
    CasoSelecao{"comentarios", false, u"select c.nome /* o nome, */ as n, -- from\n c.cod from c"_s,
                {u"c.nome => n"_s, u"c.cod => cod"_s}},
    CasoSelecao{"ultima_parte_e_with", false,
                u"with q as (select 1 as z) select q.z as a from q union all select b.y from b where b.y > 0 order by 1"_s,
                {u"b.y => y"_s}},
    CasoSelecao{"sem_from", false, u"select 1 as um, now();"_s, {u"1 => um"_s, u"now() => "_s}},
    CasoSelecao{"sem_select", false, u"update t set a = 1, b = 2"_s, {}},
    CasoSelecao{"mysql", true,
                u"SELECT SQL_CALC_FOUND_ROWS DISTINCT `c`.`nome` AS `Cidade`, c.cod # o código\n, \"x\" rotulo FROM c"_s,
                {u"`c`.`nome` => Cidade"_s, u"c.cod => cod"_s, u"\"x\" => rotulo"_s}}),
    [](const auto &info) { return std::string(info.param.nome); });

// Whether a statement surely leaves nothing behind its session, which decides what the clerk
// reads when the session ends under it: anything that may write, or that the analysis cannot
// tell, counts as a write.
struct CasoEfeito
{
    const char *nome;
    bool mysql;
    QString sql;
    // False is the cautious answer: it is expected for writes and also for whatever can't be
    // recognized, such as an unknown function, a WITH or an empty text.
    bool semEfeito;
};

class SemEfeitoTest : public ::testing::TestWithParam<CasoEfeito> {};

TEST_P(SemEfeitoTest, SoLeituraConhecidaNaoEscreve)
{
    const CasoEfeito &c = GetParam();
    EXPECT_EQ(AnaliseSql(c.sql, c.mysql).SemEfeitoForaDaSessao(), c.semEfeito);
}

// A select passes only if the functions it calls are known built-ins of its own dialect: ifnull
// passes in MySQL and fails in PostgreSQL, strpos the reverse. A schema or quotes around the name
// also fail it, since "public.lower" may be a function of the database. Session locks pass, but
// nextval doesn't. In a text of several statements one write is enough for false, and ROLLBACK,
// true when alone, turns false in "ROLLBACK; DELETE FROM t". Semicolons inside literals, quoted
// names and dollar quotes don't start a statement.
INSTANTIATE_TEST_SUITE_P(Casos, SemEfeitoTest, ::testing::Values(
    CasoEfeito{"leitura_simples", false, u"SELECT n FROM t WHERE id = :id"_s, true},
    CasoEfeito{"funcoes_conhecidas", false,
               u"select count(*), coalesce(max(n), 0), x::numeric(10,2) from t where exists (select 1 from u"
               " where a in (1, 2)) group by x having sum(n) > 0"_s, true},
    CasoEfeito{"trava_de_sessao", false,
               u"SELECT CASE WHEN pg_try_advisory_lock(CAST(:classe AS integer), CAST(:id AS integer)) THEN 1"
               " ELSE 0 END AS obtida"_s, true},
    CasoEfeito{"trava_mysql", true, u"SELECT COALESCE(GET_LOCK('x', 0), 0) AS obtida"_s, true},
    CasoEfeito{"entre_parenteses", false, u"(SELECT 1) UNION (SELECT lower(a) FROM t)"_s, true},
    CasoEfeito{"nomes_em_texto_e_comentario", false, u"SELECT 'f(1)' AS a /* g(2) */ -- h(3)\n FROM t"_s, true},
    CasoEfeito{"transacao", false, u"BEGIN"_s, true},
    CasoEfeito{"desfaz", true, u"ROLLBACK"_s, true},
    CasoEfeito{"ajuste_de_sessao", true, u"SET SESSION sql_mode = 'ANSI_QUOTES'"_s, true},
    CasoEfeito{"funcao_do_banco", false, u"SELECT incerto_soma(1000)"_s, false},
    CasoEfeito{"funcao_na_subconsulta", false, u"SELECT a FROM t WHERE b = (SELECT registra(1))"_s, false},
    CasoEfeito{"funcao_no_from", false, u"SELECT * FROM gera_linhas(3)"_s, false},
    CasoEfeito{"funcao_com_esquema", false, u"SELECT public.lower('A')"_s, false},
    CasoEfeito{"funcao_entre_aspas", false, u"SELECT \"lower\"('A')"_s, false},
    CasoEfeito{"sequencia", false, u"SELECT nextval('t_id_seq')"_s, false},
    CasoEfeito{"select_into", false, u"SELECT * INTO copia FROM t"_s, false},
    CasoEfeito{"ajuste_com_funcao", true, u"SET @a = registra(1)"_s, false},
    CasoEfeito{"comentario_executavel", true, u"SELECT /*! registra(1), */ 1"_s, false},
    CasoEfeito{"comentario_executavel_mariadb", true, u"SELECT /*M!100000 registra(1), */ 1"_s, false},
    // A built-in of the other dialect is a function of the database.
    CasoEfeito{"embutida_pg", false, u"SELECT to_char(now(), 'YYYY'), strpos(a, 'x') FROM t"_s, true},
    CasoEfeito{"embutida_mysql", true, u"SELECT ifnull(a, 0), group_concat(b) FROM t"_s, true},
    CasoEfeito{"funcao_mysql_no_pg", false, u"SELECT ifnull(a, 0) FROM t"_s, false},
    CasoEfeito{"funcao_pg_no_mysql", true, u"SELECT strpos(a, 'x') FROM t"_s, false},
    CasoEfeito{"with", false, u"WITH x AS (DELETE FROM t RETURNING *) SELECT count(*) FROM x"_s, false},
    CasoEfeito{"explain_analyze", false, u"EXPLAIN ANALYZE UPDATE t SET n = 1"_s, false},
    CasoEfeito{"bloco_do", false, u"DO $$ BEGIN UPDATE t SET n = 1; END $$"_s, false},
    CasoEfeito{"do_mysql", true, u"DO registra(1)"_s, false},
    CasoEfeito{"atualizacao", false, u"UPDATE t SET n = lower(a)"_s, false},
    CasoEfeito{"confirmacao", false, u"COMMIT"_s, false},
    CasoEfeito{"vazio", false, u"  "_s, false},
    // A text of several statements: each one counts, and a transaction's start or undoing only
    // alone.
    CasoEfeito{"leituras", false, u"SELECT 1; SELECT n FROM t;"_s, true},
    CasoEfeito{"leitura_e_ponto_e_virgula", true, u"SELECT 1 ; ; -- fim\n"_s, true},
    CasoEfeito{"leitura_e_atualizacao", false, u"SELECT 1; UPDATE t SET n = 1"_s, false},
    CasoEfeito{"leitura_e_atualizacao_mysql", true, u"SELECT 1;UPDATE t SET n = 1"_s, false},
    CasoEfeito{"transacao_inteira", false, u"BEGIN; UPDATE t SET n = 1; COMMIT"_s, false},
    CasoEfeito{"desfaz_e_apaga", true, u"ROLLBACK; DELETE FROM t"_s, false},
    CasoEfeito{"inicio_e_leitura", false, u"START TRANSACTION; SELECT 1"_s, false},
    CasoEfeito{"comentario_esconde_o_segundo", false, u"SELECT 1 /* ; */; -- ;\n INSERT INTO t VALUES (1)"_s, false},
    CasoEfeito{"comentario_de_linha_mysql", true, u"SELECT 1 # ;\n; DELETE FROM t"_s, false},
    CasoEfeito{"ponto_e_virgula_em_texto", false, u"SELECT 'a; DELETE FROM t', \"b;c\" FROM t"_s, true},
    CasoEfeito{"ponto_e_virgula_em_texto_mysql", true, u"SELECT 'a\\'; DELETE FROM t', `b;c` FROM t"_s, true},
    CasoEfeito{"ponto_e_virgula_em_cifrao", false, u"SELECT $x$; DELETE FROM t $x$, $$;$$"_s, true},
    CasoEfeito{"cifrao_e_depois_escrita", false, u"SELECT $$;$$; DELETE FROM t"_s, false},
    CasoEfeito{"segunda_chama_funcao", false, u"SELECT 1; SELECT registra(1)"_s, false},
    CasoEfeito{"coluna_begin", false, u"SELECT begin FROM t; UPDATE t SET n = 1"_s, false},
    CasoEfeito{"coluna_begin_mysql", true, u"SELECT begin FROM t; UPDATE t SET n = 1"_s, false},
    CasoEfeito{"bloco_mysql", true, u"BEGIN NOT ATOMIC UPDATE t SET n = 1; END"_s, false},
    CasoEfeito{"ate_o_ponto_salvo", false, u"ROLLBACK TO SAVEPOINT s"_s, true},
    CasoEfeito{"preparada", false, u"ROLLBACK PREPARED 'x'"_s, false},
    CasoEfeito{"so_ponto_e_virgula", false, u" ; "_s, false}),
    [](const auto &info) { return std::string(info.param.nome); });

// The names a read calls as built-ins, which on PostgreSQL the server is asked about.
TEST(SemEfeito, NomesChamadosComoEmbutidas)
{
    QStringList chamadas;
    // LOWER and Lower are reported once, in lower case, and the order is that of first appearance.
    // "in" is on the list because it is a word followed by a parenthesis, so whoever uses the list
    // must expect words that aren't functions.
    EXPECT_TRUE(AnaliseSql(u"SELECT LOWER(a), count(*) FROM t WHERE x IN (SELECT Lower(b) FROM u)"_s, false)
                    .SemEfeitoForaDaSessao(&chamadas));
    EXPECT_EQ(chamadas, (QStringList{u"lower"_s, u"count"_s, u"in"_s}));
    // The list still holds the three names of the call before, so the empty result below shows
    // that the method clears it rather than adding to it.
    EXPECT_TRUE(AnaliseSql(u"SELECT n FROM t"_s, false).SemEfeitoForaDaSessao(&chamadas));
    EXPECT_EQ(chamadas, QStringList());
}

// How a text splits into statements, and what each does to the session's transaction: ";"
// inside quotes, dollar quotes, comments, parentheses and a block's body does not split.
struct CasoComandos
{
    const char *nome;
    bool mysql;
    QString sql;
    QStringList comandos;   // each statement's text, then ": " and what it does to the transaction
};

class ComandosTest : public ::testing::TestWithParam<CasoComandos> {};

TEST_P(ComandosTest, DivideEClassifica)
{
    const CasoComandos &c = GetParam();
    const AnaliseSql analise(c.sql, c.mysql);
    // Indexed by the integer value of what ControleDeTransacao returns, so the order here must
    // follow that enum. A value added to the enum needs its text here too, or the index would run
    // past the end.
    static const char *const tipos[] = {"nenhuma", "inicio", "inicio com modos", "confirmacao", "desfazimento",
                                        "outra"};
    QStringList obtidos;
    // The statements are handed back to the same analise that split them, which gives both their
    // text and their class. The text comes without the surrounding spaces, the ";" and any
    // comments before the first word.
    for (const AnaliseSql::Comando &comando : analise.Comandos())
        obtidos << analise.Texto(comando) + u": "_s
                       + QString::fromLatin1(tipos[int(analise.ControleDeTransacao(comando))]);
    EXPECT_EQ(obtidos, c.comandos);
}

INSTANTIATE_TEST_SUITE_P(Casos, ComandosTest, ::testing::Values(
    CasoComandos{"um", false, u"  SELECT 1 ; "_s, {u"SELECT 1: nenhuma"_s}},
    CasoComandos{"inicio_e_fim", false, u"begin; insert into t values (1);COMMIT"_s,
                 {u"begin: inicio"_s, u"insert into t values (1): nenhuma"_s, u"COMMIT: confirmacao"_s}},
    CasoComandos{"formas_pg", false,
                 u"BEGIN WORK; START TRANSACTION; BEGIN TRANSACTION ISOLATION LEVEL SERIALIZABLE;"
                 " START TRANSACTION READ ONLY; END; COMMIT TRANSACTION AND NO CHAIN; ABORT; ROLLBACK WORK"_s,
                 {u"BEGIN WORK: inicio"_s, u"START TRANSACTION: inicio"_s,
                  u"BEGIN TRANSACTION ISOLATION LEVEL SERIALIZABLE: inicio com modos"_s,
                  u"START TRANSACTION READ ONLY: inicio com modos"_s, u"END: confirmacao"_s,
                  u"COMMIT TRANSACTION AND NO CHAIN: confirmacao"_s, u"ABORT: desfazimento"_s,
                  u"ROLLBACK WORK: desfazimento"_s}},
    CasoComandos{"formas_mysql", true,
                 u"BEGIN WORK; START TRANSACTION WITH CONSISTENT SNAPSHOT; COMMIT WORK AND NO CHAIN NO RELEASE;"
                 " ROLLBACK; END; ABORT"_s,
                 {u"BEGIN WORK: inicio"_s, u"START TRANSACTION WITH CONSISTENT SNAPSHOT: inicio com modos"_s,
                  u"COMMIT WORK AND NO CHAIN NO RELEASE: confirmacao"_s, u"ROLLBACK: desfazimento"_s,
                  u"END: nenhuma"_s, u"ABORT: nenhuma"_s}},
    CasoComandos{"nao_acompanhadas_pg", false,
                 u"COMMIT AND CHAIN; ROLLBACK AND CHAIN; PREPARE TRANSACTION 'x'; COMMIT WORK x"_s,
                 {u"COMMIT AND CHAIN: outra"_s, u"ROLLBACK AND CHAIN: outra"_s,
                  u"PREPARE TRANSACTION 'x': outra"_s, u"COMMIT WORK x: outra"_s}},
    CasoComandos{"nao_acompanhadas_mysql", true,
                 u"COMMIT RELEASE; XA START 'x'; SET autocommit = 0; SET @@session.completion_type = 1"_s,
                 {u"COMMIT RELEASE: outra"_s, u"XA START 'x': outra"_s, u"SET autocommit = 0: outra"_s,
                  u"SET @@session.completion_type = 1: outra"_s}},
    CasoComandos{"comandos_comuns", false,
                 u"ROLLBACK TO SAVEPOINT s; ROLLBACK TRANSACTION TO s; COMMIT PREPARED 'x'; SAVEPOINT s;"
                 " SET TRANSACTION ISOLATION LEVEL SERIALIZABLE; START x"_s,
                 {u"ROLLBACK TO SAVEPOINT s: nenhuma"_s, u"ROLLBACK TRANSACTION TO s: nenhuma"_s,
                  u"COMMIT PREPARED 'x': nenhuma"_s, u"SAVEPOINT s: nenhuma"_s,
                  u"SET TRANSACTION ISOLATION LEVEL SERIALIZABLE: nenhuma"_s, u"START x: nenhuma"_s}},
    CasoComandos{"ate_o_ponto_salvo_mysql", true, u"ROLLBACK WORK TO SAVEPOINT s"_s,
                 {u"ROLLBACK WORK TO SAVEPOINT s: nenhuma"_s}},
    CasoComandos{"comentarios", false, u"/* BEGIN; */ SELECT 1; -- COMMIT;\n-- ; \n ; COMMIT -- fim"_s,
                 {u"SELECT 1: nenhuma"_s, u"COMMIT: confirmacao"_s}},
    CasoComandos{"textos_e_nomes", false,
                 u"SELECT 'x;COMMIT', E'\\';BEGIN', \"a;\"\"ROLLBACK\"; COMMIT"_s,
                 {u"SELECT 'x;COMMIT', E'\\';BEGIN', \"a;\"\"ROLLBACK\": nenhuma"_s, u"COMMIT: confirmacao"_s}},
    CasoComandos{"textos_mysql", true, u"SELECT 'a\\';BEGIN', `b;c`, \"d\\\";e\"; ROLLBACK"_s,
                 {u"SELECT 'a\\';BEGIN', `b;c`, \"d\\\";e\": nenhuma"_s, u"ROLLBACK: desfazimento"_s}},
    CasoComandos{"cifrao", false, u"DO $f$ BEGIN COMMIT; END $f$; SELECT $$;$$"_s,
                 {u"DO $f$ BEGIN COMMIT; END $f$: nenhuma"_s, u"SELECT $$;$$: nenhuma"_s}},
    CasoComandos{"parenteses", false, u"SELECT (1; COMMIT)"_s, {u"SELECT (1; COMMIT): nenhuma"_s}},
    CasoComandos{"bloco_atomico", false,
                 u"CREATE FUNCTION f() RETURNS int LANGUAGE sql BEGIN ATOMIC SELECT CASE WHEN true THEN 1 END;"
                 " SELECT 2; END; COMMIT"_s,
                 {u"CREATE FUNCTION f() RETURNS int LANGUAGE sql BEGIN ATOMIC SELECT CASE WHEN true THEN 1 END;"
                  " SELECT 2; END: nenhuma"_s,
                  u"COMMIT: confirmacao"_s}},
    CasoComandos{"procedimento_mysql", true,
                 u"CREATE PROCEDURE p() lbl: BEGIN START TRANSACTION; IF 1 THEN COMMIT; END IF;"
                 " BEGIN ROLLBACK; END; CASE 1 WHEN 1 THEN SELECT 1; END CASE; END lbl; BEGIN"_s,
                 {u"CREATE PROCEDURE p() lbl: BEGIN START TRANSACTION; IF 1 THEN COMMIT; END IF;"
                  " BEGIN ROLLBACK; END; CASE 1 WHEN 1 THEN SELECT 1; END CASE; END lbl: nenhuma"_s,
                  u"BEGIN: inicio"_s}},
    // A comment before the statement's first word hides it from nothing.
    CasoComandos{"comentario_antes_do_procedimento_mysql", true,
                 u"/* c */ CREATE PROCEDURE p() BEGIN SELECT 1; COMMIT; END; # d\n-- e\nCREATE PROCEDURE q()"
                 " BEGIN ROLLBACK; END"_s,
                 {u"CREATE PROCEDURE p() BEGIN SELECT 1; COMMIT; END: nenhuma"_s,
                  u"CREATE PROCEDURE q() BEGIN ROLLBACK; END: nenhuma"_s}},
    CasoComandos{"bloco_sem_transacao_mysql", true, u"BEGIN NOT ATOMIC COMMIT; END; BEGIN"_s,
                 {u"BEGIN NOT ATOMIC COMMIT; END: nenhuma"_s, u"BEGIN: inicio"_s}},
    // A word taken for a block that never closes: every ";" splits.
    CasoComandos{"coluna_begin", false, u"SELECT begin FROM t; COMMIT"_s,
                 {u"SELECT begin FROM t: nenhuma"_s, u"COMMIT: confirmacao"_s}},
    CasoComandos{"coluna_begin_mysql", true, u"CREATE VIEW v AS SELECT begin FROM t; COMMIT"_s,
                 {u"CREATE VIEW v AS SELECT begin FROM t: nenhuma"_s, u"COMMIT: confirmacao"_s}},
    CasoComandos{"vazio", false, u" ;; /* */ ; "_s, {}}),
    [](const auto &info) { return std::string(info.param.nome); });

// What a whole text does to the transaction. MySQL runs an executable comment's text, or not,
// by the server's version and make: a text whose transaction control changes with it is not
// followed; one that does the same either way is.
struct CasoTexto
{
    const char *nome;
    bool mysql;
    QString sql;
    const char *controle;   // "nenhuma", "inicio"..., "misturada" or "em comentario"
};

class TransacaoDoTextoTest : public ::testing::TestWithParam<CasoTexto> {};

TEST_P(TransacaoDoTextoTest, ComentarioExecutavelConta)
{
    const CasoTexto &c = GetParam();
    // Same words in the same order as in the statement test above, and tied to the same enum; the
    // two tables have to change together.
    static const char *const tipos[] = {"nenhuma", "inicio", "inicio com modos", "confirmacao", "desfazimento",
                                        "outra"};
    const AnaliseSql::ControleDoTexto t = AnaliseSql(c.sql, c.mysql).TransacaoDoTexto();
    // The flags are asked in order of weight: a text that depends on an executable comment shows
    // as that even if it is also mixed, and the class is shown only when neither flag is set. Both
    // sides become std::string so that the characters are compared and not the pointers.
    EXPECT_EQ(std::string(t.emComentario ? "em comentario" : t.misturada ? "misturada" : tipos[int(t.transacao)]),
              std::string(c.controle));
    // Reads as "if emComentario, then Outra". The comparison above hides the class whenever that
    // flag is set, so it is checked here: a caller that looks only at transacao must not take such
    // a text for a plain start or end.
    EXPECT_TRUE(!t.emComentario || t.transacao == AnaliseSql::Transacao::Outra);
}

INSTANTIATE_TEST_SUITE_P(Casos, TransacaoDoTextoTest, ::testing::Values(
    CasoTexto{"inicio_versionado", true, u"/*!40000 START TRANSACTION */"_s, "em comentario"},
    CasoTexto{"inicio_sem_versao", true, u"/*!BEGIN*/"_s, "em comentario"},
    CasoTexto{"inicio_mariadb", true, u"/*M!100000 START TRANSACTION */"_s, "em comentario"},
    CasoTexto{"confirmacao_mariadb_sem_versao", true, u"/*M! COMMIT */"_s, "em comentario"},
    CasoTexto{"versao_colada", true, u"/*!50000ROLLBACK*/"_s, "em comentario"},
    CasoTexto{"autocommit", true, u"/*!40101 SET autocommit = 0 */"_s, "em comentario"},
    CasoTexto{"depois_de_uma_leitura", true, u"SELECT 1 /*!; ROLLBACK */"_s, "em comentario"},
    CasoTexto{"encadeia", true, u"COMMIT /*! AND CHAIN */"_s, "em comentario"},
    CasoTexto{"modos", true, u"START TRANSACTION /*!40100 READ ONLY */"_s, "em comentario"},
    CasoTexto{"comentario_nao_fechado", true, u"/*!40000 START TRANSACTION"_s, "em comentario"},
    // The same either way.
    CasoTexto{"ajuste", true, u"/*!40101 SET NAMES utf8mb4 */"_s, "nenhuma"},
    CasoTexto{"leitura", true, u"SELECT /*! STRAIGHT_JOIN */ a FROM t"_s, "nenhuma"},
    CasoTexto{"procedimento_de_copia", true, u"/*!50003 CREATE*/ PROCEDURE p() BEGIN COMMIT; END"_s, "nenhuma"},
    CasoTexto{"vazio_ao_lado", true, u"ROLLBACK /*!*/"_s, "desfazimento"},
    CasoTexto{"misturada_de_todo_modo", true, u"BEGIN; SELECT 1 /*! , 2 */"_s, "misturada"},
    CasoTexto{"dica", true, u"/*+ BEGIN */ SELECT 1"_s, "nenhuma"},
    CasoTexto{"em_texto", true, u"SELECT '/*!COMMIT*/'"_s, "nenhuma"},
    CasoTexto{"comentario_no_pg", false, u"/*! BEGIN */ SELECT 1"_s, "nenhuma"},
    CasoTexto{"inicio_simples", true, u"START TRANSACTION"_s, "inicio"}),
    [](const auto &info) { return std::string(info.param.nome); });
} // namespace
