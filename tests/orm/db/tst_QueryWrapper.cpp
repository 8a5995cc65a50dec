/*
 * Checks the TqxQuery wrapper on a real server, except for the provider test, which never
 * connects. Asked for its own connection, the wrapper works on a copy for MySQL and on the given
 * connection for PostgreSQL; the copy ends with the wrapper, while a given connection stays open.
 * The wrapper edits its statement text, runs it, and holds row edits until ApplyUpdates writes
 * them. Stored rows are read back past the wrapper in the edit test, so a value still held there
 * is not taken for a saved one.
 */
#include "ConexaoTeste.h"
#include "TestSupport.h"

#include "db/DataSet.h"
#include "db/DataSetField.h"
#include "db/Query.h"
#include "qxPoolQuery.h"
#include "qxQuery.h"

#include <QSqlQuery>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {
// The provider name is compared whole and without regard to case: MYSQL matches, MySQLX does not.
TEST(TqxQueryProvedor, SoONomeInteiroEscolheMySql)
{
    struct Caso { QString provedor; bool mysql; };
    for (const Caso &c : {Caso{u"mysql"_s, true}, Caso{u"MYSQL"_s, true}, Caso{u"MySQLX"_s, false},
                          Caso{u"postgreSQL"_s, false}}) {
        Connection conexao;
        conexao.SetProviderName(c.provedor);
        // Without CriaConMy nothing connects, so an unconnected connection will do.
        TqxQuery q(&conexao, false);
        EXPECT_EQ(q.IsMySQL(), c.mysql) << c.provedor.toStdString();
        // ConexaoEfemera follows the provider, not the copy: it is true for MySQL even here, where
        // false was passed and Conn is the given connection.
        EXPECT_EQ(q.ConexaoEfemera(), c.mysql) << c.provedor.toStdString();
        EXPECT_EQ(q.Conn(), &conexao);
        EXPECT_TRUE(q.SQL().isEmpty());
    }
}

class TqxQueryTest : public TesteComBanco
{
protected:
    void SetUp() override
    {
        TesteComBanco::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_conexao = ConexaoDeTeste(Banco());
        Banco().Executa(u"DROP TABLE IF EXISTS wrap"_s);
        Banco().Executa(u"CREATE TABLE wrap (id INTEGER PRIMARY KEY, nome VARCHAR(20))"_s);
        Banco().Executa(u"INSERT INTO wrap VALUES (1, 'um'), (2, 'dois'), (3, 'tres')"_s);
    }

    void TearDown() override
    {
        // Null when SetUp stopped early; otherwise the pool has to let go before the fixture
        // destroys the connection.
        if (m_conexao)
            TqxPoolQuery::LiberarConexao(m_conexao.get());
    }

    bool MySql() const { return GetParam() == Dialeto::MySQL; }

    // The server's own id for the session on c, so two connections can be told apart by what the
    // server sees.
    qint64 Sessao(Connection *c)
    {
        Query q(c);
        q.SetSQL(MySql() ? u"SELECT CONNECTION_ID() AS s"_s : u"SELECT pg_backend_pid() AS s"_s);
        q.Open();
        return q.FieldByName(u"s"_s).AsLargeInt();
    }

    std::unique_ptr<Connection> m_conexao;
};

TEST_P(TqxQueryTest, CopiaDaConexaoSoNoMySqlEVaiComOWrapper)
{
    auto wrapper = TqxQuery::New(m_conexao.get(), true);
    EXPECT_EQ(wrapper->IsMySQL(), MySql());
    EXPECT_EQ(wrapper->ConexaoEfemera(), MySql());
    if (!MySql()) {
        EXPECT_EQ(wrapper->Conn(), m_conexao.get());
        return;
    }
    Connection *copia = wrapper->Conn();
    ASSERT_NE(copia, m_conexao.get());
    EXPECT_TRUE(copia->Connected());
    const qint64 sessaoDaCopia = Sessao(copia);
    EXPECT_NE(sessaoDaCopia, Sessao(m_conexao.get()));

    // A pooled query of the copy is still borrowed when the wrapper goes.
    Query *emprestada = TqxPoolQuery::Adquirir(copia, u"SELECT 1 AS n"_s);
    EXPECT_EQ(TqxPoolQuery::QuantidadeDaConexao(copia), 1);
    // Destroying the wrapper must clear the copy's pool entry even though its query is on loan;
    // the holder then gives that query back after its connection is gone.
    wrapper.reset();
    EXPECT_EQ(TqxPoolQuery::QuantidadeDaConexao(copia), 0);
    TqxPoolQuery::Devolver(emprestada);

    // The copy's session is gone from the server. The server ends it a moment after the
    // client hangs up, so give it a few seconds.
    Query q(m_conexao.get());
    q.SetSQL(u"SELECT COUNT(*) AS qtd FROM information_schema.PROCESSLIST WHERE ID = :id"_s);
    int restantes = 1;
    // Up to 100 tries with 50 ms before each but the first, so it gives up after about 5 seconds
    // (99 * 50 ms = 4.95 s).
    for (int tentativa = 0; tentativa < 100 && restantes != 0; ++tentativa) {
        if (tentativa > 0)
            QThread::msleep(50);
        q.Close();
        q.ParamByName(u"id"_s).SetAsLargeInt(sessaoDaCopia);
        q.Open();
        restantes = q.FieldByName(u"qtd"_s).AsInteger();
    }
    EXPECT_EQ(restantes, 0);
}

TEST_P(TqxQueryTest, SemCopiaUsaEPreservaAConexaoDada)
{
    {
        TqxQuery wrapper(m_conexao.get(), false);
        EXPECT_EQ(wrapper.Conn(), m_conexao.get());
        wrapper.Open(u"SELECT COUNT(*) AS qtd FROM wrap"_s);
        // Asked for as QTD though the statement says qtd: the field lookup ignores case.
        EXPECT_EQ(wrapper.FieldByName(u"QTD"_s)->AsInteger(), 3);
    }
    EXPECT_TRUE(m_conexao->Connected());
    EXPECT_NE(Sessao(m_conexao.get()), 0);
}

TEST_P(TqxQueryTest, OpenExecEClausulas)
{
    TqxQuery wrapper(m_conexao.get(), false);
    wrapper.DataSet().SetSQL(u"SELECT id, nome FROM wrap WHERE id > 0\nORDER BY id"_s);

    // Blanks run the statement in place.
    wrapper.Open(u" \t\n"_s);
    EXPECT_EQ(wrapper.DataSet().RecordCount(), 3);
    // An unknown field gives null instead of an exception, so callers have to check before using
    // the result.
    EXPECT_EQ(wrapper.FieldByName(u"inexistente"_s), nullptr);

    // The new condition joins id > 0 and the new order replaces the old: rows 3 and 1 remain, 3
    // first.
    wrapper.AddWhere(u"nome <> 'dois'"_s).OrderBy(u"id DESC"_s).Open();
    ASSERT_EQ(wrapper.DataSet().RecordCount(), 2);
    EXPECT_EQ(wrapper.FieldByName(u"nome"_s)->AsString(), u"tres"_s);

    wrapper.DeleteWhere().Open();
    EXPECT_EQ(wrapper.DataSet().RecordCount(), 3);
    // DeleteWhere leaves the ORDER BY alone: with id DESC still in force the first row is 3.
    EXPECT_EQ(wrapper.FieldByName(u"id"_s)->AsInteger(), 3);

    wrapper.ExecSQL(u"UPDATE wrap SET nome = 'quatro' WHERE id = 1"_s);
    EXPECT_EQ(wrapper.DataSet().RowsAffected(), 1);
    wrapper.Open(u"SELECT nome FROM wrap WHERE id = 1"_s);
    EXPECT_EQ(wrapper.SQL(), QStringList{u"SELECT nome FROM wrap WHERE id = 1"_s});
    EXPECT_EQ(wrapper.FieldByName(u"nome"_s)->AsString(), u"quatro"_s);
    wrapper.Close();
    EXPECT_FALSE(wrapper.DataSet().Active());
}

TEST_P(TqxQueryTest, UltimoIdDoInsert)
{
    Banco().Executa(u"DROP TABLE IF EXISTS wrap_auto"_s);
    Banco().Executa(MySql() ? u"CREATE TABLE wrap_auto (id INTEGER AUTO_INCREMENT PRIMARY KEY, n INTEGER)"_s
                            : u"CREATE TABLE wrap_auto (id SERIAL PRIMARY KEY, n INTEGER)"_s);
    auto wrapper = TqxQuery::New(m_conexao.get(), true);
    wrapper->ExecSQL(u"INSERT INTO wrap_auto (n) VALUES (10)"_s);
    wrapper->ExecSQL(u"INSERT INTO wrap_auto (n) VALUES (20)"_s);
    // Ids count up from 1, so the second insert gives 2; on PostgreSQL UltimoId stays 0 although
    // the row got an id.
    EXPECT_EQ(wrapper->UltimoId(), MySql() ? 2 : 0);
}

// Edits wait in the query until ApplyUpdates; a row appended to an empty result takes the
// table's server defaults.
TEST_P(TqxQueryTest, InsertOrEditGuardaAteApplyUpdates)
{
    Banco().Executa(u"DROP TABLE IF EXISTS wrap_edicao"_s);
    Banco().Executa(u"CREATE TABLE wrap_edicao (id INTEGER PRIMARY KEY, nome VARCHAR(20), "
                    u"situacao VARCHAR(10) DEFAULT 'ativo')"_s);
    Banco().Executa(u"INSERT INTO wrap_edicao (id, nome, situacao) VALUES (1, 'um', 'baixado'), (2, 'dois', 'baixado')"_s);
    // Reads through Banco()'s connection, past the wrapper, so it sees what is stored, not what is
    // held. Gives nome/situacao, or an empty string when there is no row.
    const auto noBanco = [this](int id) {
        QSqlQuery q(Banco().Conexao());
        EXPECT_TRUE(q.exec(u"SELECT nome, situacao FROM wrap_edicao WHERE id = %1"_s.arg(id)));
        return q.next() ? q.value(0).toString() + u'/' + q.value(1).toString() : QString();
    };
    const struct
    {
        const char *nome;
        int id;
        TDataSetState estado;
        QString antes, depois;
    } casos[] = {
        {"edita_a_linha_lida", 2, TDataSetState::Edit, u"dois/baixado"_s, u"novo/baixado"_s},
        {"inclui_quando_nao_ha_linha", 7, TDataSetState::Insert, QString(), u"novo/ativo"_s},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        auto wrapper = TqxQuery::New(m_conexao.get(), true);
        wrapper->Open(u"SELECT id, nome, situacao FROM wrap_edicao WHERE id = %1"_s.arg(caso.id));
        wrapper->InsertOrEdit();
        TField *nome = wrapper->FieldByName(u"nome"_s);
        ASSERT_NE(nome, nullptr);
        EXPECT_EQ(nome->GetDataSet().State(), caso.estado);
        if (caso.estado == TDataSetState::Insert) {
            // The column's default is already in the row before anything is written; id has no
            // default and must be set by hand.
            EXPECT_EQ(wrapper->FieldByName(u"situacao"_s)->AsString(), u"ativo"_s);
            wrapper->FieldByName(u"id"_s)->SetAsInteger(caso.id);
        }
        nome->SetAsString(u"novo"_s);
        EXPECT_EQ(noBanco(caso.id), caso.antes);
        wrapper->ApplyUpdates();
        EXPECT_FALSE(wrapper->DataSet().UpdatesPending());
        EXPECT_EQ(noBanco(caso.id), caso.depois);
    }
    EXPECT_EQ(noBanco(1), u"um/baixado"_s);

    // A failing write propagates and keeps the edit held.
    TqxQuery wrapper(m_conexao.get(), false);
    wrapper.Open(u"SELECT id, nome FROM wrap_edicao WHERE id = 99"_s);
    wrapper.InsertOrEdit();
    // The query for 99 found nothing, so this is an insert, and key 1 is taken: the primary key
    // makes ApplyUpdates fail.
    wrapper.FieldByName(u"id"_s)->SetAsInteger(1);
    wrapper.FieldByName(u"nome"_s)->SetAsString(u"repetido"_s);
    EXPECT_THROW(wrapper.ApplyUpdates(), std::exception);
    EXPECT_TRUE(wrapper.DataSet().UpdatesPending());
    EXPECT_EQ(noBanco(1), u"um/baixado"_s);
}

INSTANTIATE_TEST_SUITE_P(Dialetos, TqxQueryTest, DialetosDeTeste(), NomeDialeto);
} // namespace
