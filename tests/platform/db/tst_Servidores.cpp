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
