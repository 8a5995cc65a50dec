/*
 * Feeds SQL scripts to DivideScriptSql and compares the commands it returns. A table of cases goes
 * through one parameterised test, which reduces the result to its texts with Textos; the start
 * lines have a test of their own. The cases fix where a semicolon ends a command and where it is
 * just part of a text, a quoted name, a comment or a function body.
 */
#include "db/ScriptSql.h"

#include "TestSupport.h"

using namespace Qt::StringLiterals;

namespace {
// The name becomes part of the test's name, so it must be unique in the table and hold just
// letters, digits and underscores.
struct CasoDivisao { const char *nome; QString script; QStringList esperados; };
class DivideScriptSqlTest : public ::testing::TestWithParam<CasoDivisao> {};

QStringList Textos(const QList<ComandoSql> &comandos)
{
    QStringList textos;
    for (const auto &c : comandos)
        textos << c.texto;
    return textos;
}

TEST_P(DivideScriptSqlTest, Divide)
{
    EXPECT_EQ(Textos(DivideScriptSql(GetParam().script)), GetParam().esperados);
}

// Backslash escapes a quote only in E'...' texts: 'c:\' is already closed, E'a\';b' runs on. A $a$
// body closes at the next $a$, not at $b$, and a "$" inside a name opens nothing. Comments between
// commands vanish, a block comment leaving one space: "select", its space, that space and the one
// before "1" give three. Inside a $$ body comments stay. An unclosed text takes the rest of the
// script as one command, without an error.
INSTANTIATE_TEST_SUITE_P(Casos, DivideScriptSqlTest, ::testing::Values(
    CasoDivisao{"simples", u"select 1; select 2;"_s, {u"select 1"_s, u"select 2"_s}},
    CasoDivisao{"sem_ponto_e_virgula_final", u"select 1;\nselect 2\n"_s, {u"select 1"_s, u"select 2"_s}},
    CasoDivisao{"vazios_e_brancos", u" ;\n;\r\n\t; select 1;;  "_s, {u"select 1"_s}},
    CasoDivisao{"varias_linhas", u"create table t (\n  a int,\n  b int\n);"_s, {u"create table t (\n  a int,\n  b int\n)"_s}},
    CasoDivisao{"ponto_e_virgula_em_texto", u"insert into t values ('a;b'); select 1;"_s,
                {u"insert into t values ('a;b')"_s, u"select 1"_s}},
    CasoDivisao{"aspas_dobradas", u"select 'it''s; ok'; select 2"_s, {u"select 'it''s; ok'"_s, u"select 2"_s}},
    CasoDivisao{"texto_vazio_e_aspas_seguidas", u"select '', ''''; select 3"_s, {u"select '', ''''"_s, u"select 3"_s}},
    CasoDivisao{"texto_com_escape", u"select E'a\\';b'; select 4"_s, {u"select E'a\\';b'"_s, u"select 4"_s}},
    CasoDivisao{"barra_em_texto_comum", u"select 'c:\\'; select 5"_s, {u"select 'c:\\'"_s, u"select 5"_s}},
    CasoDivisao{"identificador_entre_aspas", u"select 1 as \"a;\"\"b\"; select 6"_s,
                {u"select 1 as \"a;\"\"b\""_s, u"select 6"_s}},
    CasoDivisao{"cifrao_duplo", u"do $$ begin perform 1; perform 2; end $$; select 7"_s,
                {u"do $$ begin perform 1; perform 2; end $$"_s, u"select 7"_s}},
    CasoDivisao{"cifrao_com_rotulo",
                u"create function f() returns trigger as $BODY$\nbegin\n  new.x := 'a;$$'; return new;\nend;\n$BODY$ language plpgsql;\nselect 8;"_s,
                {u"create function f() returns trigger as $BODY$\nbegin\n  new.x := 'a;$$'; return new;\nend;\n$BODY$ language plpgsql"_s,
                 u"select 8"_s}},
    CasoDivisao{"rotulo_diferente_nao_fecha", u"do $a$ x; $b$ y; $b$ z; $a$; select 9"_s,
                {u"do $a$ x; $b$ y; $b$ z; $a$"_s, u"select 9"_s}},
    CasoDivisao{"cifrao_em_nome_nao_abre", u"select a$b$c from t; select 10"_s, {u"select a$b$c from t"_s, u"select 10"_s}},
    CasoDivisao{"comentario_de_linha", u"-- cabeçalho; sem efeito\nselect 1; -- fim; aqui\nselect 2 -- x;\n;"_s,
                {u"select 1"_s, u"select 2"_s}},
    CasoDivisao{"traco_em_texto_nao_comenta", u"select '--;'; select 11"_s, {u"select '--;'"_s, u"select 11"_s}},
    CasoDivisao{"comentario_de_bloco_aninhado", u"select /* a; /* b; */ c; */ 1; select 12"_s,
                {u"select   1"_s, u"select 12"_s}},
    CasoDivisao{"so_comentarios", u"-- nada\n/* nada; */\n"_s, {}},
    CasoDivisao{"comentario_em_corpo_fica", u"do $$ -- a; b\nbegin end $$;"_s, {u"do $$ -- a; b\nbegin end $$"_s}},
    CasoDivisao{"texto_sem_fim", u"select 'aberto; select 2"_s, {u"select 'aberto; select 2"_s}},
    CasoDivisao{"corpo_atomico",
                u"create function f() returns int language sql\nbegin atomic\n  select case when true then 1 end;\nend;\nselect 13"_s,
                {u"create function f() returns int language sql\nbegin atomic\n  select case when true then 1 end;\nend"_s,
                 u"select 13"_s}}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(DivideScriptSql, LinhaDeInicioDeCadaComando)
{
    const auto comandos = DivideScriptSql(u"-- topo\n\nselect 1;\nselect\n  2; /* a\nb */ select 3"_s);
    ASSERT_EQ(comandos.size(), 3);
    EXPECT_EQ(comandos[0].linha, 3);
    EXPECT_EQ(comandos[1].linha, 4);
    EXPECT_EQ(comandos[2].linha, 6);
}
} // namespace
