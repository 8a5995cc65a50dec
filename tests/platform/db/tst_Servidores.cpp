/*
 * Checks the test databases themselves: that a plain one accepts tables and accented text in each
 * dialect, and that the one with the schema comes filled from a template. The last two tests work
 * as a pair, one deleting rows and the next looking for them.
 */
#include "BancoTeste.h"

#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace {
class ServidorDeTeste : public TesteComBanco {};

TEST_P(ServidorDeTeste, BancoDescartavelAceitaTabelas)
{
    Banco().Executa(u"CREATE TABLE t (id INTEGER PRIMARY KEY, nome VARCHAR(20))"_s);
    Banco().Executa(u"INSERT INTO t VALUES (1, 'São Paulo')"_s);
    QSqlQuery q(Banco().Conexao());
    ASSERT_TRUE(q.exec(u"SELECT nome FROM t WHERE id = 1"_s));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), u"São Paulo"_s);
}

INSTANTIATE_TEST_SUITE_P(Dialetos, ServidorDeTeste, DialetosDeTeste(), NomeDialeto);
} // namespace

namespace {
class BancoComEsquema : public TesteComEsquema {};

TEST_F(BancoComEsquema, CopiaOModeloComOEsquemaEAVersao)
{
    QSqlQuery q(Banco().Conexao());
    // to_regclass gives null for a missing table instead of an error, so the query still returns
    // its row.
    ASSERT_TRUE(q.exec(u"SELECT (SELECT max(numero) FROM atualizacaobancomdfe), (SELECT count(*) FROM cidade),"
                       " to_regclass('mdfe') IS NOT NULL"_s));
    ASSERT_TRUE(q.next());
    EXPECT_GT(q.value(0).toInt(), 0);
    EXPECT_EQ(q.value(1).toInt(), 5570);
    EXPECT_TRUE(q.value(2).toBool());
    // Each test's copy is its own: a change here never reaches the template.
    ASSERT_TRUE(q.exec(u"DELETE FROM cidade"_s));
}

// Proves something only when it runs after the test that empties cidade, which is the default
// order.
TEST_F(BancoComEsquema, OutraCopiaNaoVeAMudancaDaPrimeira)
{
    QSqlQuery q(Banco().Conexao());
    ASSERT_TRUE(q.exec(u"SELECT count(*) FROM cidade"_s));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 5570);
}
} // namespace
