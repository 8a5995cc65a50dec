/*
 * Checks how ExecutaScriptSql splits a text into commands, runs them in order and reports
 * failures, on PostgreSQL. Each test starts from an empty script_t table, runs a script on the
 * test database's own connection and compares the rows left behind with the count or error
 * returned.
 */
#include "db/ScriptSql.h"

#include "BancoTeste.h"
#include "TestSupport.h"

#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace {
class ExecutaScriptSqlTest : public TesteComPostgres
{
protected:
    // Ids are serial, so ordering by id gives the rows in the order they were inserted.
    QStringList Valores()
    {
        QStringList v;
        QSqlQuery q(Banco().Conexao());
        EXPECT_TRUE(q.exec(u"SELECT v FROM script_t ORDER BY id"_s));
        while (q.next())
            v << q.value(0).toString();
        return v;
    }
    void SetUp() override
    {
        TesteComPostgres::SetUp();
        if (!IsSkipped() && !HasFatalFailure())
            Banco().Executa(u"DROP TABLE IF EXISTS script_t; CREATE TABLE script_t (id serial primary key, v text)"_s);
    }
};

// Quotes, dollar bodies and ":name" texts reach the server as written.
TEST_F(ExecutaScriptSqlTest, ExecutaNaOrdemComTextosIntactos)
{
    const int n = ExecutaScriptSql(Banco().Conexao(), uR"(
        insert into script_t (v) values ('a;b'), ('it''s');
        do $$ begin insert into script_t (v) values (':p; $x'); end $$;
        insert into script_t (v) values ('fim'))"_s);
    // Counts commands, not rows: the first insert adds two rows, so three commands leave four.
    EXPECT_EQ(n, 3);
    EXPECT_EQ(Valores(), (QStringList{u"a;b"_s, u"it's"_s, u":p; $x"_s, u"fim"_s}));
}

TEST_F(ExecutaScriptSqlTest, FalhaParaNoComandoETrazLinhaEMensagem)
{
    const QString script = u"insert into script_t (v) values ('1');\n\ninsert into tabela_que_nao_existe values (1);\ninsert into script_t (v) values ('2');"_s;
    const QString msg = mensagemDe<EScriptSql>([&] { ExecutaScriptSql(Banco().Conexao(), script); });
    EXPECT_TRUE(msg.contains(u"linha 3"_s)) << msg.toStdString();
    EXPECT_TRUE(msg.contains(u"tabela_que_nao_existe"_s)) << msg.toStdString();
    // The row from before the failure stays, and the command after it never ran.
    EXPECT_EQ(Valores(), QStringList{u"1"_s});
}

TEST_F(ExecutaScriptSqlTest, TratadorPodeContinuarDepoisDaFalha)
{
    QList<int> linhas;
    const int n = ExecutaScriptSql(Banco().Conexao(),
                                   u"alter table script_t add column id int;\ninsert into script_t (v) values ('depois')"_s,
                                   [&](const EScriptSql &e) { linhas << e.Comando().linha; return true; });
    // Returning true from the handler continues the script. The first command fails because id
    // already exists, so only the insert is counted.
    EXPECT_EQ(n, 1);
    EXPECT_EQ(linhas, QList<int>{1});
    EXPECT_EQ(Valores(), QStringList{u"depois"_s});
}
} // namespace
