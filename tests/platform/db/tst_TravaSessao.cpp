#include "ConexaoTeste.h"
#include "PkiTeste.h"
#include "ServidorSoapFalso.h"
#include "TestSupport.h"
#include "EsperaProcesso.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "db/TravaSessao.h"
#include "http/HttpCliente.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QUrl>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <optional>
#include <stdexcept>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

class TravaSessaoTest : public TesteComBanco
{ };

const char *const kModoFilhoTravaSessao = "PANDRIVEL_TRAVA_SESSAO_FILHO";

QString ValorDaSessao(Connection &conexao, const QString &sql)
{
    Query q(&conexao);
    q.SetSQL(sql);
    q.Open();
    return q.FieldAt(0).AsString();
}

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
    while (!obtida && espera.elapsed() < 30000) {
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
    while (!obtida && relogio.elapsed() < 30000) {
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
        // The transaction went with the session: it ends before anything runs on the new one.
        if (caso.estado == Estado::Transacao) {
            EXPECT_EQ(mensagemDe<EDatabaseError>([&] { estacaoA->Commit(); }), Connection::kTransacaoSemSessao);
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

// A TCP relay on 127.0.0.1 in front of a peer's port, for one connection: when the client's first
// bytes come (a TLS handshake's first message), it calls aoSegurar on its own thread, and only
// after it returns connects to the peer and passes everything both ways until a side closes; then
// it calls aoTerminar on its thread.
class TRevezamentoTcp
{
public:
    TRevezamentoTcp(int portaDestino, std::function<void()> aoSegurar, std::function<void()> aoTerminar)
        : m_destino(portaDestino), m_aoSegurar(std::move(aoSegurar)), m_aoTerminar(std::move(aoTerminar))
    {
        m_escuta = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in endereco{};
        endereco.sin_family = AF_INET;
        endereco.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t tamanho = sizeof endereco;
        if (::bind(m_escuta, reinterpret_cast<sockaddr *>(&endereco), tamanho) != 0 || ::listen(m_escuta, 1) != 0
            || ::getsockname(m_escuta, reinterpret_cast<sockaddr *>(&endereco), &tamanho) != 0)
            throw std::runtime_error("revezamento: porta local");
        m_porta = ntohs(endereco.sin_port);
        m_thread = std::thread([this] {
            Revezar();
            m_aoTerminar();
        });
    }
    ~TRevezamentoTcp()
    {
        m_parar = true;
        m_thread.join();
        ::close(m_escuta);
    }
    int Porta() const { return m_porta; }
    bool Segurou() const { return m_segurou; }

private:
    void Revezar()
    {
        pollfd p{m_escuta, POLLIN, 0};
        while (!m_parar && ::poll(&p, 1, 100) <= 0) {
        }
        if (m_parar)
            return;
        const int cliente = ::accept(m_escuta, nullptr, nullptr);
        if (cliente < 0)
            return;
        // The peer is reached only once the hold is over: its own wait starts then.
        pollfd primeiro{cliente, POLLIN, 0};
        while (!m_parar && ::poll(&primeiro, 1, 100) <= 0) {
        }
        if (!m_parar) {
            m_segurou = true;
            m_aoSegurar();
        }
        const int peer = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in destino{};
        destino.sin_family = AF_INET;
        destino.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        destino.sin_port = htons(quint16(m_destino));
        if (!m_parar && ::connect(peer, reinterpret_cast<sockaddr *>(&destino), sizeof destino) == 0) {
            pollfd lados[2] = {{cliente, POLLIN, 0}, {peer, POLLIN, 0}};
            char bloco[16384];
            bool aberto = true;
            while (aberto && !m_parar) {
                if (::poll(lados, 2, 100) <= 0)
                    continue;
                for (int i = 0; i < 2 && aberto; ++i) {
                    if (!(lados[i].revents & (POLLIN | POLLHUP | POLLERR)))
                        continue;
                    const ssize_t lidos = ::read(lados[i].fd, bloco, sizeof bloco);
                    aberto = lidos > 0 && ::send(lados[1 - i].fd, bloco, size_t(lidos), MSG_NOSIGNAL) == lidos;
                }
            }
        }
        ::close(peer);
        ::close(cliente);
    }

    int m_destino;
    std::function<void()> m_aoSegurar, m_aoTerminar;
    int m_escuta = -1;
    int m_porta = 0;
    std::atomic<bool> m_parar{false};
    std::atomic<bool> m_segurou{false};
    std::thread m_thread;
};

// A request bound to a lock leaves only while the server confirms the lock held, asked right
// before it goes. The server ends the holder's session and another workstation (another process)
// takes the lock: nothing leaves, and the clerk is told, whether the question fails with the
// session or is answered by a new session that does not hold the lock.
TEST_P(TravaSessaoTest, PedidoSaiSoComATravaConfirmada)
{
    const bool pg = GetParam() == Dialeto::PostgreSQL;
    auto estacaoA = ConexaoDeTeste(Banco());
    auto administrador = ConexaoDeTeste(Banco());
    TravaSessao trava(*estacaoA, 7, 48);
    ASSERT_TRUE(trava.Tentar());
    TServidorSoapFalso servidor;
    THttpConfig config;
    config.ArquivoCA = TPkiTeste::Instancia().ArquivoCA;
    config.TimeOutMs = 5000;
    const TCondicaoDoEnvio condicao([&trava](const QString &) { trava.ConfirmarParaEnvio(u"enviar o teste"_s); });
    servidor.Enfileirar(TRespostaFalsa::Soap("<ok/>"));
    EXPECT_EQ(HttpRequisicao("POST", servidor.Url(), "com a trava", {}, config).Status, 200);

    const QString sessao = ValorDaSessao(*estacaoA, pg ? u"SELECT pg_backend_pid()"_s : u"SELECT CONNECTION_ID()"_s);
    if (pg)
        ValorDaSessao(*administrador, u"SELECT pg_terminate_backend(%1)"_s.arg(sessao));
    else
        administrador->ExecSQL(u"KILL CONNECTION %1"_s.arg(sessao));
    // The other workstation takes the lock the ended session left.
    QProcess filho;
    IniciaEstacaoFilha(filho, Banco(), kModoFilhoTravaSessao, u"TravaSessaoFilho.Segura"_s);
    QByteArray saida;
    EsperaProcesso(filho, 30000, [&] {
        saida += filho.readAll();
        return saida.contains("OBTIDA");
    });
    ASSERT_TRUE(saida.contains("OBTIDA")) << saida.toStdString();

    // Twice: the first question meets the ended session; the second, where the connection opened a
    // new one, is asked of a session that never held it.
    for (int vez = 1; vez <= 2; ++vez) {
        SCOPED_TRACE(vez);
        try {
            HttpRequisicao("POST", servidor.Url(), "sem a trava", {}, config);
            ADD_FAILURE() << "the request left without the lock";
        } catch (const EPedidoRetido &e) {
            EXPECT_EQ(e.Message(), TravaSessao::TextoPerdidaAntesDoEnvio(u"enviar o teste"_s));
        }
    }
    EXPECT_EQ(servidor.Requisicoes().size(), 1);
    EXPECT_EQ(TravaSessao::TextoPerdidaAntesDoEnvio(u"cancelar"_s),
              u"A reserva deste registro para esta estação se perdeu: a conexão com o banco de dados foi encerrada "
              "pelo servidor antes de sair o pedido para cancelar. Nada foi enviado; tente de novo: a próxima ação "
              "reserva o registro outra vez e consulta a situação antes de enviar."_s);
    filho.closeWriteChannel();
    EXPECT_TRUE(EsperaProcesso(filho, 30000));
}

// The lock is asked after the connection and the TLS handshake, right before the request's first
// byte. A relay holds the handshake while the server ends the holder's session and another
// workstation (another connection) takes the lock: the request is held back though the lock was
// held when the request began. An earlier request of the action that changed the peer's state
// left, so the clerk reads what left, never that nothing was sent; one that only asked does not
// count.
TEST_P(TravaSessaoTest, TravaConfirmadaDepoisDoHandshake)
{
    const bool pg = GetParam() == Dialeto::PostgreSQL;
    auto estacaoA = ConexaoDeTeste(Banco());
    TravaSessao trava(*estacaoA, 7, 48);
    ASSERT_TRUE(trava.Tentar());
    TServidorSoapFalso servidor;
    THttpConfig config;
    config.ArquivoCA = TPkiTeste::Instancia().ArquivoCA;
    config.TimeOutMs = 30000;
    std::optional<TCondicaoDoEnvio> condicao;
    condicao.emplace([&](const QString &) { trava.ConfirmarParaEnvio(u"enviar o teste"_s, condicao->Saidos()); });
    servidor.Enfileirar(TRespostaFalsa::Soap("<consulta/>"));
    HttpRequisicao("POST", servidor.Url(), "consulta", {}, config);
    EXPECT_TRUE(condicao->Saidos().isEmpty());
    const TPedidoSaido pedido{u"o pedido de teste"_s, u"A próxima ação consulta antes."_s};
    servidor.Enfileirar(TRespostaFalsa::Soap("<ok/>"));
    {
        const TPedidoQueAltera altera(pedido.OQueSaiu, pedido.OQueResolve);
        HttpRequisicao("POST", servidor.Url(), "altera", {}, config);
    }
    ASSERT_EQ(condicao->Saidos().size(), 1);

    const QString sessao = ValorDaSessao(*estacaoA, pg ? u"SELECT pg_backend_pid()"_s : u"SELECT CONNECTION_ID()"_s);
    // On the relay's thread, while it holds the handshake; given back when the connection ends.
    std::unique_ptr<Connection> estacaoB;
    std::optional<TravaSessao> travaB;
    bool obtidaB = false;
    const auto segurar = [&] {
        auto administrador = ConexaoDeTeste(Banco());
        if (pg)
            EncerraSessaoPeloServidor(sessao, [&](const QString &sql) { return ValorDaSessao(*administrador, sql); });
        else
            administrador->ExecSQL(u"KILL CONNECTION %1"_s.arg(sessao));
        estacaoB = ConexaoDeTeste(Banco());
        travaB.emplace(*estacaoB, 7, 48);
        QElapsedTimer relogio;
        relogio.start();
        while (!(obtidaB = travaB->Tentar()) && relogio.elapsed() < 10000)
            QThread::msleep(50);
    };
    const auto soltar = [&] {
        travaB.reset();
        estacaoB.reset();
    };
    const int porta = QUrl(servidor.Url()).port();
    TRevezamentoTcp revezamento(porta, segurar, soltar);
    QString url = servidor.Url();
    url.replace(u":%1"_s.arg(porta), u":%1"_s.arg(revezamento.Porta()));
    try {
        HttpRequisicao("POST", url, "sem a trava", {}, config);
        ADD_FAILURE() << "the request left without the lock";
    } catch (const EPedidoRetido &e) {
        EXPECT_EQ(e.Message(), TravaSessao::TextoPerdidaDepoisDoEnvio(u"enviar o teste"_s, pedido));
    }
    EXPECT_TRUE(revezamento.Segurou());
    EXPECT_TRUE(obtidaB);
    EXPECT_EQ(servidor.Requisicoes().size(), 2);
    EXPECT_EQ(TravaSessao::TextoPerdidaDepoisDoEnvio(u"transmitir"_s, {u"o MDF-e de chave 1"_s, u"A próxima."_s}),
              u"A reserva deste registro para esta estação se perdeu: a conexão com o banco de dados foi encerrada "
              "pelo servidor depois que saiu o MDF-e de chave 1; o pedido seguinte para transmitir não foi enviado. "
              "A próxima."_s);
}

INSTANTIATE_TEST_SUITE_P(Dialetos, TravaSessaoTest, DialetosDeTeste(), NomeDialeto);

} // namespace

// The other workstation of TravaSessaoTest.PedidoSaiSoComATravaConfirmada: takes the lock, says
// so, and holds it until its input closes; nothing in a normal run.
TEST(TravaSessaoFilho, Segura)
{
    const std::unique_ptr<Connection> conexao = ConexaoDaEstacaoFilha(kModoFilhoTravaSessao);
    if (!conexao)
        GTEST_SKIP() << "só roda como processo filho";
    TravaSessao trava(*conexao, 7, 48);
    QElapsedTimer relogio;
    relogio.start();
    bool obtida = false;
    while (!(obtida = trava.Tentar()) && relogio.elapsed() < 20000)
        QThread::msleep(50);
    ASSERT_TRUE(obtida);
    std::printf("OBTIDA\n");
    std::fflush(stdout);
    char c;
    while (std::fread(&c, 1, 1, stdin) == 1) {
    }
}
