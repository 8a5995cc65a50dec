// The setup run.sh starts before the program (pandrivel-setup, a process of its own), then the
// program's own login on the company it prepared.
#include "EsperaProcesso.h"
#include "tst_LoginBanco.h"

#include "uLogin.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlError>
#include <QTest>
#include <QTimer>

#include <filesystem>

namespace {
struct SaidaSetup
{
    int codigo = -1;
    QString saida;
    QString erros;
};

QProcess *IniciaSetup(QProcess &setup)
{
    setup.start(QCoreApplication::applicationDirPath() + u"/../pandrivel-setup"_s, {});
    return &setup;
}

SaidaSetup TerminaSetup(QProcess &setup)
{
    SaidaSetup r;
    EXPECT_TRUE(EsperaProcesso(setup, 120000));
    r.codigo = setup.exitStatus() == QProcess::NormalExit ? setup.exitCode() : -1;
    r.saida = QString::fromUtf8(setup.readAllStandardOutput());
    r.erros = QString::fromUtf8(setup.readAllStandardError());
    return r;
}

SaidaSetup RodaSetup()
{
    QProcess setup;
    return TerminaSetup(*IniciaSetup(setup));
}

QString ChaveBd(const QString &chave)
{
    return IniFile(CaminhoArquivoConfiguracao()).ReadString(u"bd"_s, chave);
}

void MudaEmpresaDoIni(const QString &banco)
{
    IniFile(CaminhoArquivoConfiguracao()).WriteString(u"bd"_s, u"nome"_s, banco);
}

// Shows the login on the company of [bd] nome and waits for its list.
bool LoginMostrado(TFLogin &login)
{
    login.Timer1()->setInterval(20);
    login.show();
    auto *combo = login.findChild<QComboBox *>(u"DBLookupComboBox1"_s);
    return QTest::qWaitFor([&] { return combo->count() > 0 || !login.isVisible(); }, 20000) && combo->count() > 0;
}

// Logs in to the company of [bd] nome as a clerk at the keyboard would, or lets the automatic
// login do it. Returns the user name logged in, empty when the login did not accept.
QString EntraNaEmpresa(bool automatico, const QString &usuario, const QString &senha)
{
    RespondedorTeste respondedor;
    ModulosLogin m;
    RegistraRotina(TRotinaModulo::CadastroEmitente, [] {});
    TFLogin login;
    if (!LoginMostrado(login))
        return QString();
    if (automatico) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return login.result() != 0; }, 20000));
    } else {
        EXPECT_FALSE(login.Timer1()->isActive());
        QTest::keyClicks(login.findChild<QLineEdit *>(u"EdtUsuario"_s), usuario);
        QTest::keyClicks(login.findChild<QLineEdit *>(u"EdtSenha"_s), senha);
        login.findChild<QPushButton *>(u"BtnConfirmar"_s)->click();
    }
    EXPECT_TRUE(respondedor.Textos().isEmpty()) << respondedor.Textos().join(u'|').toStdString();
    if (login.result() != QDialog::Accepted)
        return QString();
    return m.conexao.QFuncionarioLogado.FieldByName(u"usuario"_s).AsString();
}

int Funcionarios(BancoTeste &banco)
{
    QSqlQuery q(banco.Conexao());
    EXPECT_TRUE(q.exec(u"select count(*) from funcionario"_s));
    return q.next() ? q.value(0).toInt() : -1;
}

const QString kCriado = u"funcionário \"admin\" criado com a senha de arquivo.ini, seção [bd], chave senha."_s;

// Two companies prepared one after the other: each gets "admin" with the one password of
// [bd] senha, generated for the first; the automatic login, when on, serves both.
class DuasEmpresasTest : public ::testing::TestWithParam<bool> {};

TEST_P(DuasEmpresasTest, CadaUmaTemAdminComAMesmaSenha)
{
    EXIGE_POSTGRES();
    const bool automatico = GetParam();
    // The first as run.sh creates it (empty), the second already upgraded.
    BancoTeste primeira(servidor);
    BancoTeste segunda(servidor, ModeloComEsquema(servidor));
    GravaArquivoIni(servidor, primeira.Nome(), automatico ? u"admin"_s : QString());

    SaidaSetup r = RodaSetup();
    ASSERT_EQ(r.codigo, 0) << r.erros.toStdString();
    EXPECT_EQ(r.saida, u"Banco \"%1\" pronto; %2\n"_s.arg(primeira.Nome(), kCriado));
    const QString senha = ChaveBd(u"senha"_s);
    EXPECT_EQ(senha.size(), 16);
    EXPECT_EQ(ChaveBd(u"usuario"_s), automatico ? u"admin"_s : QString());
    EXPECT_EQ(std::filesystem::status(CaminhoArquivoConfiguracao().toStdString()).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    MudaEmpresaDoIni(segunda.Nome());
    r = RodaSetup();
    ASSERT_EQ(r.codigo, 0) << r.erros.toStdString();
    EXPECT_EQ(r.saida, u"Banco \"%1\" pronto; %2\n"_s.arg(segunda.Nome(), kCriado));
    EXPECT_EQ(ChaveBd(u"senha"_s), senha);

    for (BancoTeste *banco : {&primeira, &segunda}) {
        SCOPED_TRACE(banco->Nome().toStdString());
        EXPECT_EQ(Funcionarios(*banco), 1);
        MudaEmpresaDoIni(banco->Nome());
        EXPECT_EQ(EntraNaEmpresa(automatico, u"admin"_s, senha), u"admin"_s);
    }
}

INSTANTIATE_TEST_SUITE_P(LoginAutomatico, DuasEmpresasTest, ::testing::Bool(),
                         [](const auto &info) { return std::string(info.param ? "ligado" : "desligado"); });

struct CasoComFuncionarios
{
    const char *nome;
    QString usuarioIni;
    QString senhaIni;
};

class ComFuncionariosTest : public ::testing::TestWithParam<CasoComFuncionarios> {};

// With the automatic login off (the keys removed, or only the user), a company that has
// employees is left as it is, run.sh goes on, and the login waits for a clerk.
TEST_P(ComFuncionariosTest, FicaComoEstaEOLoginEsperaOFuncionario)
{
    EXIGE_POSTGRES();
    BancoTeste banco(servidor, ModeloComEsquema(servidor));
    banco.Executa(u"insert into funcionario (nome, usuario, senha, administrador) values "
                  u"('Administrador', 'admin', 'Antiga1', true), ('Ana Souza', 'ana', 'Segredo1', false)"_s);
    GravaArquivoIni(servidor, banco.Nome(), GetParam().usuarioIni, GetParam().senhaIni);
    const QByteArray ini = LeArquivo(CaminhoArquivoConfiguracao());

    const SaidaSetup r = RodaSetup();
    ASSERT_EQ(r.codigo, 0) << r.erros.toStdString();
    EXPECT_EQ(r.saida, u"Banco \"%1\" pronto; ele já tem funcionários e nenhum foi criado.\n"_s.arg(banco.Nome()));
    EXPECT_EQ(LeArquivo(CaminhoArquivoConfiguracao()), ini);
    QSqlQuery q(banco.Conexao());
    ASSERT_TRUE(q.exec(u"select string_agg(usuario || ':' || senha, ',' order by codfuncionario) from funcionario"_s));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), u"admin:Antiga1,ana:Segredo1"_s);

    EXPECT_EQ(EntraNaEmpresa(false, u"ana"_s, u"Segredo1"_s), u"ana"_s);
}

INSTANTIATE_TEST_SUITE_P(Casos, ComFuncionariosTest, ::testing::Values(
    CasoComFuncionarios{"sem_chaves", QString(), QString()},
    CasoComFuncionarios{"so_a_senha", QString(), u"Antiga1"_s}),
    [](const auto &info) { return std::string(info.param.nome); });

// Another session adds an employee while the setup runs: the setup waits for it and then
// finds the table no longer empty, so the company ends with that one employee.
TEST(PreparaEmpresa, FuncionarioDeOutraSessaoNaoGanhaAdminAoLado)
{
    EXIGE_POSTGRES();
    BancoTeste banco(servidor, ModeloComEsquema(servidor));
    GravaArquivoIni(servidor, banco.Nome(), u"admin"_s);
    QSqlDatabase outra = QSqlDatabase::cloneDatabase(banco.Conexao(), u"prepara_outra_sessao"_s);
    {
        ASSERT_TRUE(outra.open()) << outra.lastError().text().toStdString();
        ASSERT_TRUE(outra.transaction());
        QSqlQuery insere(outra);
        ASSERT_TRUE(insere.exec(u"insert into funcionario (nome, usuario, senha) values ('Ana Souza', 'ana', 'Segredo1')"_s));

        QProcess setup;
        IniciaSetup(setup);
        // The setup's session waits on a lock in this database.
        QSqlQuery espera(banco.Conexao());
        bool esperando = false;
        EXPECT_TRUE(QTest::qWaitFor([&] {
            esperando = espera.exec(u"select 1 from pg_stat_activity where datname = current_database() "
                                    u"and wait_event_type = 'Lock'"_s) && espera.next();
            return esperando || setup.state() == QProcess::NotRunning;
        }, 60000));
        EXPECT_TRUE(esperando) << "o setup não esperou pela outra sessão";
        ASSERT_TRUE(outra.commit());
        const SaidaSetup r = TerminaSetup(setup);
        EXPECT_EQ(r.codigo, 0) << r.erros.toStdString();
        EXPECT_TRUE(r.saida.endsWith(u"ele já tem funcionários e nenhum foi criado.\n"_s)) << r.saida.toStdString();
        outra.close();
    }
    outra = QSqlDatabase();
    QSqlDatabase::removeDatabase(u"prepara_outra_sessao"_s);
    EXPECT_EQ(Funcionarios(banco), 1);
    EXPECT_EQ(ChaveBd(u"senha"_s), QString());
}
} // namespace
