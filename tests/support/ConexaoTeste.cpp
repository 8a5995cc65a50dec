/*
 * Opens program connections to a throwaway test database, in this process or in a child run of the
 * same test binary, and ends PostgreSQL sessions from the server's side. The settings come from
 * the BancoTeste, or in a child from one environment variable that the parent filled, so writer
 * and reader must agree on its layout. Server settings that a session takes up at its start are
 * changed before connecting.
 */
#include "ConexaoTeste.h"

#include "db/Query.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

using namespace Qt::StringLiterals;

std::unique_ptr<Connection> ConexaoDeTeste(const BancoTeste &banco, int porta)
{
    auto conexao = std::make_unique<Connection>();
    const ServidorTeste &s = banco.Servidor();
    conexao->SetProviderName(s.Provedor());
    conexao->SetServer(porta > 0 ? u"127.0.0.1"_s : s.host);
    conexao->SetPort(porta > 0 ? porta : s.porta);
    conexao->SetUsername(s.usuario);
    conexao->SetPassword(s.senha);
    conexao->SetDatabase(banco.Nome());
    conexao->Connect();
    return conexao;
}

std::unique_ptr<Connection> ConexaoComLeituraAntiga(BancoTeste &banco)
{
    if (banco.dialeto() == Dialeto::PostgreSQL) {
        // A database-level setting reaches just the sessions that start after it, so it must come
        // before the connection below.
        banco.Executa(u"ALTER DATABASE \"%1\" SET standard_conforming_strings = off"_s.arg(banco.Nome()));
        return ConexaoDeTeste(banco);
    }
    QSqlQuery q(banco.Conexao());
    if (!q.exec(u"SELECT @@GLOBAL.sql_mode"_s) || !q.next())
        throw Exception(u"sql_mode do servidor ilegível"_s);
    // Kept to be put back on both paths below. A mode "A,B" becomes "A,B,NO_BACKSLASH_ESCAPES"; an
    // empty one gets the new mode alone, without a leading comma.
    const QString antes = q.value(0).toString();
    banco.Executa(u"SET GLOBAL sql_mode = '%1'"_s.arg(antes.isEmpty() ? u"NO_BACKSLASH_ESCAPES"_s
                                                                      : antes + u",NO_BACKSLASH_ESCAPES"_s));
    std::unique_ptr<Connection> conexao;
    try {
        conexao = ConexaoDeTeste(banco);
    } catch (...) {
        banco.Executa(u"SET GLOBAL sql_mode = '%1'"_s.arg(antes));
        throw;
    }
    // The session copied the global mode when it opened, so it keeps NO_BACKSLASH_ESCAPES while
    // later sessions get the old mode again.
    banco.Executa(u"SET GLOBAL sql_mode = '%1'"_s.arg(antes));
    return conexao;
}

QString PidDaSessao(Connection &conexao)
{
    Query q(&conexao);
    q.SetSQL(u"SELECT pg_backend_pid()"_s);
    q.Open();
    return q.FieldAt(0).AsString();
}

void EncerraSessaoPeloServidor(const QString &pid, const std::function<QString(const QString &)> &valor)
{
    valor(u"SELECT pg_terminate_backend(%1)"_s.arg(pid));
    QElapsedTimer relogio;
    relogio.start();
    // pg_terminate_backend just signals the session and may return before it is gone, hence the
    // polling.
    while (valor(u"SELECT count(*) FROM pg_stat_activity WHERE pid = %1"_s.arg(pid)) != u"0"_s
           && relogio.elapsed() < 10000)
        QThread::msleep(20);
}

void IniciaEstacaoFilha(QProcess &filho, const BancoTeste &banco, const char *variavel, const QString &filtro)
{
    const ServidorTeste &s = banco.Servidor();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The order of these six values is the one ConexaoDaEstacaoFilha reads by index.
    env.insert(QString::fromLatin1(variavel),
               QStringList{s.Provedor(), s.host, QString::number(s.porta), s.usuario, s.senha, banco.Nome()}.join(u'\n'));
    // With the parent's shard settings inherited, the child could assign the filtered test to
    // another shard and run nothing.
    env.remove(u"GTEST_TOTAL_SHARDS"_s);
    env.remove(u"GTEST_SHARD_INDEX"_s);
    filho.setProcessEnvironment(env);
    filho.setProcessChannelMode(QProcess::MergedChannels);
    filho.start(QCoreApplication::applicationFilePath(), {u"--gtest_filter="_s + filtro});
}

std::unique_ptr<Connection> ConexaoDaEstacaoFilha(const char *variavel)
{
    const QStringList dados = qEnvironmentVariable(variavel).split(u'\n');
    // An unset variable splits into one empty text, not six, which marks a process that is no
    // child.
    if (dados.size() != 6)
        return nullptr;
    auto conexao = std::make_unique<Connection>();
    conexao->SetProviderName(dados[0]);
    conexao->SetServer(dados[1]);
    conexao->SetPort(dados[2].toInt());
    conexao->SetUsername(dados[3]);
    conexao->SetPassword(dados[4]);
    conexao->SetDatabase(dados[5]);
    conexao->Connect();
    return conexao;
}
