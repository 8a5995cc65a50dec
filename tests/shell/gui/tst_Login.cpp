/*
 * Drives the login window and the whole start-up through their widgets, with a company database
 * made for each test. The login tests create the data modules themselves, show the window, wait
 * for the company list and only then type or click. The start-up tests leave the modules to
 * TInicio and steer it through its hooks and timers, since Executa returns only when the run is
 * over. Messages go to a RespondedorTeste, which must exist before the window does, and routines
 * registered as counters show what was started.
 */
#include "tst_LoginBanco.h"

#include "PeloDisplay.h"

#include "uInicio.h"
#include "uLogin.h"
#include "uPrincipal.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {
// Waits until the login has filled its company list.
bool ListaCarregada(TFLogin &login)
{
    auto *combo = login.findChild<QComboBox *>(u"DBLookupComboBox1"_s);
    // The wait also ends when the window closes, so a login that gives up does not cost the full
    // 20 seconds. The count is checked again because only a filled list is a success.
    return QTest::qWaitFor([&] { return combo->count() > 0 || !login.isVisible(); }, 20000) && combo->count() > 0;
}

void Digita(TFLogin &login, const QString &usuario, const QString &senha)
{
    QTest::keyClicks(login.findChild<QLineEdit *>(u"EdtUsuario"_s), usuario);
    QTest::keyClicks(login.findChild<QLineEdit *>(u"EdtSenha"_s), senha);
}

struct CasoSenhaErrada
{
    const char *nome;
    QString usuario;
    QString senha;
};

class SenhaErradaTest : public ::testing::TestWithParam<CasoSenhaErrada> {};

// The password is compared exactly; a wrong one clears the fields and changes nothing: no
// tax-reform switch and no issuing-company register before authentication.
TEST_P(SenhaErradaTest, LimpaCamposENaoAlteraNada)
{
    EXIGE_POSTGRES();
    // With no issuing company the register would open right after a valid login, so the counter
    // below can prove that a refused one does not reach it.
    EmpresaTeste empresa(servidor, QString());
    empresa.CriaFuncionario(u"Ana Souza"_s, u"ana"_s, u"Segredo1"_s);
    GravaArquivoIni(servidor, empresa.Nome());
    RespondedorTeste respondedor;
    ModulosLogin m;
    int cadastros = 0;
    RegistraRotina(TRotinaModulo::CadastroEmitente, [&] { ++cadastros; });
    // On this date the tax-reform switch is due, so flags still off mean that it was not run.
    DefineRelogioReforma([] { return QDate(2026, 2, 1); });

    TFLogin login;
    login.show();
    ASSERT_TRUE(ListaCarregada(login));
    Digita(login, GetParam().usuario, GetParam().senha);
    login.findChild<QPushButton *>(u"BtnConfirmar"_s)->click();

    EXPECT_EQ(respondedor.Textos(), QStringList{u"Senha ou Usuário incorreto, por favor tente novamente."_s});
    EXPECT_TRUE(login.findChild<QLineEdit *>(u"EdtUsuario"_s)->text().isEmpty());
    EXPECT_TRUE(login.findChild<QLineEdit *>(u"EdtSenha"_s)->text().isEmpty());
    EXPECT_TRUE(login.isVisible());
    // QDialog::Rejected is 0 as well, so this rules out acceptance only; the visibility check
    // above shows that the window was not cancelled.
    EXPECT_EQ(login.result(), 0);
    EXPECT_EQ(cadastros, 0);
    // Joins both flags into one text, so a single comparison covers the two.
    EXPECT_EQ(empresa.Valor(u"select ativaregrasreforma::text || ativourtautomatico::text from configuracao2"_s),
              u"falsefalse"_s);
}

// Each case is one step away from the valid pair ana and Segredo1: another password, a lower-case
// s, and a trailing space in the user name.
INSTANTIATE_TEST_SUITE_P(Casos, SenhaErradaTest, ::testing::Values(
    CasoSenhaErrada{"senha_errada", u"ana"_s, u"outra"_s},
    CasoSenhaErrada{"caixa_diferente", u"ana"_s, u"segredo1"_s},
    CasoSenhaErrada{"usuario_com_espaco", u"ana "_s, u"Segredo1"_s}),
    [](const auto &info) { return std::string(info.param.nome); });

// After authentication a database without issuing company opens the register, in insert mode.
TEST(Login, EmpresaSemEmitenteAbreCadastroAposSenha)
{
    EXIGE_POSTGRES();
    EmpresaTeste empresa(servidor, QString());
    empresa.CriaFuncionario(u"Ana Souza"_s, u"ana"_s, u"Segredo1"_s);
    GravaArquivoIni(servidor, empresa.Nome());
    RespondedorTeste respondedor;
    ModulosLogin m;
    std::optional<TDataSetState> estado;
    // The state is taken inside the routine because the insert lasts only while the register is
    // open; after the login the table is back in Browse.
    RegistraRotina(TRotinaModulo::CadastroEmitente, [&] { estado = m.conexao.TabEmitente.State(); });
    DefineRelogioReforma([] { return QDate(2026, 2, 1); });

    TFLogin login;
    login.show();
    ASSERT_TRUE(ListaCarregada(login));
    Digita(login, u"ana"_s, u"Segredo1"_s);
    login.findChild<QPushButton *>(u"BtnConfirmar"_s)->click();

    EXPECT_EQ(login.result(), QDialog::Accepted);
    EXPECT_EQ(estado, std::optional(TDataSetState::Insert));
    EXPECT_EQ(m.conexao.TabEmitente.State(), TDataSetState::Browse);
    // The same date that changes nothing after a wrong password turns both flags on once the login
    // is accepted.
    EXPECT_EQ(empresa.Valor(u"select ativaregrasreforma::text || ativourtautomatico::text from configuracao2"_s),
              u"truetrue"_s);
    EXPECT_EQ(m.conexao.QFuncionarioLogado.FieldByName(u"nomefuncionario"_s).AsString(), u"Ana Souza"_s);
    // The connection that served the company list must be closed once the login is through.
    EXPECT_FALSE(m.listaBancos.DBLogin.Connected());
}

struct CasoEnterLogin
{
    const char *nome;
    QString botao;
    bool fecha;            // the window ends
    QStringList mensagens; // what the clerk reads
    int suportes;          // remote-support starts
};

class EnterLoginTest : public ::testing::TestWithParam<CasoEnterLogin>
{ };

// Keys as a display delivers them: Enter moves from field to field and, on a button, clicks it.
TEST_P(EnterLoginTest, NoBotaoClica)
{
    EXIGE_POSTGRES();
    const CasoEnterLogin &caso = GetParam();
    EmpresaTeste empresa(servidor, u"Alfa"_s);
    // The company has no employee and the fields stay empty, so Confirmar can only end in the
    // error message.
    GravaArquivoIni(servidor, empresa.Nome());
    RespondedorTeste respondedor;
    ModulosLogin m;
    int suportes = 0;
    RegistraRotina(TRotinaModulo::SuporteRemoto, [&] { ++suportes; });

    TFLogin login;
    login.show();
    login.activateWindow();
    // QApplication::focusWidget is null while no window of the program is active, so the focus
    // check below needs an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&login));
    ASSERT_TRUE(ListaCarregada(login));
    auto *usuario = login.findChild<QLineEdit *>(u"EdtUsuario"_s);
    TeclaPelaJanela(*usuario, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), login.findChild<QLineEdit *>(u"EdtSenha"_s));
    TeclaPelaJanela(*login.findChild<QPushButton *>(caso.botao), Qt::Key_Return);
    // The support routine holds a reference to suportes, so it is dropped while that variable
    // still exists.
    LimpaRotinas();

    EXPECT_EQ(login.isVisible(), !caso.fecha);
    EXPECT_EQ(respondedor.Textos(), caso.mensagens);
    EXPECT_EQ(suportes, caso.suportes);
}

// Confirmar leaves the window open with one message, Cancelar closes it silently, and the support
// button starts one session and keeps the window open.
INSTANTIATE_TEST_SUITE_P(Botoes, EnterLoginTest, ::testing::Values(
    CasoEnterLogin{"Confirmar", u"BtnConfirmar"_s, false,
                   {u"Senha ou Usuário incorreto, por favor tente novamente."_s}, 0},
    CasoEnterLogin{"Cancelar", u"BtnCancelar"_s, true, {}, 0},
    CasoEnterLogin{"Suporte", u"PngBitBtn1"_s, false, {}, 1}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(Login, ApenasUmaChaveNaoEntraSozinho)
{
    EXIGE_POSTGRES();
    EmpresaTeste empresa(servidor, u"Alfa"_s);
    empresa.CriaFuncionario(u"Ana Souza"_s, u"ana"_s, u"Segredo1"_s);
    // The INI has the user but no password, and the automatic login needs both.
    GravaArquivoIni(servidor, empresa.Nome(), u"ana"_s);
    RespondedorTeste respondedor;
    ModulosLogin m;
    TFLogin login;
    // With 20 ms per tick, the 100 ms wait below would be long enough for a running timer to fire.
    login.Timer1()->setInterval(20);
    login.show();
    ASSERT_TRUE(ListaCarregada(login));
    EXPECT_FALSE(login.Timer1()->isActive());
    QTest::qWait(100);
    EXPECT_EQ(login.result(), 0);
    EXPECT_TRUE(login.isVisible());
}

// The database named in the INI is gone: the companies are listed and none is picked, so the
// company box shows nothing until the user chooses.
TEST(Login, BancoDoIniAusenteDeixaEmpresaEmBranco)
{
    EXIGE_POSTGRES();
    EmpresaTeste empresa(servidor, u"Alfa"_s);
    GravaArquivoIni(servidor, u"nao_existe_banco"_s);
    RespondedorTeste respondedor;
    ModulosLogin m;
    TFLogin login;
    login.show();
    ASSERT_TRUE(ListaCarregada(login));
    const auto *combo = login.findChild<QComboBox *>(u"DBLookupComboBox1"_s);
    // The items carry the database name as their data, so the company is found by it and not by
    // its label.
    EXPECT_GE(combo->findData(empresa.Nome()), 0);
    EXPECT_EQ(combo->currentIndex(), -1);
    EXPECT_EQ(combo->currentText(), QString());
    EXPECT_TRUE(login.isVisible());
    EXPECT_TRUE(respondedor.Alertas().isEmpty()) << respondedor.Textos().join(u'|').toStdString();
}

// The whole start-up: automatic login reaches the main window, whose close asks, backs up
// (automatic backup is the default) and saves the layout; the upgrade runs once more.
TEST(Inicio, LoginAutomaticoChegaAJanelaPrincipal)
{
    EXIGE_POSTGRES();
    EmpresaTeste empresa(servidor, u"Transportes Alfa Ltda"_s);
    empresa.CriaFuncionario(u"Ana Souza"_s, u"ana"_s, u"Segredo1"_s);
    GravaArquivoIni(servidor, empresa.Nome(), u"ana"_s, u"Segredo1"_s);
    RespondedorTeste respondedor;
    // Queues the yes to the question asked when the main window closes.
    respondedor.Responde({true});
    int copias = 0;
    RegistraRotina(TRotinaModulo::CopiaSeguranca, [&] { ++copias; });
    QString titulo;
    int atualizacoes = 0;
    TInicio inicio;
    // Stands in for the upgrade step and counts its calls; the default result lets the start-up go
    // on.
    inicio.AtualizaAposLogin = [&](const QSqlDatabase &) {
        ++atualizacoes;
        return TResultadoAtualizacao{};
    };
    inicio.AntesDoLogin = [](TFLogin &login) { login.Timer1()->setInterval(50); };
    // Once the main window is up, read its caption and close it.
    QTimer espera;
    // Executa blocks until the program ends, so the timer has to be running beforehand. The
    // caption is stored before close is called: closing asks a question, and a tick that arrives
    // meanwhile finds titulo filled and does not close again.
    QObject::connect(&espera, &QTimer::timeout, qApp, [&inicio, &titulo] {
        if (TFPrincipal *p = inicio.Principal(); p && p->isVisible() && titulo.isEmpty()) {
            titulo = p->windowTitle();
            p->close();
        }
    });
    espera.start(20);
    EXPECT_EQ(inicio.Executa(), 0);
    LimpaRotinas();

    EXPECT_EQ(titulo, u"Pandrivel MDF-e - Versão: %1 - Usuário: Ana Souza - Empresa: Transportes Alfa Ltda - IP: %2"_s
                          .arg(VersaoMaiorPrograma())
                          .arg(servidor.host));
    // The login window must be gone by the time Executa returns.
    EXPECT_EQ(inicio.Login(), nullptr);
    EXPECT_EQ(atualizacoes, 1);
    EXPECT_EQ(copias, 1);
    EXPECT_EQ(respondedor.Textos(), QStringList{u"Você deseja fechar o Programa?"_s});
    // One row for the main window shows that closing it saved the layout.
    EXPECT_EQ(empresa.Valor(u"select count(*) from configuracaoformulario where formulario = 'FPrincipal'"_s), u"1"_s);
}

TEST(Inicio, CancelarNaoCriaJanelaNemAtualizaDeNovo)
{
    EXIGE_POSTGRES();
    EmpresaTeste empresa(servidor, u"Alfa"_s);
    GravaArquivoIni(servidor, empresa.Nome());
    RespondedorTeste respondedor;
    int atualizacoes = 0;
    TInicio inicio;
    inicio.AtualizaAposLogin = [&](const QSqlDatabase &) {
        ++atualizacoes;
        return TResultadoAtualizacao{};
    };
    inicio.AntesDoLogin = [](TFLogin &login) {
        // The hook runs before the login is up, so the click is queued for the event loop. Using
        // the login as context drops the call if the window is destroyed first.
        QTimer::singleShot(0, &login, [&login] {
            ListaCarregada(login);
            login.findChild<QPushButton *>(u"BtnCancelar"_s)->click();
        });
    };
    // A cancelled login ends with 1, where a complete run ends with 0.
    EXPECT_EQ(inicio.Executa(), 1);
    EXPECT_EQ(inicio.Principal(), nullptr);
    EXPECT_FALSE(inicio.LoginConfirmado());
    EXPECT_EQ(atualizacoes, 0);
    // Both module pointers must be null again after the run, even though no main window was
    // created.
    EXPECT_EQ(DMConexao, nullptr);
    EXPECT_EQ(DMListaBancos, nullptr);
}
} // namespace
