/*
 * Creates throwaway databases on the test servers named by environment variables and drops them
 * when their owner goes. BancoTeste creates and drops through a SessaoAdmin and gives tests a
 * named connection of their own. The TesteComBanco and TesteComPostgres fixtures share one
 * database per dialect within a suite, while TesteComEsquema copies a template with the full
 * schema for each test. These databases live in function statics, which LiberaBancosDeTeste must
 * empty while the QCoreApplication still exists, because dropping one needs it.
 */
#include "BancoTeste.h"

#include "TestSupport.h"

#include "Exception.h"
#include "db/ScriptSql.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <map>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {
// The variable name follows the prefix, so the PostgreSQL host is read from
// PANDRIVEL_TEST_PG_HOST.
QString Prefixo(Dialeto d)
{
    return d == Dialeto::PostgreSQL ? u"PANDRIVEL_TEST_PG_"_s : u"PANDRIVEL_TEST_MY_"_s;
}

// Reuses the connection of that name if it exists, asking for it without opening it. One that is
// already open comes back as it is: the parameters set here count only at the next open. Throws
// when the server cannot be reached.
QSqlDatabase Conecta(const ServidorTeste &s, const QString &banco, const QString &nomeConexao)
{
    QSqlDatabase db = QSqlDatabase::contains(nomeConexao) ? QSqlDatabase::database(nomeConexao, false)
                                                           : QSqlDatabase::addDatabase(s.Driver(), nomeConexao);
    db.setHostName(s.host);
    db.setPort(s.porta);
    db.setUserName(s.usuario);
    db.setPassword(s.senha);
    db.setDatabaseName(banco);
    if (db.isOpen())
        return db;
    if (!db.open())
        throw Exception(u"Servidor de teste %1:%2 inacessível: %3"_s.arg(s.host).arg(s.porta).arg(db.lastError().text()));
    // What a test stores straight stands for rows stored earlier, whatever the manifest's state now.
    if (s.Driver() == u"QPSQL"_s)
        QSqlQuery(db).exec(u"SET programa_mdfe.escrita_de_manutencao = 'on'"_s);
    return db;
}

void ExecutaEm(QSqlDatabase db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw Exception(u"%1: %2"_s.arg(sql, q.lastError().text()));
}

// Holds an entry only for a dialect whose database was created; ObtemBanco fills it and the
// suites' teardown clears it.
std::map<Dialeto, std::unique_ptr<BancoTeste>> &Bancos()
{
    static std::map<Dialeto, std::unique_ptr<BancoTeste>> bancos;
    return bancos;
}

std::unique_ptr<BancoTeste> &BancoComEsquema()
{
    static std::unique_ptr<BancoTeste> banco;
    return banco;
}

struct ScriptEsquema
{
    int numero;
    QString nome;
    QString texto;
};

// The scripts come in file name order, which is also the order they are applied in, so the numbers
// need leading zeros to sort right. The number is the part before the first underscore:
// "003_x.sql" gives 3. An empty folder throws, so that a wrong path does not pass for an empty
// schema.
QList<ScriptEsquema> ScriptsEsquema()
{
    QDir pasta(PastaTestes() + QStringLiteral("/../resources/sql"));
    QList<ScriptEsquema> scripts;
    for (const QString &nome : pasta.entryList({u"*.sql"_s}, QDir::Files, QDir::Name)) {
        QFile arquivo(pasta.filePath(nome));
        if (!arquivo.open(QIODevice::ReadOnly))
            throw Exception(u"Script %1 ilegível"_s.arg(nome));
        scripts.append({nome.section(u'_', 0, 0).toInt(), nome, QString::fromUtf8(arquivo.readAll())});
    }
    if (scripts.isEmpty())
        throw Exception(u"Nenhum script em %1"_s.arg(pasta.path()));
    return scripts;
}

// The connection to the server's maintenance database that makes and drops the test databases:
// one per server, kept open in the main thread (a new session costs the server a process and
// its start-up every time); another thread gets one of its own, closed after use.
class SessaoAdmin
{
public:
    explicit SessaoAdmin(const ServidorTeste &s)
        : m_propria(QThread::currentThread() != QCoreApplication::instance()->thread())
    {
        m_nome = u"admin_%1_%2_%3"_s.arg(s.Driver(), s.host).arg(s.porta);
        // A Qt SQL connection may be used only in the thread that made it, so the thread id keeps
        // the names apart.
        if (m_propria)
            m_nome += u"_"_s + QString::number(reinterpret_cast<quintptr>(QThread::currentThreadId()));
        m_db = Conecta(s, s.dialeto == Dialeto::PostgreSQL ? u"postgres"_s : QString(), m_nome);
        // A session the server dropped (restarted, or ended by a test) is opened again.
        if (!m_propria && !QSqlQuery(m_db).exec(u"SELECT 1"_s)) {
            // Conecta would hand back a connection that still counts as open, so it is closed
            // first to force a new session.
            m_db.close();
            m_db = Conecta(s, s.dialeto == Dialeto::PostgreSQL ? u"postgres"_s : QString(), m_nome);
        }
    }
    ~SessaoAdmin()
    {
        if (!m_propria)
            return;
        m_db.close();
        // The member must let go of the connection before removeDatabase, or Qt warns that it is
        // still in use.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_nome);
    }
    SessaoAdmin(const SessaoAdmin &) = delete;
    SessaoAdmin &operator=(const SessaoAdmin &) = delete;
    QSqlDatabase &Db() { return m_db; }

private:
    bool m_propria;
    QString m_nome;
    QSqlDatabase m_db;
};

void CriaDoModelo(QSqlDatabase admin, const QString &nome, const QString &modelo)
{
    // Copied as files: a copy block by block through the write-ahead log costs the server twice
    // the time for a database this small. The template refuses copies while a connection that
    // just closed is still leaving.
    for (int tentativa = 0;; ++tentativa) {
        QSqlQuery q(admin);
        if (q.exec(u"CREATE DATABASE %1 TEMPLATE %2 STRATEGY FILE_COPY"_s.arg(nome, modelo)))
            return;
        // Only the refusal for a template in use is worth waiting for; other errors throw at once.
        // With 100 pauses of 100 ms, the wait comes to about 10 seconds before giving up.
        if (tentativa == 100 || !q.lastError().text().contains(u"being accessed"_s))
            throw Exception(u"CREATE DATABASE %1: %2"_s.arg(nome, q.lastError().text()));
        QThread::msleep(100);
    }
}

// Returns the dialect's shared database, creating it on first use. Without a server, or when the
// creation fails, it returns null and puts the reason in erro if given.
BancoTeste *ObtemBanco(Dialeto d, QString *erro = nullptr)
{
    auto &bancos = Bancos();
    if (auto it = bancos.find(d); it != bancos.end())
        return it->second.get();
    const auto servidor = ServidorDoAmbiente(d);
    if (!servidor) {
        if (erro)
            *erro = u"o servidor %1 de teste não foi informado"_s
                        .arg(d == Dialeto::PostgreSQL ? u"PostgreSQL"_s : u"MariaDB"_s);
        return nullptr;
    }
    try {
        // The right side is evaluated before the map entry is made, so a failed creation leaves no
        // null entry behind and the next call tries again.
        bancos[d] = std::make_unique<BancoTeste>(*servidor);
    } catch (const Exception &e) {
        if (erro)
            *erro = e.Message();
        return nullptr;
    }
    return bancos[d].get();
}

// Fails (fatally, so the test body does not run) when the servers are required.
void PreparaBanco(Dialeto d)
{
    QString erro;
    if (ObtemBanco(d, &erro))
        return;
    // A server that was named but does not work is a failure; the skip is left for runs where no
    // server was asked for. Both macros return from this function.
    if (ServidoresExigidos() || ServidorDoAmbiente(d))
        GTEST_FAIL() << erro.toStdString();
    GTEST_SKIP() << "sem servidor de teste (rode ./test.sh)";
}
} // namespace

// The host decides whether the server exists at all; the other variables are read as they are, and
// a missing port gives 0.
std::optional<ServidorTeste> ServidorDoAmbiente(Dialeto dialeto)
{
    const QString p = Prefixo(dialeto);
    const QString host = qEnvironmentVariable(qPrintable(p + u"HOST"_s));
    if (host.isEmpty())
        return std::nullopt;
    ServidorTeste s;
    s.dialeto = dialeto;
    s.host = host;
    s.porta = qEnvironmentVariableIntValue(qPrintable(p + u"PORT"_s));
    s.usuario = qEnvironmentVariable(qPrintable(p + u"USER"_s));
    s.senha = qEnvironmentVariable(qPrintable(p + u"PASSWORD"_s));
    return s;
}

// Naming one server makes both required: with only PostgreSQL given, the MariaDB tests fail
// instead of being skipped.
bool ServidoresExigidos()
{
    return qEnvironmentVariable("CI") == u"true"_s
           || ServidorDoAmbiente(Dialeto::PostgreSQL) || ServidorDoAmbiente(Dialeto::MySQL);
}

std::string NomeDialeto(const ::testing::TestParamInfo<Dialeto> &info)
{
    return info.param == Dialeto::PostgreSQL ? "PostgreSQL" : "MySQL";
}

::testing::internal::ParamGenerator<Dialeto> DialetosDeTeste()
{
    return ::testing::Values(Dialeto::PostgreSQL, Dialeto::MySQL);
}

// The process id and a random number below 1000000 keep parallel test programs apart, as in
// pandrivel_t_4321_57. With a template the new database starts as its copy, which uses PostgreSQL
// syntax; without one it is created empty. The test's own connection is only named here and opens
// at the first call of Conexao.
BancoTeste::BancoTeste(const ServidorTeste &servidor, const QString &modelo)
    : m_servidor(servidor)
{
    m_nome = u"pandrivel_t_%1_%2"_s.arg(QCoreApplication::applicationPid())
                 .arg(QRandomGenerator::global()->generate() % 1000000);
    {
        SessaoAdmin admin(servidor);
        if (modelo.isEmpty())
            ExecutaEm(admin.Db(), u"CREATE DATABASE "_s + m_nome);
        else
            CriaDoModelo(admin.Db(), m_nome, modelo);
    }
    m_nomeConexao = u"teste_"_s + m_nome;
}

BancoTeste::~BancoTeste()
{
    // The test's own connection goes first, so that it is not the one holding the database when it
    // is dropped.
    if (QSqlDatabase::contains(m_nomeConexao)) {
        QSqlDatabase::database(m_nomeConexao, false).close();
        QSqlDatabase::removeDatabase(m_nomeConexao);
    }
    try {
        SessaoAdmin admin(m_servidor);
        // FORCE makes PostgreSQL end sessions still using the database, which would otherwise
        // block the drop.
        if (m_servidor.dialeto == Dialeto::PostgreSQL)
            ExecutaEm(admin.Db(), u"DROP DATABASE IF EXISTS %1 WITH (FORCE)"_s.arg(m_nome));
        else
            ExecutaEm(admin.Db(), u"DROP DATABASE IF EXISTS %1"_s.arg(m_nome));
    } catch (const Exception &e) {
        // Reported, not thrown: an exception leaving a destructor would end the whole test
        // program.
        fprintf(stderr, "banco de teste %s não foi apagado: %s\n", qPrintable(m_nome), e.what());
    }
}

QSqlDatabase BancoTeste::Conexao()
{
    return Conecta(m_servidor, m_nome, m_nomeConexao);
}

// A failing statement marks the test as failed but does not stop it, so the lines after the call
// still run.
void BancoTeste::Executa(const QString &sql)
{
    try {
        ExecutaEm(Conexao(), sql);
    } catch (const Exception &e) {
        ADD_FAILURE() << e.what();
    }
}

void LiberaBancosDeTeste()
{
    // The databases go before the admin connections, since each drop goes through one and would
    // open it again.
    Bancos().clear();
    BancoComEsquema().reset();
    for (const QString &nome : QSqlDatabase::connectionNames()) {
        if (!nome.startsWith(u"admin_"_s))
            continue;
        QSqlDatabase::database(nome, false).close();
        QSqlDatabase::removeDatabase(nome);
    }
}

void TesteComBanco::TearDownTestSuite()
{
    // Tests of a suite share the database and see each other's changes; the next suite starts with
    // a new one.
    Bancos().clear();
}

void TesteComBanco::SetUp()
{
    PreparaBanco(GetParam());
}

BancoTeste &TesteComBanco::Banco()
{
    // Counts on SetUp having obtained the database; a null result is not checked here.
    return *ObtemBanco(GetParam());
}

void TesteComPostgres::TearDownTestSuite()
{
    Bancos().clear();
}

void TesteComPostgres::SetUp()
{
    PreparaBanco(Dialeto::PostgreSQL);
}

BancoTeste &TesteComPostgres::Banco()
{
    return *ObtemBanco(Dialeto::PostgreSQL);
}

// Returns the name of a database on this server that already holds the whole schema, building it
// if needed. The name comes from a digest of the script texts, so a changed script leads to a new
// template instead of a stale one. The mutex makes other threads of the process wait; the advisory
// lock does the same for other processes.
QString ModeloComEsquema(const ServidorTeste &servidor)
{
    // Found or made once per server in a process: the template stays until the server stops.
    static std::mutex trava;
    static std::map<QString, QString> modelos;
    const QString chave = u"%1:%2"_s.arg(servidor.host).arg(servidor.porta);
    std::lock_guard travado(trava);
    if (const auto it = modelos.find(chave); it != modelos.end())
        return it->second;
    const QList<ScriptEsquema> scripts = ScriptsEsquema();
    // The scripts are recorded as the upgrade records them (src/shell/uAtualizacao.cpp).
    static const QString kTabelaScripts = u"CREATE TABLE atualizacaobancomdfe (numero integer PRIMARY KEY,"
                                          u" nome varchar(100) NOT NULL, aplicadoem timestamp NOT NULL DEFAULT now())"_s;
    QCryptographicHash digest(QCryptographicHash::Md5);
    digest.addData(kTabelaScripts.toUtf8());
    for (const ScriptEsquema &s : scripts)
        digest.addData(s.texto.toUtf8());
    const QString modelo = u"pandrivel_modelo_"_s + QString::fromLatin1(digest.result().toHex().left(12));
    {
        SessaoAdmin admin(servidor);
        QSqlDatabase &db = admin.Db();
        // One process builds it; the others wait here and then find it.
        ExecutaEm(db, u"SELECT pg_advisory_lock(780512)"_s);
        // The session stays open: the lock is let go whatever happens.
        try {
            QSqlQuery existe(db);
            if (!existe.exec(u"SELECT 1 FROM pg_database WHERE datname = '%1'"_s.arg(modelo)) || !existe.next()) {
                // Built under a throwaway name and copied to the final one only when complete, so
                // a script that fails leaves no half-made template for others to find. The working
                // database is dropped at the end of this block.
                BancoTeste construcao(servidor);
                QSqlDatabase alvo = construcao.Conexao();
                for (const ScriptEsquema &s : scripts)
                    ExecutaScriptSql(alvo, s.texto);
                ExecutaEm(alvo, kTabelaScripts);
                for (const ScriptEsquema &s : scripts)
                    ExecutaEm(alvo, u"INSERT INTO atualizacaobancomdfe (numero, nome) VALUES (%1, '%2')"_s
                                        .arg(s.numero).arg(s.nome));
                // PostgreSQL does not copy a database that has sessions open, so this one must be
                // closed before the copy.
                alvo.close();
                CriaDoModelo(db, modelo, construcao.Nome());
            }
        } catch (...) {
            QSqlQuery(db).exec(u"SELECT pg_advisory_unlock(780512)"_s);
            throw;
        }
        ExecutaEm(db, u"SELECT pg_advisory_unlock(780512)"_s);
    }
    // Remembered only after success, so a failed build is tried again at the next call.
    modelos[chave] = modelo;
    return modelo;
}

// Applies the scripts numbered from numero to ate, both included: 5 and 7 run 5, 6 and 7. Each
// script shares a transaction with its row in atualizacaobancomdfe, so the record matches what was
// applied. If 6 fails, 5 stays committed, 6 is rolled back and 7 is not tried.
void AtualizaDesde(QSqlDatabase db, int numero, int ate)
{
    for (const ScriptEsquema &s : ScriptsEsquema()) {
        if (s.numero < numero || s.numero > ate)
            continue;
        if (!db.transaction())
            throw Exception(u"BEGIN: %1"_s.arg(db.lastError().text()));
        try {
            ExecutaScriptSql(db, s.texto);
            ExecutaEm(db, u"INSERT INTO atualizacaobancomdfe (numero, nome) VALUES (%1, '%2')"_s.arg(s.numero).arg(s.nome));
        } catch (...) {
            db.rollback();
            throw;
        }
        if (!db.commit())
            throw Exception(u"COMMIT: %1"_s.arg(db.lastError().text()));
    }
}

void TesteComEsquema::TearDownTestSuite()
{
    BancoComEsquema().reset();
}

void TesteComEsquema::SetUp()
{
    // A fresh copy for every test: tests of one program share a process, and none may see
    // what an earlier one changed.
    BancoComEsquema().reset();
    const auto servidor = ServidorDoAmbiente(Dialeto::PostgreSQL);
    if (!servidor) {
        if (ServidoresExigidos())
            GTEST_FAIL() << "o servidor PostgreSQL de teste não foi informado";
        GTEST_SKIP() << "sem servidor de teste (rode ./test.sh)";
    }
    try {
        BancoComEsquema() = std::make_unique<BancoTeste>(*servidor, ModeloComEsquema(*servidor));
    } catch (const Exception &e) {
        GTEST_FAIL() << e.what();
    }
}

BancoTeste &TesteComEsquema::Banco()
{
    // Valid only after a SetUp that neither failed nor skipped; the reference dies when the next
    // test starts or the suite ends.
    return *BancoComEsquema();
}
