/*
 * Checks Connection against live servers: choosing the provider, connecting, cloning,
 * transactions, and the path of a failure to the caller and the error hook. ConexaoDeTeste returns
 * a connection that is already open, and Query objects run their statements on it. Tests on
 * ConnectionTest run once per dialect, those on ConnectionPostgresTest on PostgreSQL alone, and
 * the provider tests need no server. A failed statement raises an exception to its caller and also
 * goes to the hook, unless one of the program's own rules refused it or an ErrosDoChamador object
 * holds the thread's failures.
 */
#include "ConexaoTeste.h"
#include "TestSupport.h"

#include "db/Connection.h"
#include "db/Query.h"

#include <QSqlQuery>

#include <thread>

using namespace Qt::StringLiterals;

namespace {
TEST(ConnectionProvedor, SoONomeInteiroMySqlEmQualquerCaixaEscolheMySql)
{
    EXPECT_TRUE(Connection::ProvedorMySQL(u"MySQL"_s));
    EXPECT_TRUE(Connection::ProvedorMySQL(u"mysql"_s));
    EXPECT_TRUE(Connection::ProvedorMySQL(u"MYSQL"_s));
    // The whole name is compared, so a provider that merely begins with MySQL does not match.
    EXPECT_FALSE(Connection::ProvedorMySQL(u"MySQLX"_s));
    EXPECT_FALSE(Connection::ProvedorMySQL(u"postgreSQL"_s));
    EXPECT_FALSE(Connection::ProvedorMySQL(QString()));
}

TEST(ConnectionProvedor, ProvedorDesconhecidoNaoConecta)
{
    Connection c;
    c.SetProviderName(u"Oracle"_s);
    // SetProviderName accepts any name; the refusal comes from Connect, before there is a
    // connection, and quotes the name back.
    EXPECT_EQ(mensagemDe([&] { c.Connect(); }), u"Provedor de banco de dados não suportado: \"Oracle\"."_s);
    EXPECT_FALSE(c.Connected());
}

class ConnectionTest : public TesteComBanco {};

TEST_P(ConnectionTest, SenhaErradaAvisaOGanchoEFalha)
{
    auto boa = ConexaoDeTeste(Banco());
    // The clone carries the right server, port, user and database, so the password is the one
    // thing that can make the connection fail.
    auto ruim = boa->Clone();
    ruim->SetPassword(u"senha-errada"_s);
    QStringList vistos;
    ruim->SetErrorHook([&](const QString &sql, const QString &erro, bool) { vistos << sql << erro; });
    const QString mensagem = mensagemDe<EDatabaseError>([&] { ruim->Connect(); });
    EXPECT_TRUE(mensagem.startsWith(u"Não foi possível conectar ao banco de dados.\n"_s)) << mensagem.toStdString();
    // One hook call adds two entries, so a size of 2 means the failure was reported once. Its SQL
    // is empty, since connecting runs no statement of the caller.
    ASSERT_EQ(vistos.size(), 2);
    EXPECT_EQ(vistos[0], QString());
    EXPECT_FALSE(vistos[1].isEmpty());
    EXPECT_FALSE(ruim->Connected());
}

TEST_P(ConnectionTest, CloneCopiaOsDadosDeAcessoEConectaSozinho)
{
    auto original = ConexaoDeTeste(Banco());
    // The options are set so that the copy has something to leave behind: access data is copied by
    // Clone, options are not, and the copy starts disconnected.
    original->SetOptions({u"connect_timeout=5"_s});
    auto copia = original->Clone();
    EXPECT_EQ(copia->ProviderName(), original->ProviderName());
    EXPECT_EQ(copia->Server(), original->Server());
    EXPECT_EQ(copia->Port(), original->Port());
    EXPECT_EQ(copia->Username(), original->Username());
    EXPECT_EQ(copia->Password(), original->Password());
    EXPECT_EQ(copia->Database(), original->Database());
    EXPECT_TRUE(copia->Options().isEmpty());
    EXPECT_FALSE(copia->Connected());
    copia->Connect();
    // Destroying the connected copy must not close the original. The query below proves that the
    // original session still answers.
    copia.reset();
    EXPECT_TRUE(original->Connected());
    Query q(original.get());
    q.SetSQL(u"SELECT 1 AS n"_s);
    q.Open();
    EXPECT_EQ(q.FieldByName(u"n"_s).AsInteger(), 1);
}

TEST_P(ConnectionTest, TrocaDeBancoReconecta)
{
    auto conexao = ConexaoDeTeste(Banco());
    const QString sql = GetParam() == Dialeto::MySQL ? u"SELECT DATABASE() AS b"_s : u"SELECT current_database() AS b"_s;
    Query q(conexao.get());
    q.SetSQL(sql);
    q.Open();
    EXPECT_EQ(q.FieldByName(u"b"_s).AsString(), Banco().Nome());
    // Changing the database of an open connection reconnects by itself, with no call to Connect.
    // The two names are databases normally present on a server of each kind, so nothing has to be
    // created.
    conexao->SetDatabase(GetParam() == Dialeto::MySQL ? u"information_schema"_s : u"postgres"_s);
    EXPECT_TRUE(conexao->Connected());
    // The same Query object is opened again and must run on the new session, not on the one it
    // first used.
    q.Open();
    EXPECT_EQ(q.FieldByName(u"b"_s).AsString(), conexao->Database());
}

TEST_P(ConnectionTest, TransacaoDesfeitaNaoGrava)
{
    Banco().Executa(u"DROP TABLE IF EXISTS trans"_s);
    Banco().Executa(u"CREATE TABLE trans (id INTEGER)"_s);
    auto conexao = ConexaoDeTeste(Banco());
    // Rolling back first and committing next shows that a rollback leaves the connection ready for
    // another transaction. Only row 2 may remain.
    conexao->StartTransaction();
    conexao->ExecSQL(u"INSERT INTO trans VALUES (1)"_s);
    conexao->Rollback();
    conexao->StartTransaction();
    conexao->ExecSQL(u"INSERT INTO trans VALUES (2)"_s);
    conexao->Commit();
    Query q(conexao.get());
    q.SetSQL(u"SELECT id FROM trans"_s);
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    EXPECT_EQ(q.FieldByName(u"id"_s).AsInteger(), 2);
}

// Transactions nest: only the outermost reaches the server, and an inner rollback undoes the
// whole (the outer commit then fails).
TEST_P(ConnectionTest, TransacoesAninhadas)
{
    Banco().Executa(u"DROP TABLE IF EXISTS aninhada"_s);
    Banco().Executa(u"CREATE TABLE aninhada (id INTEGER)"_s);
    auto conexao = ConexaoDeTeste(Banco());
    auto contagem = [&] {
        Query q(conexao.get());
        q.SetSQL(u"SELECT count(*) AS n FROM aninhada"_s);
        q.Open();
        return q.FieldByName(u"n"_s).AsInteger();
    };
    // The inner Commit must not make row 2 permanent: the outer Rollback still removes both rows.
    conexao->StartTransaction();
    conexao->ExecSQL(u"INSERT INTO aninhada VALUES (1)"_s);
    conexao->StartTransaction();
    conexao->ExecSQL(u"INSERT INTO aninhada VALUES (2)"_s);
    conexao->Commit();
    conexao->Rollback();
    EXPECT_EQ(contagem(), 0);

    conexao->StartTransaction();
    conexao->ExecSQL(u"INSERT INTO aninhada VALUES (3)"_s);
    conexao->StartTransaction();
    conexao->Rollback();
    // The inner Rollback has already undone row 3, so the outer Commit has nothing it could
    // confirm and raises an error instead of seeming to succeed.
    EXPECT_THROW(conexao->Commit(), EDatabaseError);
    EXPECT_EQ(contagem(), 0);

    // The failed Commit must also have closed the nesting, so that this new pair starts from the
    // outermost level again.
    conexao->StartTransaction();
    conexao->StartTransaction();
    conexao->ExecSQL(u"INSERT INTO aninhada VALUES (4)"_s);
    conexao->Commit();
    conexao->Commit();
    EXPECT_EQ(contagem(), 1);
}

class ConnectionPostgresTest : public TesteComPostgres {};

TEST_F(ConnectionPostgresTest, OpcoesChegamAoServidor)
{
    auto conexao = ConexaoDeTeste(Banco());
    // Options are used when connecting. The connection arrives open, so it is closed first and
    // opened again with them.
    conexao->Disconnect();
    conexao->SetOptions({u"application_name=PandrivelRetaguarda"_s});
    conexao->Connect();
    Query q(conexao.get());
    q.SetSQL(u"SELECT current_setting('application_name') AS a"_s);
    q.Open();
    EXPECT_EQ(q.FieldByName(u"a"_s).AsString(), u"PandrivelRetaguarda"_s);
}

// A refusal by one of the program's own rules (SQLSTATE PR001) reaches the caller as the rule's
// text and is not reported to the hook; any other failure is, on either way of running.
TEST_F(ConnectionPostgresTest, RecusaDeRegraNaoPassaPeloGancho)
{
    auto conexao = ConexaoDeTeste(Banco());
    QStringList vistos;
    conexao->SetErrorHook([&](const QString &, const QString &erro, bool) { vistos << erro; });
    // The message contains a colon and a semicolon on purpose. Query reads :name as a parameter,
    // yet this text must reach the server and come back unchanged.
    const QString regra = u"DO $$ BEGIN RAISE EXCEPTION USING ERRCODE = 'PR001', MESSAGE = 'Regra: não pode; "
                          u"nada mudou.'; END $$"_s;
    EXPECT_EQ(mensagemDe<ERecusaRegraBanco>([&] { conexao->ExecSQL(regra); }), u"Regra: não pode; nada mudou."_s);
    Query q(conexao.get());
    q.SetSQL(regra);
    EXPECT_EQ(mensagemDe<ERecusaRegraBanco>([&] { q.ExecSQL(); }), u"Regra: não pode; nada mudou."_s);
    EXPECT_TRUE(vistos.isEmpty()) << vistos.join(u" | "_s).toStdString();
    // Same statement with another error code: now the text gets the general first line, the
    // exception is EDatabaseError and the hook is called once.
    q.SetSQL(u"DO $$ BEGIN RAISE EXCEPTION USING ERRCODE = 'unique_violation', MESSAGE = 'Outra'; END $$"_s);
    EXPECT_TRUE(mensagemDe<EDatabaseError>([&] { q.ExecSQL(); }).startsWith(u"Erro no banco de dados.\n"_s));
    EXPECT_EQ(vistos.size(), 1);
}

// While a caller holds the connection's failures, its thread's reach it and the hook shows none;
// another thread's reach the hook as before. What the caller takes it logs itself; what it leaves
// goes to the caller it was made inside, and from the outermost to the hook, not shown: each
// failure reaches the log once.
TEST_P(ConnectionTest, ErrosDoChamadorRetemSoOsDaSuaThread)
{
    auto conexao = ConexaoDeTeste(Banco());
    QStringList vistos;
    conexao->SetErrorHook([&](const QString &, const QString &erro, bool mostra) {
        // Keeps whether the hook was told to show the failure, with the first line of its text, so
        // that vistos records both.
        vistos << (mostra ? u"mostrado: "_s : u"calado: "_s) + erro.section(u'\n', 0, 0);
    });
    int n = 0;
    const auto falha = [&] {
        // Each call names a new table, so the number in a report tells which failure it came from.
        const QString sql = u"SELECT * FROM tabela_inexistente_%1"_s.arg(++n);
        EXPECT_FALSE(mensagemDe<EDatabaseError>([&] { conexao->ExecSQL(sql); }).isEmpty());
    };
    {
        Connection::ErrosDoChamador externo(*conexao);
        falha(); // 1: left to the hook
        {
            Connection::ErrosDoChamador interno(*conexao);
            falha(); // 2: taken by the inner caller
            // Taking the reports empties the holder: the second call below finds nothing, and
            // report 2 reaches neither the outer holder nor the hook.
            const QStringList tomados = interno.TomaRelatos();
            ASSERT_EQ(tomados.size(), 1);
            EXPECT_TRUE(tomados.first().contains(u"tabela_inexistente_2"_s)) << tomados.first().toStdString();
            EXPECT_TRUE(interno.TomaRelatos().isEmpty());
            falha(); // 3: left, handed to the outer one
        }
        EXPECT_TRUE(vistos.isEmpty()) << vistos.join(u" | "_s).toStdString();
        // Joined at once, so n and vistos are not used by two threads at the same time.
        std::thread(falha).join(); // 4: another thread's, shown
        ASSERT_EQ(vistos.size(), 1);
        EXPECT_TRUE(vistos.first().startsWith(u"mostrado: "_s)) << vistos.first().toStdString();
        falha(); // 5
        const QStringList tomados = externo.TomaRelatos();
        ASSERT_EQ(tomados.size(), 3);
        // Expects 1, 3 and 5 (2 * i + 1): 2 was taken by the inner holder and 4 belonged to
        // another thread. Report 3 keeps its place between the outer holder's own.
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(tomados[i].contains(u"tabela_inexistente_%1"_s.arg(2 * i + 1))) << tomados[i].toStdString();
        falha(); // 6: left when the caller ends
    }
    ASSERT_EQ(vistos.size(), 2);
    EXPECT_TRUE(vistos[1].startsWith(u"calado: "_s)) << vistos[1].toStdString();
    falha();
    ASSERT_EQ(vistos.size(), 3);
    EXPECT_TRUE(vistos[2].startsWith(u"mostrado: "_s)) << vistos[2].toStdString();
}

// Where the server by default reads a backslash in '...' otherwise, the program's sessions
// still read texts as it writes them, and as the statement analyser reads them.
TEST_P(ConnectionTest, SessaoLeTextosComoOSistemaEscreve)
{
    const bool pg = GetParam() == Dialeto::PostgreSQL;
    // The canary row shows whether a text escaped from its quotes: the DELETE inside the parameter
    // below would empty this table.
    Banco().Executa(u"DROP TABLE IF EXISTS canario"_s);
    Banco().Executa(u"CREATE TABLE canario (v VARCHAR(10))"_s);
    Banco().Executa(u"INSERT INTO canario VALUES ('vivo')"_s);
    auto conexao = ConexaoComLeituraAntiga(Banco());
    const auto valor = [&](const QString &sql, const QString &parametro) {
        Query q(conexao.get());
        q.SetSQL(sql);
        q.ParamByName(u"p"_s).SetAsString(parametro);
        q.Open();
        return q.FieldByName(u"v"_s).AsString();
    };
    const QString hostil = u"a\\'; DELETE FROM canario; -- \\\\ \\"_s;
    EXPECT_EQ(valor(u"SELECT :p AS v"_s, hostil), hostil);
    // 'a\' ends at its second quote on PostgreSQL; on MySQL the backslash escapes that quote.
    EXPECT_EQ(valor(pg ? u"SELECT 'a\\' || :p AS v"_s : u"SELECT CONCAT('a\\'', :p) AS v"_s, u"x"_s),
              pg ? u"a\\x"_s : u"a'x"_s);
    // A copy opened on another thread reads the same way.
    QString naThread;
    std::thread([&] { naThread = valor(u"SELECT :p AS v"_s, hostil); }).join();
    EXPECT_EQ(naThread, hostil);

    QSqlQuery canario(Banco().Conexao());
    ASSERT_TRUE(canario.exec(u"SELECT v FROM canario"_s) && canario.next());
    EXPECT_EQ(canario.value(0).toString(), u"vivo"_s);
    // A second row must not exist: the table holds the canary row and nothing else.
    EXPECT_FALSE(canario.next());
}

TEST_P(ConnectionTest, CaractereNuloRecusadoAntesDoServidor)
{
    auto conexao = ConexaoDeTeste(Banco());
    // A zero character ends a C string, so a text passed on like that would be cut after the a.
    const QString comNulo = u"a"_s + QChar(0) + u"b"_s;
    Query parametro(conexao.get());
    parametro.SetSQL(u"SELECT :p AS v"_s);
    parametro.ParamByName(u"p"_s).SetAsString(comNulo);
    // SetAsString accepts the value; the refusal comes when the query is opened. The same check
    // covers characters written into the SQL itself, through Query and through ExecSQL.
    EXPECT_TRUE(mensagemDe<Exception>([&] { parametro.Open(); }).startsWith(u"O texto contém o caractere nulo"_s));
    Query literal(conexao.get());
    literal.SetSQL(u"SELECT '"_s + comNulo + u"' AS v"_s);
    EXPECT_TRUE(mensagemDe<Exception>([&] { literal.Open(); }).startsWith(u"O texto contém o caractere nulo"_s));
    EXPECT_TRUE(mensagemDe<Exception>([&] { conexao->ExecSQL(u"SELECT '"_s + comNulo + u"'"_s); })
                    .startsWith(u"O texto contém o caractere nulo"_s));
    // The session is still usable.
    parametro.ParamByName(u"p"_s).SetAsString(u"ab"_s);
    parametro.Open();
    EXPECT_EQ(parametro.FieldByName(u"v"_s).AsString(), u"ab"_s);
}

// Supplies the dialects for the TEST_P cases above; without it gtest has no parameter to run them
// with.
INSTANTIATE_TEST_SUITE_P(Dialetos, ConnectionTest, DialetosDeTeste(), NomeDialeto);
} // namespace
