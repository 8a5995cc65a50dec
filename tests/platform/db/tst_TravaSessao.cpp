#include "ConexaoTeste.h"
#include "TestSupport.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "db/TravaSessao.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <atomic>
#include <optional>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

class TravaSessaoTest : public TesteComBanco
{ };

// The keepalive settings of this process's TCP socket whose local port is `porta`, as
// "on/idle/interval/count"; none when no socket has that port.
std::optional<QString> KeepaliveDoSocket(int porta)
{
    for (const QString &nome : QDir(u"/proc/self/fd"_s).entryList(QDir::Files | QDir::System)) {
        const int fd = nome.toInt();
        sockaddr_storage endereco{};
        socklen_t tamanho = sizeof endereco;
        if (getsockname(fd, reinterpret_cast<sockaddr *>(&endereco), &tamanho) != 0)
            continue;
        int local = -1;
        if (endereco.ss_family == AF_INET)
            local = ntohs(reinterpret_cast<const sockaddr_in &>(endereco).sin_port);
        else if (endereco.ss_family == AF_INET6)
            local = ntohs(reinterpret_cast<const sockaddr_in6 &>(endereco).sin6_port);
        if (local != porta)
            continue;
        const auto opcao = [fd](int nivel, int qual) {
            int valor = -1;
            socklen_t t = sizeof valor;
            getsockopt(fd, nivel, qual, &valor, &t);
            return valor;
        };
        return u"%1/%2/%3/%4"_s.arg(opcao(SOL_SOCKET, SO_KEEPALIVE))
            .arg(opcao(IPPROTO_TCP, TCP_KEEPIDLE))
            .arg(opcao(IPPROTO_TCP, TCP_KEEPINTVL))
            .arg(opcao(IPPROTO_TCP, TCP_KEEPCNT));
    }
    return std::nullopt;
}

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
        EXPECT_NO_THROW(a.Confirmar());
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
        EXPECT_THROW(a.Confirmar(), EDatabaseError);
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
        // The client probes the server too (libpq's keepalives options on its socket): a server
        // that vanished ends the statement instead of leaving it waiting for ever.
        const int portaCliente = valor(u"SELECT inet_client_port()"_s).toInt();
        ASSERT_GT(portaCliente, 0);
        EXPECT_EQ(KeepaliveDoSocket(portaCliente).value_or(u"sem socket"_s), u"1/60/10/6"_s);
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

    // A session whose own wait is shorter keeps it while holding a lock, and after.
    TravaSessao::EsperaOciosaMySqlS = 300;
    estacaoA->ExecSQL(u"SET SESSION wait_timeout = 7"_s);
    {
        TravaSessao a(*estacaoA, 7, 44);
        ASSERT_TRUE(a.Tentar());
        EXPECT_EQ(valor(u"SELECT @@SESSION.wait_timeout"_s), u"7"_s);
    }
    EXPECT_EQ(valor(u"SELECT @@SESSION.wait_timeout"_s), u"7"_s);
    estacaoA->ExecSQL(u"SET SESSION wait_timeout = "_s + propria);
    TravaSessao::EsperaOciosaMySqlS = 1;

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

// A MySQL session the server ends (idle past its wait_timeout, or killed) leaves the connection
// usable: renewed without a word when it held nothing, else one clear error and then renewed;
// its locks are known lost and another workstation takes them.
TEST_P(TravaSessaoTest, SessaoEncerradaPeloServidor)
{
    if (GetParam() != Dialeto::MySQL)
        GTEST_SKIP() << "only MySQL sessions end by the server's idle wait";
    auto estacaoA = ConexaoDeTeste(Banco());
    auto estacaoB = ConexaoDeTeste(Banco());
    const auto valor = [](Connection &conexao, const QString &sql) {
        Query q(&conexao);
        q.SetSQL(sql);
        q.Open();
        return q.FieldAt(0).AsString();
    };
    estacaoB->ExecSQL(u"CREATE TABLE IF NOT EXISTS sessao_perdida (n INTEGER)"_s);
    estacaoB->ExecSQL(u"DELETE FROM sessao_perdida"_s);
    const struct Restaura
    {
        int espera = TravaSessao::EsperaOciosaMySqlS;
        ~Restaura() { TravaSessao::EsperaOciosaMySqlS = espera; }
    } restaura;
    TravaSessao::EsperaOciosaMySqlS = 1;

    // Idle past its wait: checked before the next statement, renewed silently when it held nothing.
    enum class Estado { Nada, Trava, Transacao };
    const struct
    {
        Estado estado;
        bool falhaUmaVez;
    } casos[] = {{Estado::Nada, false}, {Estado::Trava, true}, {Estado::Transacao, true}};
    for (const auto &caso : casos) {
        SCOPED_TRACE(testing::Message() << "estado " << int(caso.estado));
        std::optional<TravaSessao> trava;
        if (caso.estado == Estado::Trava) {
            trava.emplace(*estacaoA, 7, 46);
            ASSERT_TRUE(trava->Tentar());
            trava->Confirmar();
        } else if (caso.estado == Estado::Transacao) {
            estacaoA->StartTransaction();
            estacaoA->ExecSQL(u"INSERT INTO sessao_perdida VALUES (1)"_s);
        }
        const QString sessao = valor(*estacaoA, u"SELECT CONNECTION_ID()"_s);
        estacaoA->ExecSQL(u"SET SESSION wait_timeout = 1"_s);
        // Until the server has ended it (a second past its wait), seen from the other workstation.
        QElapsedTimer relogio;
        relogio.start();
        while (valor(*estacaoB, u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = "_s + sessao)
                   != u"0"_s
               && relogio.elapsed() < 10000)
            QThread::msleep(50);
        QThread::msleep(1000 - std::min<qint64>(relogio.elapsed(), 1000));

        if (caso.falhaUmaVez) {
            try {
                valor(*estacaoA, u"SELECT 1"_s);
                ADD_FAILURE() << "the lost session went unnoticed";
            } catch (const EDatabaseError &e) {
                EXPECT_EQ(e.Message(), Connection::kSessaoPerdida);
            }
        }
        EXPECT_EQ(valor(*estacaoA, u"SELECT 2"_s), u"2"_s);
        EXPECT_NE(valor(*estacaoA, u"SELECT CONNECTION_ID()"_s), sessao);
        // The new session reads texts as the program writes them.
        EXPECT_EQ(valor(*estacaoA, u"SELECT LOCATE('NO_BACKSLASH_ESCAPES', @@SESSION.sql_mode)"_s), u"0"_s);
        if (trava) {
            EXPECT_FALSE(trava->Obtida());
            try {
                trava->Confirmar();
                ADD_FAILURE() << "the lost lock went unnoticed";
            } catch (const EDatabaseError &e) {
                EXPECT_EQ(e.Message(), TravaSessao::kTravaPerdida);
            }
            TravaSessao b(*estacaoB, 7, 46);
            EXPECT_TRUE(b.Tentar());
            b.Liberar();
            trava->Liberar();
            EXPECT_NE(valor(*estacaoA, u"SELECT @@SESSION.wait_timeout"_s), u"1"_s);
            // Taken again on the new session.
            EXPECT_TRUE(trava->Tentar());
            trava->Confirmar();
        }
        if (caso.estado == Estado::Transacao) {
            EXPECT_THROW(estacaoA->Commit(), EDatabaseError);
            EXPECT_EQ(valor(*estacaoB, u"SELECT COUNT(*) FROM sessao_perdida"_s), u"0"_s);
            estacaoA->StartTransaction();
            estacaoA->ExecSQL(u"INSERT INTO sessao_perdida VALUES (2)"_s);
            estacaoA->Commit();
            EXPECT_EQ(valor(*estacaoB, u"SELECT COUNT(*) FROM sessao_perdida"_s), u"1"_s);
        }
    }
    estacaoB->ExecSQL(u"DROP TABLE sessao_perdida"_s);

    // Killed during a statement (it may have run): that statement fails once, the next runs.
    std::atomic<int> sessaoDaThread{0};
    QString primeira, segunda;
    std::thread outra([&] {
        const auto texto = [&](const QString &sql) {
            try {
                return valor(*estacaoA, sql);
            } catch (const EDatabaseError &e) {
                return e.Message();
            }
        };
        sessaoDaThread = texto(u"SELECT CONNECTION_ID()"_s).toInt();
        primeira = texto(u"SELECT SLEEP(20)"_s);
        segunda = texto(u"SELECT 2"_s);
    });
    QElapsedTimer relogio;
    relogio.start();
    while ((sessaoDaThread == 0
            || valor(*estacaoB, u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1 AND INFO LIKE "
                                "'%SLEEP%'"_s.arg(sessaoDaThread.load()))
                   == u"0"_s)
           && relogio.elapsed() < 10000)
        QThread::msleep(20);
    estacaoB->ExecSQL(u"KILL CONNECTION %1"_s.arg(sessaoDaThread.load()));
    outra.join();
    EXPECT_EQ(primeira, Connection::kSessaoPerdida);
    EXPECT_EQ(segunda, u"2"_s);
}

INSTANTIATE_TEST_SUITE_P(Dialetos, TravaSessaoTest, DialetosDeTeste(), NomeDialeto);

} // namespace
