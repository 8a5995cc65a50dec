#include "ConexaoTeste.h"
#include "EsperaProcesso.h"
#include "PapelDeTeste.h"
#include "RelayQuePerdeResposta.h"
#include "TestSupport.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "db/TravaSessao.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDevice>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

QString Valor(Connection &conexao, const QString &sql)
{
    Query q(&conexao);
    q.SetSQL(sql);
    q.Open();
    return q.FieldAt(0).AsString();
}

void Executa(Connection &conexao, const QString &sql)
{
    Query q(&conexao);
    q.SetSQL(sql);
    q.ExecSQL();
}

// The outcome of a statement as the caller sees it: its first value, or the failure's message.
QString ValorOuErro(Connection &conexao, const QString &sql)
{
    try {
        return Valor(conexao, sql);
    } catch (const EDatabaseError &e) {
        return e.Message();
    }
}

// What the caller gets from a statement: "feito", or the failure's message, marked when it
// reports an unknown outcome.
QString Desfecho(const std::function<void()> &chamada)
{
    try {
        chamada();
        return u"feito"_s;
    } catch (const EResultadoIncerto &e) {
        return u"incerto: "_s + e.Message();
    } catch (const EDatabaseError &e) {
        return e.Message();
    }
}

// The server ends the calling thread's session of `estacao`, as an administrator would, through
// `outra`, and this waits until it is gone.
void EncerraSessao(Connection &estacao, Connection &outra)
{
    const auto valor = [&outra](const QString &sql) { return Valor(outra, sql); };
    if (!estacao.IsMySQL()) {
        EncerraSessaoPeloServidor(PidDaSessao(estacao), valor);
        return;
    }
    const QString id = Valor(estacao, u"SELECT CONNECTION_ID()"_s);
    Executa(outra, u"KILL "_s + id);
    QElapsedTimer relogio;
    relogio.start();
    while (valor(u"SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1"_s.arg(id)) != u"0"_s
           && relogio.elapsed() < 10000)
        QThread::msleep(20);
}

// Whether a driver failure means the session is gone, by its native code and the handle's state:
// ended sessions, and failures of a live session that must not renew it.
TEST(SessaoEncerradaCodigos, CodigosEEstadosDoDriver)
{
    const struct
    {
        bool mysql;
        const char *codigo;
        bool handleAberto;
        bool encerrada;
    } casos[] = {
        // MySQL: server gone, lost during a statement, lost in the handshake, idle past the
        // client's wait, killed.
        {true, "2006", true, true},
        {true, "2013", true, true},
        {true, "2055", true, true},
        {true, "4031", true, true},
        {true, "1927", true, true},
        // Lock wait timeout, deadlock, duplicate key: the session lives.
        {true, "1205", true, false},
        {true, "1213", true, false},
        {true, "1062", true, false},
        {true, "", true, false},
        {true, "", false, true},
        // PostgreSQL: administrator or crash shutdown, cannot connect now, database dropped, idle
        // limits, connection exceptions.
        {false, "57P01", true, true},
        {false, "57P02", true, true},
        {false, "57P03", true, true},
        {false, "57P04", true, true},
        {false, "57P05", true, true},
        {false, "25P03", true, true},
        {false, "08006", true, true},
        {false, "08003", true, true},
        {false, "08000", true, true},
        {false, "08P01", true, true},
        // Statement timeout or cancel, deadlock, lock not available, a failed transaction, a
        // rule's refusal: it lives.
        {false, "57014", true, false},
        {false, "25P02", true, false},
        {false, "40P01", true, false},
        {false, "55P03", true, false},
        {false, "PR001", true, false},
        {false, "", true, false},
        // A lost socket carries no SQLSTATE: the driver closed its handle.
        {false, "", false, true},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(testing::Message() << (caso.mysql ? "MySQL " : "PostgreSQL ") << caso.codigo
                                        << (caso.handleAberto ? " aberto" : " fechado"));
        EXPECT_EQ(Connection::SessaoEncerrada(caso.mysql, QString::fromLatin1(caso.codigo), caso.handleAberto),
                  caso.encerrada);
    }
}

// What the program sets on a PostgreSQL session, as the server reports it.
QString AjustesDaSessaoPg(Connection &conexao)
{
    return Valor(conexao,
                 u"SELECT concat_ws('|', current_setting('application_name'),"
                 " current_setting('standard_conforming_strings'), current_setting('TimeZone'),"
                 " current_setting('client_encoding'), current_setting('DateStyle'),"
                 " current_setting('tcp_keepalives_idle'), current_setting('tcp_keepalives_interval'),"
                 " current_setting('tcp_keepalives_count'))"_s);
}

std::unique_ptr<Connection> ConexaoPg(const ServidorTeste &servidor, const QString &banco)
{
    auto conexao = std::make_unique<Connection>();
    conexao->SetProviderName(servidor.Provedor());
    conexao->SetServer(servidor.host);
    conexao->SetPort(servidor.porta);
    conexao->SetUsername(servidor.usuario);
    conexao->SetPassword(servidor.senha);
    conexao->SetDatabase(banco);
    conexao->SetOptions({u"application_name=PandrivelSessaoTeste"_s});
    conexao->Connect();
    return conexao;
}

// Ends a PostgreSQL session from another one and waits until its process is gone.
void EncerraSessaoPg(Connection &outra, const QString &pid)
{
    ASSERT_EQ(Valor(outra, u"SELECT CASE WHEN pg_terminate_backend(%1, 5000) THEN 1 ELSE 0 END"_s.arg(pid)), u"1"_s);
    QElapsedTimer relogio;
    relogio.start();
    while (Valor(outra, u"SELECT count(*) FROM pg_stat_activity WHERE pid = %1"_s.arg(pid)) != u"0"_s
           && relogio.elapsed() < 30000)
        QThread::msleep(20);
}

class SessaoPgEncerrada : public TesteComPostgres
{ };

// The main connection's session ended by an administrator while idle, idle in a transaction,
// holding a lock and during a statement, and by the server's idle-session limit: the connection opens a new session with the same
// settings; what relied on the old one fails once, and the statements after it work.
TEST_F(SessaoPgEncerrada, PeloAdministrador)
{
    auto estacao = ConexaoPg(Banco().Servidor(), Banco().Nome());
    auto outra = ConexaoDeTeste(Banco());
    outra->ExecSQL(u"CREATE TABLE IF NOT EXISTS sessao_pg (n INTEGER)"_s);
    outra->ExecSQL(u"DELETE FROM sessao_pg"_s);
    const QString ajustes = AjustesDaSessaoPg(*estacao);
    ASSERT_TRUE(ajustes.startsWith(u"PandrivelSessaoTeste|on|"_s)) << ajustes.toStdString();
    ASSERT_TRUE(ajustes.endsWith(u"|60|10|6"_s)) << ajustes.toStdString();

    enum class Estado { Ocioso, Transacao, Trava, LimiteOcioso };
    for (const Estado estado : {Estado::Ocioso, Estado::Transacao, Estado::Trava, Estado::LimiteOcioso}) {
        SCOPED_TRACE(testing::Message() << "estado " << int(estado));
        std::optional<TravaSessao> trava;
        if (estado == Estado::Transacao) {
            estacao->StartTransaction();
            Executa(*estacao, u"INSERT INTO sessao_pg VALUES (1)"_s);
        } else if (estado == Estado::Trava) {
            trava.emplace(*estacao, 7, 47);
            ASSERT_TRUE(trava->Tentar());
        }
        const QString pid = Valor(*estacao, u"SELECT pg_backend_pid()"_s);
        if (estado == Estado::LimiteOcioso) {
            Executa(*estacao, u"SET idle_session_timeout = 300"_s);
            QElapsedTimer relogio;
            relogio.start();
            while (Valor(*outra, u"SELECT count(*) FROM pg_stat_activity WHERE pid = %1"_s.arg(pid)) != u"0"_s
                   && relogio.elapsed() < 30000)
                QThread::msleep(50);
        } else {
            EncerraSessaoPg(*outra, pid);
        }

        if (estado == Estado::Transacao || estado == Estado::Trava) {
            EXPECT_EQ(ValorOuErro(*estacao, u"SELECT 1"_s), Connection::kSessaoPerdida);
        }
        if (estado == Estado::Transacao) {
            EXPECT_EQ(mensagemDe<EDatabaseError>([&] { estacao->Commit(); }), Connection::kTransacaoSemSessao);
        }
        EXPECT_EQ(Valor(*estacao, u"SELECT 2"_s), u"2"_s);
        EXPECT_NE(Valor(*estacao, u"SELECT pg_backend_pid()"_s), pid);
        EXPECT_EQ(AjustesDaSessaoPg(*estacao), ajustes);
        if (estado == Estado::Transacao) {
            EXPECT_EQ(Valor(*outra, u"SELECT count(*) FROM sessao_pg"_s), u"0"_s);
            estacao->StartTransaction();
            Executa(*estacao, u"INSERT INTO sessao_pg VALUES (2)"_s);
            estacao->Commit();
            EXPECT_EQ(Valor(*outra, u"SELECT count(*) FROM sessao_pg"_s), u"1"_s);
        } else if (estado == Estado::Trava) {
            EXPECT_FALSE(trava->Obtida());
            TravaSessao daOutra(*outra, 7, 47);
            EXPECT_TRUE(daOutra.Tentar());
            daOutra.Liberar();
            EXPECT_TRUE(trava->Tentar());
            trava->Confirmar();
        }
    }

    // During a statement: it fails once (a read: nothing to check), the next one runs.
    std::atomic<int> pidDaThread{0};
    QString primeira, segunda;
    std::thread thread([&] {
        pidDaThread = ValorOuErro(*estacao, u"SELECT pg_backend_pid()"_s).toInt();
        primeira = ValorOuErro(*estacao, u"SELECT pg_sleep(20)"_s);
        segunda = ValorOuErro(*estacao, u"SELECT 2"_s);
    });
    QElapsedTimer relogio;
    relogio.start();
    while ((pidDaThread == 0
            || Valor(*outra,
                     u"SELECT count(*) FROM pg_stat_activity WHERE pid = %1 AND state = 'active'"
                     " AND query LIKE '%pg_sleep%'"_s.arg(pidDaThread.load()))
                == u"0"_s)
           && relogio.elapsed() < 10000)
        QThread::msleep(20);
    EncerraSessaoPg(*outra, QString::number(pidDaThread.load()));
    thread.join();
    EXPECT_EQ(primeira, Connection::kSessaoPerdida);
    EXPECT_EQ(segunda, u"2"_s);
    outra->ExecSQL(u"DROP TABLE sessao_pg"_s);
}

// A PostgreSQL server of this test's own, so that restarting it disturbs no other test.
class ServidorPgProprio
{
public:
    ServidorPgProprio()
    {
        QFile::setPermissions(m_pasta.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                  | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                  | QFileDevice::ExeOther);
        Script({u"start-pg"_s, Pasta()});
        const QString env = QString::fromUtf8(LeArquivo(Pasta() + u"/env"_s));
        const auto valor = [&env](const QString &nome) {
            return QRegularExpression(u"%1=(\\S+)"_s.arg(nome)).match(env).captured(1);
        };
        servidor.dialeto = Dialeto::PostgreSQL;
        servidor.host = valor(u"PANDRIVEL_TEST_PG_HOST"_s);
        servidor.porta = valor(u"PANDRIVEL_TEST_PG_PORT"_s).toInt();
        servidor.usuario = valor(u"PANDRIVEL_TEST_PG_USER"_s);
        servidor.senha = valor(u"PANDRIVEL_TEST_PG_PASSWORD"_s);
    }
    ~ServidorPgProprio() { Script({u"stop"_s, Pasta()}); }
    ServidorPgProprio(const ServidorPgProprio &) = delete;
    ServidorPgProprio &operator=(const ServidorPgProprio &) = delete;

    // pg_ctl on this server: "restart", "stop", "start" with their options.
    void PgCtl(const QStringList &argumentos) { Script(QStringList{u"pg-ctl"_s, Pasta()} + argumentos); }

    ServidorTeste servidor;

private:
    QString Pasta() const { return m_pasta.path() + u"/srv"_s; }
    static void Script(const QStringList &argumentos)
    {
        QProcess p;
        p.start(u"bash"_s, QStringList{PastaTestes() + u"/../scripts/test-servers.sh"_s} + argumentos);
        if (!EsperaProcesso(p, 90000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            throw Exception(
                u"test-servers.sh %1: %2"_s.arg(argumentos.join(u' '), QString::fromUtf8(p.readAllStandardError())));
    }

    QTemporaryDir m_pasta;
};

// The server restarted (fast and immediate shutdown) and stopped for a while under open
// connections: each comes back with its settings; one idle in a transaction fails once.
TEST(SessaoPgReiniciada, ServidorReiniciadoSobConexoesAbertas)
{
    if (!ServidoresExigidos() && !ServidorDoAmbiente(Dialeto::PostgreSQL))
        GTEST_SKIP() << "sem servidor de teste (rode ./test.sh)";
    ServidorPgProprio proprio;
    auto ociosa = ConexaoPg(proprio.servidor, u"postgres"_s);
    auto emTransacao = ConexaoPg(proprio.servidor, u"postgres"_s);
    const QString ajustes = AjustesDaSessaoPg(*ociosa);
    Executa(*ociosa, u"CREATE TABLE reinicio (n INTEGER)"_s);

    for (const QString &modo : {u"fast"_s, u"immediate"_s}) {
        SCOPED_TRACE(modo.toStdString());
        const QString pid = Valor(*ociosa, u"SELECT pg_backend_pid()"_s);
        emTransacao->StartTransaction();
        Executa(*emTransacao, u"INSERT INTO reinicio VALUES (1)"_s);
        proprio.PgCtl({u"restart"_s, u"-m"_s, modo});

        EXPECT_EQ(Valor(*ociosa, u"SELECT 2"_s), u"2"_s);
        EXPECT_NE(Valor(*ociosa, u"SELECT pg_backend_pid()"_s), pid);
        EXPECT_EQ(AjustesDaSessaoPg(*ociosa), ajustes);
        EXPECT_EQ(ValorOuErro(*emTransacao, u"SELECT 1"_s), Connection::kSessaoPerdida);
        emTransacao->Rollback();
        EXPECT_EQ(Valor(*emTransacao, u"SELECT count(*) FROM reinicio"_s), u"0"_s);
    }

    // Stopped under a read and a change in flight and a transaction: a new session does not open
    // at once, so each failure is one error entry and what the clerk reads does not say the
    // connection was made again; the transaction's Rollback is done. An idle connection's
    // statement says the server cannot be reached. Started again, the next statements work.
    auto leitura = ConexaoPg(proprio.servidor, u"postgres"_s);
    auto escrita = ConexaoPg(proprio.servidor, u"postgres"_s);
    std::atomic<int> entradas[4] = {0, 0, 0, 0};
    Connection *conexoes[4] = {leitura.get(), escrita.get(), emTransacao.get(), ociosa.get()};
    for (int i = 0; i < 4; ++i)
        conexoes[i]->SetErrorHook([&entradas, i](const QString &, const QString &, bool) { ++entradas[i]; });
    emTransacao->StartTransaction();
    Executa(*emTransacao, u"INSERT INTO reinicio VALUES (1)"_s);
    const QString grava = u"INSERT INTO reinicio SELECT 3 FROM pg_sleep(60)"_s;
    QString lida, gravada;
    std::thread threadLeitura([&] { lida = Desfecho([&] { Valor(*leitura, u"SELECT pg_sleep(60)"_s); }); });
    std::thread threadEscrita([&] { gravada = Desfecho([&] { Executa(*escrita, grava); }); });
    QElapsedTimer relogio;
    relogio.start();
    while (Valor(*ociosa,
                 u"SELECT count(*) FROM pg_stat_activity WHERE state = 'active'"
                 " AND query LIKE '%pg_sleep(60)%' AND pid <> pg_backend_pid()"_s)
               != u"2"_s
           && relogio.elapsed() < 10000)
        QThread::msleep(20);
    proprio.PgCtl({u"stop"_s, u"-m"_s, u"fast"_s});
    threadLeitura.join();
    threadEscrita.join();
    EXPECT_EQ(lida, Connection::kSessaoNaoRefeita);
    EXPECT_EQ(gravada, u"incerto: "_s + Connection::MensagemResultadoIncerto(grava, false));
    EXPECT_NO_THROW(emTransacao->Rollback());
    const QString parado = ValorOuErro(*ociosa, u"SELECT 2"_s);
    EXPECT_TRUE(parado.startsWith(u"Não foi possível conectar ao banco de dados."_s)) << parado.toStdString();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(entradas[i], 1);
    }
    proprio.PgCtl({u"start"_s});
    for (Connection *conexao : conexoes)
        EXPECT_EQ(Valor(*conexao, u"SELECT 2"_s), u"2"_s);
    EXPECT_EQ(AjustesDaSessaoPg(*ociosa), ajustes);
    EXPECT_EQ(Valor(*ociosa, u"SELECT count(*) FROM reinicio"_s), u"0"_s);
}

class ResultadoIncertoTest : public TesteComBanco
{ };

// The server did what was asked and the connection dropped before its answer: what may have
// written (a change outside a transaction, a COMMIT, a SELECT of a function that writes or of a
// built-in's name that a function of the database took, a DO) says the change may have been
// made and what to check; a statement inside a transaction, and a read of known built-ins, went
// with the session and say so. The next statement works.
TEST_P(ResultadoIncertoTest, RespostaPerdidaDepoisDaGravacao)
{
    const bool mysql = GetParam() == Dialeto::MySQL;
    Banco().Executa(u"CREATE TABLE incerto (id INTEGER PRIMARY KEY, n INTEGER)"_s);
    Banco().Executa(u"INSERT INTO incerto VALUES (1, 0)"_s);
    Banco().Executa(mysql ? u"CREATE FUNCTION incerto_soma(k INTEGER) RETURNS INTEGER MODIFIES SQL DATA"
                            " BEGIN UPDATE incerto SET n = n + k WHERE id = 1; RETURN k; END"_s
                          : u"CREATE FUNCTION incerto_soma(k INTEGER) RETURNS INTEGER LANGUAGE sql AS"
                            " $$ UPDATE incerto SET n = n + k WHERE id = 1 RETURNING k $$"_s);
    auto outra = ConexaoDeTeste(Banco());
    RelayQuePerdeResposta relay(Banco().Servidor().host, Banco().Servidor().porta);
    const std::unique_ptr<Connection> pelaRelay = ConexaoDeTeste(Banco(), relay.Porta());
    Connection &estacao = *pelaRelay;
    // A built-in's name taken by a function of the database once the session is open: on
    // PostgreSQL an overload in public with other argument types; on MySQL a name that is a
    // built-in on PostgreSQL only.
    Banco().Executa(mysql ? u"CREATE FUNCTION strpos(k INTEGER) RETURNS INTEGER MODIFIES SQL DATA"
                            " BEGIN UPDATE incerto SET n = n + k WHERE id = 1; RETURN k; END"_s
                          : u"CREATE FUNCTION public.lower(k INTEGER) RETURNS INTEGER LANGUAGE sql AS"
                            " $$ UPDATE incerto SET n = n + k WHERE id = 1 RETURNING k $$"_s);
    const auto executa = [&estacao](const QString &sql) { return [&estacao, sql] { Executa(estacao, sql); }; };
    const auto incerto = [](const QString &sql) { return u"incerto: "_s + Connection::MensagemResultadoIncerto(sql); };
    const QString atualiza = u"UPDATE incerto SET n = n + 1 WHERE id = 1"_s;
    const QString funcao = u"SELECT incerto_soma(100) AS n"_s;
    const QString sobreposta = mysql ? u"SELECT strpos(7000) AS n"_s : u"SELECT lower(7000) AS n"_s;
    const QString bloco =
        mysql ? u"DO incerto_soma(1000)"_s : u"DO $$ BEGIN UPDATE incerto SET n = n + 1000 WHERE id = 1; END $$"_s;

    const struct
    {
        const char *oque;
        QByteArray perde; // the request whose answer is lost
        std::function<void()> chamada;
        QString desfecho;
        int soma; // what the server made of it
    } casos[] = {
        {"UPDATE sem transação", "n = n + 1 ", executa(atualiza), incerto(atualiza), 1},
        {"COMMIT", "commit",
         [&] {
             estacao.StartTransaction();
             Executa(estacao, u"UPDATE incerto SET n = n + 10 WHERE id = 1"_s);
             estacao.Commit();
         },
         incerto(u"COMMIT"_s), 10},
        {"SELECT de função que grava", "incerto_soma(100)", executa(funcao), incerto(funcao), 100},
        {"SELECT de nome de embutida", "(7000)", executa(sobreposta), incerto(sobreposta), 7000},
        {"bloco DO", "1000", executa(bloco), incerto(bloco), 1000},
        {"dentro de transação", "n = n + 20000",
         [&] {
             estacao.StartTransaction();
             try {
                 Executa(estacao, u"UPDATE incerto SET n = n + 20000 WHERE id = 1"_s);
             } catch (...) {
                 estacao.Rollback();
                 throw;
             }
         },
         Connection::kSessaoPerdida, 0},
        {"leitura", "select n from incerto", executa(u"SELECT n FROM incerto WHERE id = 1"_s),
         Connection::kSessaoPerdida, 0},
        {"leitura com embutidas", "from incerto where 1",
         executa(u"SELECT coalesce(max(n), 0) FROM incerto WHERE 1 = 1"_s), Connection::kSessaoPerdida, 0},
    };
    int total = 0;
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.oque);
        relay.PerdeRespostaDe(caso.perde);
        EXPECT_EQ(Desfecho(caso.chamada), caso.desfecho);
        total += caso.soma;
        EXPECT_EQ(Valor(*outra, u"SELECT n FROM incerto WHERE id = 1"_s), QString::number(total));
        EXPECT_EQ(Valor(estacao, u"SELECT n FROM incerto WHERE id = 1"_s), QString::number(total));
    }
    // A text whose first statement reads and whose next one writes (PostgreSQL runs them in one
    // request; the MySQL server may stop between them when the answer is lost).
    if (!mysql) {
        const QString texto = u"SELECT 1; UPDATE incerto SET n = n + 300000 WHERE id = 1"_s;
        relay.PerdeRespostaDe("300000");
        EXPECT_EQ(Desfecho(executa(texto)), incerto(texto));
        EXPECT_EQ(Valor(*outra, u"SELECT n FROM incerto WHERE id = 1"_s), QString::number(total + 300000));
    }

    const QString mensagem = Connection::MensagemResultadoIncerto(atualiza);
    EXPECT_TRUE(mensagem.contains(u"não se sabe se a alteração foi gravada"_s)) << mensagem.toStdString();
    EXPECT_TRUE(mensagem.contains(u"\"incerto\""_s)) << mensagem.toStdString();
    EXPECT_FALSE(mensagem.contains(u"Tente de novo"_s)) << mensagem.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Dialetos, ResultadoIncertoTest, DialetosDeTeste(), NomeDialeto);

// The server ends an idle session and its notice comes through, but the connection in between
// holds the socket open: the notice alone tells that the session is gone, and the next statement
// runs on a new session instead of failing on the old one.
TEST_F(SessaoPgEncerrada, AvisoDeFimComSocketAberto)
{
    RelayQuePerdeResposta relay(Banco().Servidor().host, Banco().Servidor().porta);
    relay.SeguraFimDoServidor();
    ServidorTeste viaRelay = Banco().Servidor();
    viaRelay.host = u"127.0.0.1"_s;
    viaRelay.porta = relay.Porta();
    auto estacao = ConexaoPg(viaRelay, Banco().Nome());
    auto outra = ConexaoDeTeste(Banco());
    const QString pid = PidDaSessao(*estacao);
    EncerraSessaoPeloServidor(pid, [&outra](const QString &sql) { return Valor(*outra, sql); });
    QElapsedTimer relogio;
    relogio.start();
    while (relay.FinsDoServidor() == 0 && relogio.elapsed() < 10000)
        QThread::msleep(20);
    ASSERT_EQ(relay.FinsDoServidor(), 1);

    EXPECT_EQ(ValorOuErro(*estacao, u"SELECT 2"_s), u"2"_s);
    EXPECT_NE(PidDaSessao(*estacao), pid);
}

// After the login another role, given CREATE on the tables' schema, makes a look-alike of "=" for
// varchar: the session already open goes on, but a new one (another thread's, or one opened after
// the server ended it) is not opened, the failure naming it and who may remove it. Once removed,
// both open again.
TEST_F(SessaoPgEncerrada, ParecidaFeitaDepoisDoLoginFechaNovasSessoes)
{
    BancoTeste banco(Banco().Servidor());
    PapelDeTeste outro(banco);
    banco.Executa(u"GRANT CREATE ON SCHEMA public TO "_s + outro.Nome());
    auto estacao = ConexaoPg(banco.Servidor(), banco.Nome());
    auto outra = ConexaoDeTeste(banco);
    ASSERT_EQ(outro.Executa(u"CREATE FUNCTION public.igual_parecido(varchar, varchar) RETURNS boolean LANGUAGE sql"
                            u" AS 'SELECT true'; CREATE OPERATOR public.= (LEFTARG = varchar, RIGHTARG = varchar,"
                            u" FUNCTION = public.igual_parecido)"_s),
              u"FEITO"_s);
    const QString nomeada = u"O esquema \"public\", onde estão as tabelas do sistema, contém \"public.=(character "
                            u"varying,character varying)\", do papel \"%1\""_s.arg(outro.Nome());
    const auto naThread = [&](const QString &sql) {
        QString resultado;
        std::thread thread([&] { resultado = ValorOuErro(*estacao, sql); });
        thread.join();
        return resultado;
    };

    EXPECT_EQ(ValorOuErro(*estacao, u"SELECT 1"_s), u"1"_s);
    const QString daThread = naThread(u"SELECT 1"_s);
    EncerraSessaoPg(*outra, PidDaSessao(*estacao));
    const QString reaberta = ValorOuErro(*estacao, u"SELECT 1"_s);
    for (const QString &erro : {daThread, reaberta}) {
        EXPECT_TRUE(erro.contains(u"Não foi possível conectar ao banco de dados."_s)) << erro.toStdString();
        EXPECT_TRUE(erro.contains(nomeada)) << erro.toStdString();
        EXPECT_TRUE(erro.contains(u"O sistema não abre outra sessão no banco de dados enquanto ele existir."_s))
            << erro.toStdString();
    }

    ASSERT_EQ(outro.Executa(u"DROP FUNCTION public.igual_parecido(varchar, varchar) CASCADE"_s), u"FEITO"_s);
    EXPECT_EQ(naThread(u"SELECT 2"_s), u"2"_s);
    EXPECT_EQ(ValorOuErro(*estacao, u"SELECT 2"_s), u"2"_s);
}

// After the login the database's default search path comes to name only a schema that does not
// exist: a session opened again (after the server ended it, or another thread's) is not opened and
// reads the text the login reads, never a bare missing relation. Once the path names the tables'
// schema again, both open.
TEST_F(SessaoPgEncerrada, CaminhoSemEsquemaDasTabelasFechaNovasSessoes)
{
    BancoTeste banco(Banco().Servidor());
    banco.Executa(u"CREATE TABLE public.sessao_caminho (n INTEGER); INSERT INTO public.sessao_caminho VALUES (7)"_s);
    auto estacao = ConexaoPg(banco.Servidor(), banco.Nome());
    auto outra = ConexaoDeTeste(banco);
    ASSERT_EQ(ValorOuErro(*estacao, u"SELECT n FROM sessao_caminho"_s), u"7"_s);
    banco.Executa(u"ALTER DATABASE %1 SET search_path = esquema_ausente"_s.arg(banco.Nome()));
    const auto naThread = [&](const QString &sql) {
        QString resultado;
        std::thread thread([&] { resultado = ValorOuErro(*estacao, sql); });
        thread.join();
        return resultado;
    };
    const QString daThread = naThread(u"SELECT n FROM sessao_caminho"_s);
    EncerraSessaoPg(*outra, PidDaSessao(*estacao));
    const QString reaberta = ValorOuErro(*estacao, u"SELECT n FROM sessao_caminho"_s);
    for (const QString &erro : {daThread, reaberta}) {
        EXPECT_TRUE(erro.contains(u"Não foi possível conectar ao banco de dados."_s)) << erro.toStdString();
        EXPECT_TRUE(erro.contains(u"Nenhum dos esquemas do caminho de busca (search_path) do banco de dados existe: a "
                                  "atualização não tem onde encontrar nem criar as tabelas do sistema."_s))
            << erro.toStdString();
        EXPECT_FALSE(erro.contains(u"does not exist"_s)) << erro.toStdString();
    }

    banco.Executa(u"ALTER DATABASE %1 SET search_path = esquema_ausente, public"_s.arg(banco.Nome()));
    EXPECT_EQ(naThread(u"SELECT n FROM sessao_caminho"_s), u"7"_s);
    EXPECT_EQ(ValorOuErro(*estacao, u"SELECT n FROM sessao_caminho"_s), u"7"_s);
}

class TransacaoSemSessaoTest : public TesteComBanco
{ };

// The server ends the session in the middle of a transaction, one level deep and nested: the
// statement that finds it gone fails, and so does every later one until the transaction is
// ended, so nothing runs outside it on the new session and nothing of it stays. Rollback ends
// it, Commit too with the failure; each failure is one error entry.
TEST_P(TransacaoSemSessaoTest, CadaComandoFalhaAteOFim)
{
    Banco().Executa(u"CREATE TABLE sem_sessao (n INTEGER)"_s);
    auto outra = ConexaoDeTeste(Banco());
    auto estacao = ConexaoDeTeste(Banco());
    int entradas = 0;
    estacao->SetErrorHook([&entradas](const QString &, const QString &, bool) { ++entradas; });
    const auto insere = [&estacao](int n) {
        return [&estacao, n] { Executa(*estacao, u"INSERT INTO sem_sessao VALUES (%1)"_s.arg(n)); };
    };
    const auto linhas = [&outra] { return Valor(*outra, u"SELECT COUNT(*) FROM sem_sessao"_s); };

    for (const int niveis : {1, 2}) {
        for (const bool confirma : {false, true}) {
            SCOPED_TRACE(testing::Message() << niveis << (confirma ? " nível(is), Commit" : " nível(is), Rollback"));
            entradas = 0;
            for (int i = 0; i < niveis; ++i)
                estacao->StartTransaction();
            insere(1)();
            insere(2)();
            EncerraSessao(*estacao, *outra);
            EXPECT_EQ(mensagemDe<EDatabaseError>(insere(3)), Connection::kSessaoPerdida);
            EXPECT_EQ(mensagemDe<EDatabaseError>(insere(4)), Connection::kTransacaoSemSessao);
            EXPECT_EQ(ValorOuErro(*estacao, u"SELECT COUNT(*) FROM sem_sessao"_s), Connection::kTransacaoSemSessao);
            int falhas = 3;
            if (niveis == 2) {
                // The inner level ends as asked; the outer one still has no session.
                EXPECT_NO_THROW(confirma ? estacao->Commit() : estacao->Rollback());
                EXPECT_EQ(mensagemDe<EDatabaseError>(insere(5)), Connection::kTransacaoSemSessao);
                EXPECT_EQ(mensagemDe<EDatabaseError>([&] { estacao->StartTransaction(); }),
                          Connection::kTransacaoSemSessao);
                falhas += 2;
            }
            if (confirma) {
                EXPECT_EQ(mensagemDe<EDatabaseError>([&] { estacao->Commit(); }), Connection::kTransacaoSemSessao);
                ++falhas;
            } else {
                EXPECT_NO_THROW(estacao->Rollback());
            }
            EXPECT_EQ(entradas, falhas);
            EXPECT_EQ(linhas(), u"0"_s);

            // Ended: the statements after it run on the new session, a new transaction too.
            insere(6)();
            EXPECT_EQ(linhas(), u"1"_s);
            estacao->StartTransaction();
            insere(7)();
            estacao->Rollback();
            EXPECT_EQ(linhas(), u"1"_s);
            EXPECT_EQ(entradas, falhas);
            Executa(*outra, u"DELETE FROM sem_sessao"_s);
        }
    }
}

// A transaction begun and ended by the caller's own statements, through the connection or a
// query, is the connection's: when the session ends under it, the statement that finds it gone
// fails, every later one too until its COMMIT (which fails) or ROLLBACK, and nothing of it stays;
// the statements after it work. A text that mixes such a statement with others, or a form the
// connection does not follow, is refused before anything is sent.
TEST_P(TransacaoSemSessaoTest, TransacaoPeloProprioComando)
{
    const bool mysql = GetParam() == Dialeto::MySQL;
    Banco().Executa(u"CREATE TABLE por_comando (n INTEGER)"_s);
    auto outra = ConexaoDeTeste(Banco());
    auto estacao = ConexaoDeTeste(Banco());
    int entradas = 0;
    estacao->SetErrorHook([&entradas](const QString &, const QString &, bool) { ++entradas; });
    const auto insere = [&estacao](int n) {
        return [&estacao, n] { estacao->ExecSQL(u"INSERT INTO por_comando VALUES (%1)"_s.arg(n)); };
    };
    const auto linhas = [&outra] { return Valor(*outra, u"SELECT COUNT(*) FROM por_comando"_s); };
    const std::function<void(const QString &)> pelaConexao = [&estacao](const QString &sql) { estacao->ExecSQL(sql); };
    const std::function<void(const QString &)> pelaConsulta = [&estacao](const QString &sql) {
        Executa(*estacao, sql);
    };

    const struct
    {
        const char *via;
        const std::function<void(const QString &)> &executa;
        QString inicio;
        QString fim;
        bool confirma;
    } casos[] = {
        {"conexão", pelaConexao, u"BEGIN"_s, u"COMMIT"_s, true},
        {"conexão", pelaConexao, u"START TRANSACTION READ WRITE"_s, u"ROLLBACK"_s, false},
        {"consulta", pelaConsulta, u"/* abre */ begin work;"_s, u"COMMIT WORK"_s, true},
        {"consulta", pelaConsulta, u"START TRANSACTION"_s, mysql ? u"ROLLBACK WORK"_s : u"END"_s, !mysql},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(testing::Message() << caso.via << ": " << caso.inicio.toStdString() << " / "
                                        << caso.fim.toStdString());
        entradas = 0;
        caso.executa(caso.inicio);
        insere(1)();
        EncerraSessao(*estacao, *outra);
        EXPECT_EQ(mensagemDe<EDatabaseError>(insere(2)), Connection::kSessaoPerdida);
        EXPECT_EQ(mensagemDe<EDatabaseError>(insere(3)), Connection::kTransacaoSemSessao);
        int falhas = 2;
        if (caso.confirma) {
            EXPECT_EQ(mensagemDe<EDatabaseError>([&] { caso.executa(caso.fim); }), Connection::kTransacaoSemSessao);
            ++falhas;
        } else {
            EXPECT_NO_THROW(caso.executa(caso.fim));
        }
        EXPECT_EQ(entradas, falhas);
        EXPECT_EQ(linhas(), u"0"_s);

        // Ended: the next statement runs on the new session, and a transaction without a lost
        // session keeps what its COMMIT confirms and nothing its ROLLBACK undoes.
        insere(4)();
        EXPECT_EQ(linhas(), u"1"_s);
        caso.executa(caso.inicio);
        insere(5)();
        EXPECT_EQ(linhas(), u"1"_s);
        caso.executa(caso.fim);
        EXPECT_EQ(linhas(), caso.confirma ? u"2"_s : u"1"_s);
        EXPECT_EQ(entradas, falhas);
        Executa(*outra, u"DELETE FROM por_comando"_s);
    }

    // Refused unsent, inside a transaction and outside one: nothing of the text runs, and the
    // transaction goes on.
    const QString misturados[] = {u"BEGIN; INSERT INTO por_comando VALUES (6)"_s,
                                  u"INSERT INTO por_comando VALUES (6); COMMIT"_s,
                                  u"SELECT 1; ROLLBACK -- e depois\n"_s};
    const QString naoAcompanhados[] = {u"COMMIT AND CHAIN"_s,
                                       mysql ? u"SET autocommit = 0"_s : u"PREPARE TRANSACTION 'x'"_s};
    for (const bool emTransacao : {false, true}) {
        SCOPED_TRACE(emTransacao ? "em transação" : "fora de transação");
        if (emTransacao) {
            pelaConexao(u"BEGIN"_s);
            insere(7)();
        }
        for (const auto &executa : {pelaConexao, pelaConsulta}) {
            for (const QString &sql : misturados)
                EXPECT_EQ(mensagemDe<EDatabaseError>([&] { executa(sql); }), Connection::kTransacaoMisturada)
                    << sql.toStdString();
            for (const QString &sql : naoAcompanhados)
                EXPECT_EQ(mensagemDe<EDatabaseError>([&] { executa(sql); }), Connection::kTransacaoNaoAcompanhada)
                    << sql.toStdString();
        }
        EXPECT_EQ(linhas(), u"0"_s);
        if (emTransacao) {
            EXPECT_EQ(mensagemDe<EDatabaseError>([&] { pelaConsulta(u"BEGIN ISOLATION LEVEL SERIALIZABLE"_s); }),
                      Connection::kModosEmTransacaoAberta);
            pelaConexao(u"COMMIT"_s);
            EXPECT_EQ(linhas(), u"1"_s);
        }
    }

    // A COMMIT that the server turns into a rollback (PostgreSQL, after a failed statement)
    // reports the failure.
    if (!mysql) {
        pelaConexao(u"BEGIN"_s);
        insere(8)();
        EXPECT_THROW(pelaConexao(u"INSERT INTO por_comando VALUES ('x')"_s), EDatabaseError);
        EXPECT_THROW(pelaConexao(u"COMMIT"_s), EDatabaseError);
        EXPECT_EQ(linhas(), u"1"_s);
    }
}

// MariaDB runs the text of an executable comment; one that begins, ends or changes the
// transaction is refused unsent, through the connection and a query, so no transaction is open
// on the server that the connection does not know of, and one the connection opened goes on:
// when its session then ends, the inserts after it fail and so does its COMMIT, and nothing of
// it stays. A comment before a stored program's first word does not hide its body's ";".
TEST_P(TransacaoSemSessaoTest, ComentarioExecutavelQueControlaATransacao)
{
    if (GetParam() != Dialeto::MySQL)
        GTEST_SKIP() << "comentários executáveis são do MySQL";
    Banco().Executa(u"CREATE TABLE executavel (n INTEGER)"_s);
    auto outra = ConexaoDeTeste(Banco());
    auto estacao = ConexaoDeTeste(Banco());
    const auto insere = [&estacao](int n) {
        return [&estacao, n] { estacao->ExecSQL(u"INSERT INTO executavel VALUES (%1)"_s.arg(n)); };
    };
    const auto linhas = [&outra] { return Valor(*outra, u"SELECT COUNT(*) FROM executavel"_s); };
    const std::function<void(const QString &)> vias[] = {[&estacao](const QString &sql) { estacao->ExecSQL(sql); },
                                                         [&estacao](const QString &sql) { Executa(*estacao, sql); }};
    const QString textos[] = {u"/*!40000 START TRANSACTION */"_s,
                              u"/*!BEGIN*/"_s,
                              u"/*M!100000 START TRANSACTION */"_s,
                              u"/*!COMMIT*/"_s,
                              u"/*M! ROLLBACK */"_s,
                              u"/*!40101 SET autocommit = 0 */"_s,
                              u"SELECT 1 /*!; COMMIT */"_s,
                              u"COMMIT /*! AND CHAIN */"_s};
    for (const QString &texto : textos) {
        for (const auto &executa : vias) {
            SCOPED_TRACE(texto.toStdString());
            EXPECT_EQ(mensagemDe<EDatabaseError>([&] { executa(texto); }), Connection::kTransacaoEmComentario);
            EXPECT_EQ(Valor(*estacao, u"SELECT CONCAT(@@in_transaction + 0, '/', @@autocommit + 0)"_s), u"0/1"_s);

            estacao->ExecSQL(u"BEGIN"_s);
            insere(1)();
            EXPECT_EQ(mensagemDe<EDatabaseError>([&] { executa(texto); }), Connection::kTransacaoEmComentario);
            EncerraSessao(*estacao, *outra);
            EXPECT_EQ(mensagemDe<EDatabaseError>(insere(2)), Connection::kSessaoPerdida);
            EXPECT_EQ(mensagemDe<EDatabaseError>(insere(3)), Connection::kTransacaoSemSessao);
            EXPECT_EQ(mensagemDe<EDatabaseError>([&] { estacao->ExecSQL(u"COMMIT"_s); }),
                      Connection::kTransacaoSemSessao);
            EXPECT_EQ(linhas(), u"0"_s);
        }
    }

    estacao->ExecSQL(u"/* c */ CREATE PROCEDURE p() BEGIN INSERT INTO executavel VALUES (4); COMMIT; END"_s);
    estacao->ExecSQL(u"CALL p()"_s);
    EXPECT_EQ(linhas(), u"1"_s);
}

INSTANTIATE_TEST_SUITE_P(Dialetos, TransacaoSemSessaoTest, DialetosDeTeste(), NomeDialeto);

} // namespace
