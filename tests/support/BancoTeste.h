#pragma once

#include <QSqlDatabase>
#include <QString>

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <optional>
#include <string>

enum class Dialeto { PostgreSQL, MySQL };

// A private test server, as test.sh exports it:
// PANDRIVEL_TEST_{PG,MY}_{HOST,PORT,USER,PASSWORD}.
struct ServidorTeste
{
    Dialeto dialeto = Dialeto::PostgreSQL;
    QString host;
    int porta = 0;
    QString usuario;
    QString senha;

    QString Driver() const { return dialeto == Dialeto::PostgreSQL ? QStringLiteral("QPSQL") : QStringLiteral("QMYSQL"); }
    // The provider name the program's settings use.
    QString Provedor() const { return dialeto == Dialeto::PostgreSQL ? QStringLiteral("postgreSQL") : QStringLiteral("MySQL"); }
};

std::optional<ServidorTeste> ServidorDoAmbiente(Dialeto dialeto);

// True under CI or when test.sh exported the servers: then a test that cannot reach its
// server fails instead of skipping.
bool ServidoresExigidos();

std::string NomeDialeto(const ::testing::TestParamInfo<Dialeto> &info);

// A throwaway database on one server, dropped when this object goes.
class BancoTeste
{
public:
    // Throws Exception when the server cannot be reached or the database cannot be made.
    // With a template name, the new database is a copy of that database (PostgreSQL).
    explicit BancoTeste(const ServidorTeste &servidor, const QString &modelo = QString());
    ~BancoTeste();
    BancoTeste(const BancoTeste &) = delete;
    BancoTeste &operator=(const BancoTeste &) = delete;

    const ServidorTeste &Servidor() const { return m_servidor; }
    Dialeto dialeto() const { return m_servidor.dialeto; }
    const QString &Nome() const { return m_nome; }
    // An open connection to the database, made on first use in this thread.
    QSqlDatabase Conexao();
    // Runs one statement; fails the test with the server's message when it fails.
    void Executa(const QString &sql);

private:
    ServidorTeste m_servidor;
    QString m_nome;
    QString m_nomeConexao;
};

// Base of the database test suites: each test runs once per dialect
// (INSTANTIATE_TEST_SUITE_P(Dialetos, Suite, DialetosDeTeste(), NomeDialeto)); the
// database of a dialect is made on first use and dropped when the suite ends.
class TesteComBanco : public ::testing::TestWithParam<Dialeto>
{
protected:
    static void TearDownTestSuite();
    void SetUp() override;
    BancoTeste &Banco();
};

// For suites that only run on PostgreSQL.
class TesteComPostgres : public ::testing::Test
{
protected:
    static void TearDownTestSuite();
    void SetUp() override;
    BancoTeste &Banco();
};

// For suites that need the program's schema on PostgreSQL: each test gets its own database,
// a copy of a template that every script of resources/sql built once per server (kept until
// the server stops, named after the scripts' digest), with the schema version recorded as the
// upgrade records it. Much faster than upgrading a new database in every test.
class TesteComEsquema : public ::testing::Test
{
protected:
    static void TearDownTestSuite();
    void SetUp() override;
    BancoTeste &Banco();
};

// The template database with the program's schema, made when missing. Throws Exception.
QString ModeloComEsquema(const ServidorTeste &servidor);
// Drops the test databases a suite left to the end of the program (one whose TearDownTestSuite
// does not reach its base's): called once every test ran, while Qt's SQL drivers are still there.
void LiberaBancosDeTeste();

// Runs the program's upgrade scripts numbered from `numero` on (up to `ate`), in order, each in a
// transaction with its record, as the upgrade runs them: a database the older scripts left,
// upgraded. Throws Exception when one fails.
void AtualizaDesde(QSqlDatabase db, int numero, int ate = std::numeric_limits<int>::max());

::testing::internal::ParamGenerator<Dialeto> DialetosDeTeste();
