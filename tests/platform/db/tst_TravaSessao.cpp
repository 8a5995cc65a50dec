#include "ConexaoTeste.h"
#include "TestSupport.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "db/TravaSessao.h"

#include <QElapsedTimer>
#include <QThread>

#include <thread>

using namespace Qt::StringLiterals;

namespace {

class TravaSessaoTest : public TesteComBanco
{ };

// Two sessions of one database exclude each other by name; one session does not take its own
// lock twice; a lock goes with Liberar, the destructor and the end of its session.
TEST_P(TravaSessaoTest, UmaSessaoPorNome)
{
    auto estacaoA = ConexaoDeTeste(Banco());
    auto estacaoB = ConexaoDeTeste(Banco());
    {
        TravaSessao a(*estacaoA, 7, 42);
        ASSERT_TRUE(a.Tentar());
        EXPECT_TRUE(a.Tentar());
        TravaSessao b(*estacaoB, 7, 42);
        EXPECT_FALSE(b.Tentar());
        TravaSessao deNovoEmA(*estacaoA, 7, 42);
        EXPECT_FALSE(deNovoEmA.Tentar());
        // Other names are free.
        TravaSessao outroId(*estacaoB, 7, 43);
        EXPECT_TRUE(outroId.Tentar());
        TravaSessao outraClasse(*estacaoB, 8, 42);
        EXPECT_TRUE(outraClasse.Tentar());

        a.Liberar();
        EXPECT_FALSE(a.Obtida());
        ASSERT_TRUE(b.Tentar());
        EXPECT_FALSE(a.Tentar());
    }
    // The destructor gave it back.
    TravaSessao a(*estacaoA, 7, 42);
    ASSERT_TRUE(a.Tentar());

    // A session that ends (a program that died) leaves it to the others. The server ends the
    // session a moment after the client leaves (MariaDB's thread may still hold it): retry briefly.
    estacaoA->Disconnect();
    TravaSessao b(*estacaoB, 7, 42);
    QElapsedTimer espera;
    espera.start();
    bool obtida = b.Tentar();
    while (!obtida && espera.elapsed() < 5000) {
        QThread::msleep(20);
        obtida = b.Tentar();
    }
    EXPECT_TRUE(obtida);
}

// A workstation that dies holding a lock leaves it to the server, which ends the session within
// minutes: PostgreSQL sessions carry TCP keepalive; on MySQL a session holding locks ends when
// idle past a short wait, and gets its own wait back when it holds none.
TEST_P(TravaSessaoTest, SessaoDaTravaTerminaSemCliente)
{
    auto estacaoA = ConexaoDeTeste(Banco());
    const auto valor = [&](const QString &sql) {
        Query q(estacaoA.get());
        q.SetSQL(sql);
        q.Open();
        return q.FieldAt(0).AsString();
    };
    if (GetParam() == Dialeto::PostgreSQL) {
        TravaSessao a(*estacaoA, 7, 44);
        ASSERT_TRUE(a.Tentar());
        EXPECT_EQ(
            valor(u"SELECT current_setting('tcp_keepalives_idle') || '/' || "
                  "current_setting('tcp_keepalives_interval') || '/' || current_setting('tcp_keepalives_count')"_s),
            u"60/10/6"_s);
        // Other sessions of the connection (another thread's) carry it too.
        QString deOutraThread;
        std::thread outra([&] { deOutraThread = valor(u"SHOW tcp_keepalives_idle"_s); });
        outra.join();
        EXPECT_EQ(deOutraThread, u"60"_s);
        return;
    }
    const QString propria = valor(u"SELECT @@SESSION.wait_timeout"_s);
    const struct Restaura
    {
        int espera = TravaSessao::EsperaOciosaMySqlS;
        ~Restaura() { TravaSessao::EsperaOciosaMySqlS = espera; }
    } restaura;
    TravaSessao::EsperaOciosaMySqlS = 1;
    {
        TravaSessao a(*estacaoA, 7, 44);
        TravaSessao outra(*estacaoA, 7, 45);
        ASSERT_TRUE(a.Tentar());
        ASSERT_TRUE(outra.Tentar());
        EXPECT_EQ(valor(u"SELECT @@SESSION.wait_timeout"_s), u"1"_s);
        a.Liberar();
        EXPECT_EQ(valor(u"SELECT @@SESSION.wait_timeout"_s), u"1"_s);
    }
    EXPECT_EQ(valor(u"SELECT @@SESSION.wait_timeout"_s), propria);

    // A holder that goes silent (its workstation gone) loses the session, and the lock with it.
    TravaSessao a(*estacaoA, 7, 44);
    ASSERT_TRUE(a.Tentar());
    auto estacaoB = ConexaoDeTeste(Banco());
    TravaSessao b(*estacaoB, 7, 44);
    EXPECT_FALSE(b.Tentar());
    QElapsedTimer relogio;
    relogio.start();
    bool obtida = false;
    while (!obtida && relogio.elapsed() < 5000) {
        QThread::msleep(100);
        obtida = b.Tentar();
    }
    EXPECT_TRUE(obtida);
}

INSTANTIATE_TEST_SUITE_P(Dialetos, TravaSessaoTest, DialetosDeTeste(), NomeDialeto);

} // namespace
