/*
 * Exercises the query pool against a real database: Adquirir lends a query for a connection,
 * thread and statement, Devolver resets it and keeps it for the next loan, and LiberarConexao
 * drops what a connection has. The fixture swaps in a factory that makes counting queries, so a
 * test can tell a freed query from an idle one. Adding an entry is what trims the pool, of entries
 * whose thread has ended and of the least used ones above the limit. A query on loan stays alive
 * until it is returned.
 */
#include "ConexaoTeste.h"
#include "TestSupport.h"

#include "db/Query.h"
#include "qxPoolQuery.h"

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;

namespace {
// Counts the queries freed; can be told to fail when its pending changes are cancelled.
class QueryContada : public Query
{
public:
    using Query::Query;
    ~QueryContada() override { ++liberadas; }
    // One flag drives both overrides: once it is set, the query claims pending changes, so a reset
    // that cancels them runs into the exception.
    bool UpdatesPending() const override { return falhaAoCancelar; }
    void CancelUpdates() override { throw Exception(u"falha ao cancelar"_s); }

    // Atomic because queries are used, and may be freed, on different threads.
    static inline std::atomic<int> liberadas{0};
    static inline bool falhaAoCancelar = false;
};

class PoolQueryTest : public TesteComBanco
{
protected:
    void SetUp() override
    {
        TesteComBanco::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that call, so it has to be
        // tested here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_conexao = ConexaoDeTeste(Banco());
        m_fabricaAnterior = DefineFabricaDeQuery([](Connection *c) { return std::make_unique<QueryContada>(c); });
        // Statics outlive a test, so both start afresh.
        QueryContada::liberadas = 0;
        QueryContada::falhaAoCancelar = false;
    }

    void TearDown() override
    {
        // The entries have to go while the connection still exists; the fixture destroys it after
        // TearDown.
        if (m_conexao)
            TqxPoolQuery::LiberarConexao(m_conexao.get());
        DefineFabricaDeQuery(m_fabricaAnterior);
    }

    // The number makes the text, and with it the pool entry, distinct; p is there to show that
    // values do not survive a return.
    static QString Sql(int n) { return u"SELECT %1 AS n, :p AS p"_s.arg(n); }

    std::unique_ptr<Connection> m_conexao;
    FabricaDeQuery m_fabricaAnterior;
};

TEST_P(PoolQueryTest, ReusaAQueryDaMesmaChaveDepoisDeDevolvida)
{
    Query *a = TqxPoolQuery::Adquirir(m_conexao.get(), Sql(1));
    Query *b = TqxPoolQuery::Adquirir(m_conexao.get(), Sql(1));
    EXPECT_NE(a, b);
    EXPECT_FALSE(a->Active());
    EXPECT_EQ(a->SQLText(), Sql(1) + u"\n"_s);
    EXPECT_TRUE(a->AutoPrepare());

    a->ParamByName(u"p"_s).SetAsInteger(10);
    a->Open();
    EXPECT_EQ(a->FieldByName(u"p"_s).AsInteger(), 10);
    // b goes back before a, yet a is lent next: the order of the list counts, not the order of
    // return.
    TqxPoolQuery::Devolver(b);
    TqxPoolQuery::Devolver(a);
    EXPECT_FALSE(a->Active());
    EXPECT_TRUE(a->ParamByName(u"p"_s).IsNull());

    // Both idle: the first in the list comes back, still usable with new values.
    Query *c = TqxPoolQuery::Adquirir(m_conexao.get(), Sql(1));
    EXPECT_EQ(c, a);
    c->ParamByName(u"p"_s).SetAsInteger(20);
    c->Open();
    EXPECT_EQ(c->FieldByName(u"p"_s).AsInteger(), 20);
    TqxPoolQuery::Devolver(c);
    EXPECT_EQ(TqxPoolQuery::QuantidadeDaConexao(m_conexao.get()), 2);
    EXPECT_EQ(QueryContada::liberadas, 0);

    if (GetParam() == Dialeto::PostgreSQL) {
        // Prepared once on the server, and kept between uses.
        Query prep(m_conexao.get());
        // The view shows only the statements of the current session, so the count must run on the
        // pooled queries' connection.
        prep.SetSQL(u"SELECT COUNT(*) AS qtd FROM pg_prepared_statements WHERE statement LIKE '%SELECT 1 AS n%'"_s);
        prep.Open();
        EXPECT_EQ(prep.FieldByName(u"qtd"_s).AsInteger(), 1);
    }
}

TEST_P(PoolQueryTest, CadaThreadRecebeSuasProprias)
{
    Query *principal = TqxPoolQuery::Adquirir(m_conexao.get(), Sql(2));
    TqxPoolQuery::Devolver(principal);
    Query *daThread = nullptr;
    int valor = 0;
    std::thread([&] {
        daThread = TqxPoolQuery::Adquirir(m_conexao.get(), Sql(2));
        daThread->ParamByName(u"p"_s).SetAsInteger(7);
        daThread->Open();
        valor = daThread->FieldByName(u"p"_s).AsInteger();
        TqxPoolQuery::Devolver(daThread);
    }).join();
    EXPECT_NE(daThread, principal);
    EXPECT_EQ(valor, 7);

    // After the worker ended its entry stays until the next entry is added, then goes.
    EXPECT_EQ(TqxPoolQuery::QuantidadeDaConexao(m_conexao.get()), 2);
    Query *outra = TqxPoolQuery::Adquirir(m_conexao.get(), Sql(3));
    TqxPoolQuery::Devolver(outra);
    // Adding statement 3 dropped the dead worker's entry, leaving this thread's entries for 2 and
    // 3: 2 + 1 - 1 = 2.
    EXPECT_EQ(TqxPoolQuery::QuantidadeDaConexao(m_conexao.get()), 2);
    EXPECT_TRUE(TqxPoolQuery::ExisteEntrada(m_conexao.get(), Sql(2)));
    EXPECT_TRUE(TqxPoolQuery::ExisteEntrada(m_conexao.get(), Sql(3)));
    EXPECT_EQ(QueryContada::liberadas, 1);
}

TEST_P(PoolQueryTest, EntradasDeThreadViva)
{
    // A worker that is still running keeps its idle entries when another thread adds one.
    std::atomic<bool> pronto{false};
    std::atomic<bool> terminar{false};
    std::thread trabalhador([&] {
        TqxPoolQuery::Devolver(TqxPoolQuery::Adquirir(m_conexao.get(), Sql(4)));
        pronto = true;
        // Spinning keeps the thread alive while the main thread adds its entry; a worker that had
        // ended would lose its own.
        while (!terminar)
            std::this_thread::yield();
    });
    while (!pronto)
        std::this_thread::yield();
    TqxPoolQuery::Devolver(TqxPoolQuery::Adquirir(m_conexao.get(), Sql(5)));
    EXPECT_EQ(TqxPoolQuery::QuantidadeDaConexao(m_conexao.get()), 2);
    // Set before the join, or the worker would spin for good.
    terminar = true;
    trabalhador.join();
}

TEST_P(PoolQueryTest, A129aInstrucaoDescartaAMenosUsada)
{
    // The bound is inclusive, so one statement more than the limit is added, and the last one
    // forces a single entry out.
    for (int i = 0; i <= TqxPoolQuery::kLimitePorThread; ++i) {
        Query *q = TqxPoolQuery::Adquirir(m_conexao.get(), Sql(100 + i));
        TqxPoolQuery::Devolver(q);
        if (i == 1) {
            // Used again: now the statement 101 is the least recently used.
            TqxPoolQuery::Devolver(TqxPoolQuery::Adquirir(m_conexao.get(), Sql(100)));
        }
    }
    EXPECT_EQ(TqxPoolQuery::QuantidadeDaThreadAtual(), TqxPoolQuery::kLimitePorThread);
    EXPECT_TRUE(TqxPoolQuery::ExisteEntrada(m_conexao.get(), Sql(100)));
    EXPECT_FALSE(TqxPoolQuery::ExisteEntrada(m_conexao.get(), Sql(101)));
    EXPECT_TRUE(TqxPoolQuery::ExisteEntrada(m_conexao.get(), Sql(102)));
    EXPECT_EQ(QueryContada::liberadas, 1);
}

TEST_P(PoolQueryTest, QueriesEmUsoNuncaSaoDescartadas)
{
    std::vector<Query *> emUso;
    for (int i = 0; i <= TqxPoolQuery::kLimitePorThread; ++i)
        emUso.push_back(TqxPoolQuery::Adquirir(m_conexao.get(), Sql(300 + i)));
    EXPECT_EQ(TqxPoolQuery::QuantidadeDaThreadAtual(), TqxPoolQuery::kLimitePorThread + 1);
    EXPECT_EQ(QueryContada::liberadas, 0);
    for (Query *q : emUso)
        TqxPoolQuery::Devolver(q);
    // Trimming happens only when an entry is added.
    EXPECT_EQ(TqxPoolQuery::QuantidadeDaThreadAtual(), TqxPoolQuery::kLimitePorThread + 1);
    // The count goes from limit + 1 to limit + 2, so two idle entries must go: 300 and 301, the
    // longest unused.
    TqxPoolQuery::Devolver(TqxPoolQuery::Adquirir(m_conexao.get(), Sql(999)));
    EXPECT_EQ(TqxPoolQuery::QuantidadeDaThreadAtual(), TqxPoolQuery::kLimitePorThread);
    EXPECT_FALSE(TqxPoolQuery::ExisteEntrada(m_conexao.get(), Sql(300)));
    EXPECT_FALSE(TqxPoolQuery::ExisteEntrada(m_conexao.get(), Sql(301)));
}

TEST_P(PoolQueryTest, QueryQueFalhaAoReiniciarSaiDoPool)
{
    Query *q = TqxPoolQuery::Adquirir(m_conexao.get(), Sql(6));
    q->ParamByName(u"p"_s).SetAsInteger(1);
    q->Open();
    // Set only after Open, so the failure strikes while Devolver resets the query; Devolver
    // swallows it and frees the query instead of keeping it.
    QueryContada::falhaAoCancelar = true;
    TqxPoolQuery::Devolver(q);
    EXPECT_EQ(QueryContada::liberadas, 1);
    EXPECT_FALSE(TqxPoolQuery::ExisteEntrada(m_conexao.get(), Sql(6)));
}

TEST_P(PoolQueryTest, AvulsaENulaNaoEntramNoPool)
{
    TqxPoolQuery::Devolver(nullptr);
    // The third argument asks for a query outside the pool: it is not auto-prepared, is not
    // counted, and is freed when returned.
    Query *q = TqxPoolQuery::Adquirir(m_conexao.get(), Sql(7), true);
    EXPECT_FALSE(q->AutoPrepare());
    EXPECT_EQ(TqxPoolQuery::QuantidadeDaConexao(m_conexao.get()), 0);
    q->ParamByName(u"p"_s).SetAsString(u"x"_s);
    q->Open();
    EXPECT_EQ(q->FieldByName(u"p"_s).AsString(), u"x"_s);
    TqxPoolQuery::Devolver(q);
    EXPECT_EQ(QueryContada::liberadas, 1);
}

TEST_P(PoolQueryTest, ConexaoLiberadaComQueryEmprestada)
{
    Query *emUso = TqxPoolQuery::Adquirir(m_conexao.get(), Sql(8));
    TqxPoolQuery::Devolver(TqxPoolQuery::Adquirir(m_conexao.get(), Sql(9)));
    TqxPoolQuery::LiberarConexao(m_conexao.get());
    EXPECT_EQ(TqxPoolQuery::QuantidadeDaConexao(m_conexao.get()), 0);
    // Just the idle query of statement 9 is freed here; 8 is on loan and leaves the pool alive.
    EXPECT_EQ(QueryContada::liberadas, 1);

    // The holder still has its query, and frees it by giving it back.
    emUso->ParamByName(u"p"_s).SetAsInteger(3);
    emUso->Open();
    EXPECT_EQ(emUso->FieldByName(u"p"_s).AsInteger(), 3);
    TqxPoolQuery::Devolver(emUso);
    EXPECT_EQ(QueryContada::liberadas, 2);
}

TEST_P(PoolQueryTest, ConexaoDestruidaSemLiberarNaoDevolveQueryMorta)
{
    auto outra = ConexaoDeTeste(Banco());
    const Connection *endereco = outra.get();
    TqxPoolQuery::Devolver(TqxPoolQuery::Adquirir(outra.get(), Sql(10)));
    outra.reset();
    // Even if a new connection lands at the same address, it never gets the old query.
    auto nova = ConexaoDeTeste(Banco());
    // MontaChave puts the connection's serial in the key rather than its address, so a reused
    // address does not match the old entry.
    Query *q = TqxPoolQuery::Adquirir(nova.get(), Sql(10));
    EXPECT_EQ(q->GetConnection(), nova.get());
    q->ParamByName(u"p"_s).SetAsInteger(1);
    EXPECT_NO_THROW(q->Open());
    TqxPoolQuery::Devolver(q);
    TqxPoolQuery::LiberarConexao(endereco);
    TqxPoolQuery::LiberarConexao(nova.get());
}

TEST(PoolQueryChave, ConexaoThreadEInstrucao)
{
    Connection c;
    const QString chave = TqxPoolQuery::MontaChave(&c, u"SELECT 1"_s);
    // Splits into three only because this statement has no | of its own; one with || would give
    // more parts.
    const QStringList partes = chave.split(u'|');
    ASSERT_EQ(partes.size(), 3);
    EXPECT_GE(partes[0].size(), 8);
    EXPECT_EQ(partes[0].toULongLong(nullptr, 16), c.Serial());
    EXPECT_EQ(partes[1].toULongLong(nullptr, 16), RegistroThreads::Atual());
    EXPECT_EQ(partes[2], u"SELECT 1"_s);
    QString daThread;
    // Same connection and text, so the thread id alone must make the keys differ.
    std::thread([&] { daThread = TqxPoolQuery::MontaChave(&c, u"SELECT 1"_s); }).join();
    EXPECT_NE(daThread, chave);
}

INSTANTIATE_TEST_SUITE_P(Dialetos, PoolQueryTest, DialetosDeTeste(), NomeDialeto);
} // namespace
