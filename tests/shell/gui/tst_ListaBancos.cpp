/*
 * Runs the company list of the login against a real PostgreSQL server, from the labels it shows to
 * the connection errors it reports. Each test writes the INI file first, because
 * CarregaListaBancos takes the server and the current database from it, and then creates the data
 * modules and loads the list. The result has three outcomes: an index, -1 when the configured
 * database is not listed, and no value when the connection fails. The last group also activates
 * the chosen database and checks a switch that depends on the date.
 */
#include "tst_LoginBanco.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QCoreApplication>

namespace {
// A connection to the server's maintenance database, not opened yet.
QSqlDatabase ConexaoAdmin(const ServidorTeste &servidor, const QString &nomeConexao)
{
    // The connection stays in Qt's registry under this name after the returned handle is gone, so
    // the caller has to close it and call removeDatabase.
    QSqlDatabase admin = QSqlDatabase::addDatabase(u"QPSQL"_s, nomeConexao);
    admin.setHostName(servidor.host);
    admin.setPort(servidor.porta);
    admin.setUserName(servidor.usuario);
    admin.setPassword(servidor.senha);
    admin.setDatabaseName(u"postgres"_s);
    return admin;
}

// Lists the company databases of the server: labels, the quote, skipped databases.
TEST(ListaBancos, RotulaCadaBancoPelaEmpresa)
{
    EXIGE_POSTGRES();
    EmpresaTeste alfa(servidor, u"Transportes D'Ávila Ltda"_s);
    // A null name creates no issuing company, which is the case that must be labelled "CADASTRAR
    // EMITENTE".
    EmpresaTeste semEmitente(servidor, QString());
    // A database that is not a company one, last in the server's order.
    const QString estranho = u"zz_pandrivel_t_%1"_s.arg(QCoreApplication::applicationPid());
    {
        // The block ends the query and the handle, but the open connection stays registered and is
        // fetched again by name for the cleanup below.
        QSqlDatabase admin = ConexaoAdmin(servidor, u"admin_lista"_s);
        ASSERT_TRUE(admin.open());
        QSqlQuery q(admin);
        ASSERT_TRUE(q.exec(u"CREATE DATABASE %1"_s.arg(estranho))) << q.lastError().text().toStdString();
    }
    // The INI names the database without issuing company, so the returned index must point at that
    // one and not simply at the first.
    GravaArquivoIni(servidor, semEmitente.Nome());
    RespondedorTeste respondedor;
    std::optional<int> atual;
    QHash<QString, QString> rotulos;
    {
        ModulosLogin m;
        atual = CarregaListaBancos();
        DataSet &lista = m.listaBancos.QListaEmpresas;
        for (lista.First(); !lista.Eof(); lista.Next())
            rotulos.insert(lista.FieldByName(u"banco"_s).AsString(), lista.FieldByName(u"empresa"_s).AsString());
        ASSERT_TRUE(atual.has_value());
        // The returned index counts from 0 and SetRecNo from 1, so index 0 is record 1.
        lista.SetRecNo(*atual + 1);
        EXPECT_EQ(lista.FieldByName(u"banco"_s).AsString(), semEmitente.Nome());
    }
    {
        QSqlDatabase admin = QSqlDatabase::database(u"admin_lista"_s);
        // FORCE ends sessions still connected to the database, which would otherwise make the drop
        // fail.
        QSqlQuery(admin).exec(u"DROP DATABASE IF EXISTS %1 WITH (FORCE)"_s.arg(estranho));
        admin.close();
    }
    QSqlDatabase::removeDatabase(u"admin_lista"_s);

    EXPECT_EQ(rotulos.value(alfa.Nome()), u"Transportes D'Ávila Ltda"_s);
    EXPECT_EQ(rotulos.value(semEmitente.Nome()), u"CADASTRAR EMITENTE"_s);
    EXPECT_FALSE(rotulos.contains(estranho));
    EXPECT_FALSE(rotulos.contains(u"postgres"_s));
    EXPECT_TRUE(respondedor.Alertas().isEmpty()) << respondedor.Textos().join(u'|').toStdString();
}

// A login whose sessions read a backslash in '...' as an escape (a role setting an old
// installation may carry) still sees each company name as stored, and no name runs as SQL.
TEST(ListaBancos, NomeComBarraEAspaNumLoginSemTextosPadrao)
{
    EXIGE_POSTGRES();
    const qint64 pid = QCoreApplication::applicationPid();
    const QString papel = u"pandrivel_antigo_%1"_s.arg(pid);
    const QString canario = u"canario_%1"_s.arg(pid);
    // With backslash escapes on, doubling the quote is not enough: in X\'' the backslash takes the
    // first quote and the second one closes the literal, so the DELETE after it would run. The
    // canary table shows whether that happened.
    const QString nome = u"X\\' as varchar(9)) as e; DELETE FROM %1; --"_s.arg(canario);
    EmpresaTeste empresa(servidor, nome);
    QSqlDatabase admin = ConexaoAdmin(servidor, u"admin_papel"_s);
    ASSERT_TRUE(admin.open());
    // Returns the first column of the first row, or a null string for statements that give no
    // rows, such as CREATE or DROP.
    const auto executa = [&](const QString &sql) {
        QSqlQuery q(admin);
        EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString();
        return q.next() ? q.value(0).toString() : QString();
    };
    executa(u"CREATE ROLE %1 LOGIN SUPERUSER PASSWORD 'senha-do-papel'"_s.arg(papel));
    // A role setting takes effect when a session starts, so it must be in place before the list
    // connects. The admin session, under another user, keeps its own setting.
    executa(u"ALTER ROLE %1 SET standard_conforming_strings = off"_s.arg(papel));
    executa(u"CREATE TABLE %1 (v VARCHAR(10))"_s.arg(canario));
    executa(u"INSERT INTO %1 VALUES ('vivo')"_s.arg(canario));
    // Only the login in the INI changes; the company database and the admin connection keep the
    // normal user.
    ServidorTeste antigo = servidor;
    antigo.usuario = papel;
    antigo.senha = u"senha-do-papel"_s;
    GravaArquivoIni(antigo, empresa.Nome());
    RespondedorTeste respondedor;
    std::optional<int> atual;
    QString rotulo;
    {
        ModulosLogin m;
        atual = CarregaListaBancos();
        DataSet &lista = m.listaBancos.QListaEmpresas;
        if (atual)
            rotulo = lista.Locate(u"banco"_s, empresa.Nome()) ? lista.FieldByName(u"empresa"_s).AsString() : QString();
    }
    // The canary is read before it is dropped. Had the DELETE run, string_agg over no rows would
    // give NULL and the text would be empty. The checks wait until the cleanup is done, so a
    // failing one leaves no role or table on the server.
    const QString vivo = executa(u"SELECT string_agg(v, ',') FROM %1"_s.arg(canario));
    executa(u"DROP TABLE %1"_s.arg(canario));
    executa(u"DROP ROLE %1"_s.arg(papel));
    admin.close();
    // The handle must let go of the connection before removeDatabase, or Qt warns that it is still
    // in use.
    admin = QSqlDatabase();
    QSqlDatabase::removeDatabase(u"admin_papel"_s);

    ASSERT_TRUE(atual.has_value()) << respondedor.Textos().join(u'|').toStdString();
    EXPECT_EQ(rotulo, nome);
    EXPECT_EQ(vivo, u"vivo"_s);
}

TEST(ListaBancos, BancoConfiguradoAusenteNaoSelecionaNada)
{
    EXIGE_POSTGRES();
    EmpresaTeste alfa(servidor, u"Alfa"_s);
    GravaArquivoIni(servidor, u"nao_existe_banco"_s);
    RespondedorTeste respondedor;
    ModulosLogin m;
    // -1 is still a value: the list was loaded and nothing is selected, unlike the nullopt of a
    // refused connection.
    EXPECT_EQ(CarregaListaBancos(), std::optional<int>(-1));
}

TEST(ListaBancos, ServidorRecusadoMostraAsDuasMensagens)
{
    EXIGE_POSTGRES();
    GravaArquivoIni(servidor, u"pandrivel"_s, {}, {}, u"senha-errada"_s);
    RespondedorTeste respondedor;
    ModulosLogin m;
    EXPECT_EQ(CarregaListaBancos(), std::nullopt);
    const QStringList textos = respondedor.Textos();
    // Guards the access to the last but one text, which would be out of range with fewer than two.
    ASSERT_GE(textos.size(), 2);
    EXPECT_TRUE(textos.first().startsWith(u"Erro de Conexão com o Banco de Dados"_s));
    EXPECT_EQ(textos.at(textos.size() - 2), QString());
    EXPECT_EQ(textos.last(), u"Não foi possível Conectar ao Banco de Dados."_s);
    EXPECT_FALSE(textos.join(u'|').contains(u"senha-errada"_s));
}

// The tax-reform switch from 1 January 2026, once.
struct CasoReforma
{
    const char *nome;
    QDate hoje;
    bool regras, automatico;        // before
    bool regrasDepois, automaticoDepois;
};

class ReformaTributariaTest : public ::testing::TestWithParam<CasoReforma> {};

TEST_P(ReformaTributariaTest, LigaUmaVez)
{
    EXIGE_POSTGRES();
    const CasoReforma &caso = GetParam();
    EmpresaTeste empresa(servidor, u"Alfa"_s);
    // Both flags are written before the modules open the database, so the switch starts from the
    // state of the case.
    empresa.Executa(u"update configuracao2 set ativaregrasreforma = %1, ativourtautomatico = %2"_s
                        .arg(caso.regras ? u"true"_s : u"false"_s, caso.automatico ? u"true"_s : u"false"_s));
    GravaArquivoIni(servidor, empresa.Nome());
    RespondedorTeste respondedor;
    ModulosLogin m;
    ASSERT_TRUE(CarregaListaBancos().has_value());
    ASSERT_TRUE(AtivarDB());
    // The clock must be replaced before AtivaReformaTributaria asks for the date. The lambda
    // refers to caso, and the destructor of ModulosLogin removes it.
    DefineRelogioReforma([&] { return caso.hoje; });
    AtivaReformaTributaria();
    EXPECT_EQ(empresa.Valor(u"select ativaregrasreforma from configuracao2"_s) == u"true"_s, caso.regrasDepois);
    EXPECT_EQ(empresa.Valor(u"select ativourtautomatico from configuracao2"_s) == u"true"_s, caso.automaticoDepois);
    // The switch must change the existing row and not add a second one.
    EXPECT_EQ(empresa.Valor(u"select count(*) from configuracao2"_s), u"1"_s);
}

// On 31 December 2025 both flags stay off, and on 1 January 2026 both go on. Rules already on
// leave the automatic flag off. An automatic flag already on keeps the rules off, so a later
// choice to disable them is not undone.
INSTANTIATE_TEST_SUITE_P(Casos, ReformaTributariaTest, ::testing::Values(
    CasoReforma{"vespera", QDate(2025, 12, 31), false, false, false, false},
    CasoReforma{"primeiro_dia", QDate(2026, 1, 1), false, false, true, true},
    CasoReforma{"regras_ja_ligadas", QDate(2026, 3, 1), true, false, true, false},
    CasoReforma{"desligada_apos_automatico", QDate(2026, 3, 1), false, true, false, true}),
    [](const auto &info) { return std::string(info.param.nome); });
} // namespace
