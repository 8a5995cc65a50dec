/*
 * Exercises the textual editing of SQL statements: putting a condition in, taking the WHERE out
 * and setting the ORDER BY, with the result compared as exact text. The first part is a table
 * whose rows name an operation, and one test body sends each row to the matching ClausulasSql
 * function. The second part feeds sort texts that must be accepted or refused, and checks a
 * refusal by its full message. The tests run no SQL against a database, so line breaks and spaces
 * in the expected texts are part of what is tested.
 */
#include "db/ClausulasSql.h"

#include "TestSupport.h"

using namespace Qt::StringLiterals;

namespace {
enum class Operacao { AdicionaWhere, RemoveWhere, OrderBy };

struct CasoClausula
{
    // Becomes the suffix of the test's name, so it must be unique in the table and made of
    // letters, digits and underscores.
    const char *nome;
    Operacao operacao;
    QString sql;
    // The condition for AdicionaWhere or the sort text for DefineOrderBy. The RemoveWhere branch
    // does not read it, and its rows pass a null QString.
    QString argumento;
    QString esperado;
};

class ClausulasSqlTest : public ::testing::TestWithParam<CasoClausula> {};

TEST_P(ClausulasSqlTest, Edita)
{
    const CasoClausula &c = GetParam();
    QString resultado;
    // A new Operacao needs its own branch here. Without one resultado stays null, and a null
    // QString compares equal to an empty one, so a row expecting empty text would pass untested.
    switch (c.operacao) {
    case Operacao::AdicionaWhere: resultado = ClausulasSql::AdicionaWhere(c.sql, c.argumento, false); break;
    case Operacao::RemoveWhere: resultado = ClausulasSql::RemoveWhere(c.sql, false); break;
    case Operacao::OrderBy: resultado = ClausulasSql::DefineOrderBy(c.sql, c.argumento, false); break;
    }
    EXPECT_EQ(resultado, c.esperado);
}

// An existing condition is wrapped before the new one joins it: AND binds tighter than OR, so a =
// 1 or b = 2 AND c = 3 would mean a = 1 or (b = 2 AND c = 3). A WHERE inside a subquery, a quoted
// text or an earlier part of a union does not count. A sort expression equal to a select-list
// item, spacing apart, becomes its position: coalesce(c.a, c.b) is the second item and gives ORDER
// BY 2. After c.* the position is unknown, so the alias maiusculo is written instead.
INSTANTIATE_TEST_SUITE_P(Casos, ClausulasSqlTest, ::testing::Values(
    CasoClausula{"where_no_fim", Operacao::AdicionaWhere, u"select * from t\n"_s, u"a = 1"_s,
                 u"select * from t\nWHERE a = 1\n"_s},
    CasoClausula{"where_antes_do_group", Operacao::AdicionaWhere, u"select a from t group by a order by a"_s,
                 u"a > 1"_s, u"select a from t WHERE a > 1\ngroup by a order by a"_s},
    CasoClausula{"where_existente_junta_com_and", Operacao::AdicionaWhere,
                 u"select * from t where a = 1 or b = 2 order by a"_s, u"c = 3"_s,
                 u"select * from t WHERE (a = 1 or b = 2) AND (c = 3)\norder by a"_s},
    CasoClausula{"where_de_subconsulta_nao_conta", Operacao::AdicionaWhere,
                 u"select * from (select * from u where x = 1) s"_s, u"y = 2"_s,
                 u"select * from (select * from u where x = 1) s\nWHERE y = 2"_s},
    CasoClausula{"where_em_texto_nao_conta", Operacao::AdicionaWhere, u"select 'where' as w, t.where_x from t;"_s,
                 u"z = 1"_s, u"select 'where' as w, t.where_x from t\nWHERE z = 1;"_s},
    CasoClausula{"where_na_ultima_parte_da_uniao", Operacao::AdicionaWhere,
                 u"select a from t where a = 1 union select a from u"_s, u"a = 2"_s,
                 u"select a from t where a = 1 union select a from u\nWHERE a = 2"_s},
    CasoClausula{"remove_where", Operacao::RemoveWhere, u"select * from t where a = 1 order by a"_s, QString(),
                 u"select * from t order by a"_s},
    CasoClausula{"remove_where_ate_o_fim", Operacao::RemoveWhere, u"select * from t where (a = 1)\n"_s, QString(),
                 u"select * from t \n"_s},
    CasoClausula{"remove_sem_where", Operacao::RemoveWhere, u"select * from t"_s, QString(), u"select * from t"_s},
    CasoClausula{"order_novo_antes_do_limit", Operacao::OrderBy, u"select * from t where a = 1 limit 5"_s,
                 u"b desc"_s, u"select * from t where a = 1 ORDER BY b desc\nlimit 5"_s},
    CasoClausula{"order_substituido", Operacao::OrderBy, u"select * from t order by a, b"_s, u"c"_s,
                 u"select * from t ORDER BY c\n"_s},
    CasoClausula{"order_vazio_remove", Operacao::OrderBy, u"select * from t order by a limit 1"_s, u"  "_s,
                 u"select * from t limit 1"_s},
    CasoClausula{"order_no_fim", Operacao::OrderBy, u"select * from t"_s, u"a"_s, u"select * from t\nORDER BY a"_s},
    CasoClausula{"order_expressao_da_lista_pela_posicao", Operacao::OrderBy,
                 u"select upper(c.nome) as cidade, c.cod from c"_s, u"upper(c.nome)  DESC"_s,
                 u"select upper(c.nome) as cidade, c.cod from c\nORDER BY 1 DESC"_s},
    CasoClausula{"order_expressao_com_virgula_e_nome", Operacao::OrderBy,
                 u"select c.cod, coalesce(c.a,\n c.b) from c"_s, u"coalesce(c.a, c.b), c.cod"_s,
                 u"select c.cod, coalesce(c.a,\n c.b) from c\nORDER BY 2, c.cod"_s},
    CasoClausula{"order_expressao_depois_de_todas_pelo_apelido", Operacao::OrderBy,
                 u"select c.*, upper(c.nome) maiusculo from c"_s, u"upper(c.nome) asc"_s,
                 u"select c.*, upper(c.nome) maiusculo from c\nORDER BY maiusculo asc"_s},
    CasoClausula{"order_posicao_da_lista", Operacao::OrderBy, u"select a, b from t"_s, u"2 desc"_s,
                 u"select a, b from t\nORDER BY 2 desc"_s},
    CasoClausula{"order_numero_e_posicao_nao_o_literal", Operacao::OrderBy, u"select a, 1 from t"_s, u"1"_s,
                 u"select a, 1 from t\nORDER BY 1"_s}),
    [](const auto &info) { return std::string(info.param.nome); });
} // namespace

namespace {
// Only column names, qualified or not, each with an optional direction, and the statement's
// own select-list items reach ORDER BY.
TEST(ClausulasSqlOrdem, SoNomesDeColunaOuItensDaListaComDirecao)
{
    // ConfereOrdem gets no statement, so there is no select list to look in and these must pass as
    // plain names. The empty text passes too, in line with the table's row where a blank sort
    // removes the clause.
    for (const QString &aceita : {u"nome"_s, u"p.descricao desc"_s, u"c.nome ASC, c.codigo DESC"_s,
                                  u"  esquema.tabela.coluna  "_s, u"ação_1"_s, u""_s}) {
        EXPECT_NO_THROW(ClausulasSql::ConfereOrdem(aceita)) << aceita.toStdString();
    }
    // The answer depends on the select list, so each statement carries its own refusals. With
    // upper(v) as m, v the positions are 1 and 2, so 3 and 0 fail; select * gives no countable
    // position, so even 1 fails. After a star, upper(v) has neither a known position nor an alias
    // to replace it.
    const std::pair<QString, QStringList> recusas[] = {
        {u"select * from canario"_s,
         {u"nome; DELETE FROM canario"_s, u"nome desc; DELETE FROM canario --"_s, u"(select 1)"_s, u"1"_s,
          u"nome desc asc"_s, u"a,,b"_s, u"a,"_s, u"count(*)"_s, u"nome -- x"_s, u"\"nome\""_s,
          u"nome collate \"C\""_s}},
        // Not an item of the list, or not one alone.
        {u"select upper(v) as m, v from canario"_s,
         {u"lower(v)"_s, u"3"_s, u"0"_s, u"(upper(v))"_s, u"upper(v); DELETE FROM canario"_s, u"upper(v) desc asc"_s,
          u"upper(v) -- x"_s, u"upper(v),"_s}},
        {u"select *, upper(v) from canario"_s, {u"upper(v)"_s}},
    };
    for (const auto &[sql, textos] : recusas) {
        const QString &consulta = sql; // a lambda of clang 14 takes no structured binding
        for (const QString &recusa : textos) {
            const QString mensagem =
                mensagemDe<Exception>([&] { ClausulasSql::DefineOrderBy(consulta, recusa, false); });
            // The message quotes the whole sort text as typed, even when one item is at fault:
            // a,,b appears complete, not just its empty middle item.
            EXPECT_EQ(mensagem,
                      u"Ordenação inválida: \"%1\". Informe nomes de coluna, cada um com ASC ou DESC "
                      "opcional, separados por vírgula."_s.arg(recusa))
                << sql.toStdString();
        }
    }
}
} // namespace
