/*
 * Operates the MDF-e configuration screen by its widgets and checks what it loads, what Confirmar
 * and F9 store, and what the other ways out discard. The settings live in two places, the
 * `configuracaomdfe` row of the company database and the certificate serial in `configmdfe.ini`,
 * so the tests look at both. `Tela` builds and shows a new screen, and calling it again stands for
 * the user reopening it. The dataset of `cFuncoesModuloMDFe::DM()` is shared by successive
 * screens, which is why the tests also read it directly and `TearDown` frees it.
 */
#include "EmpresaLogada.h"
#include "PkiTeste.h"
#include "RespondedorTeste.h"

#include "UConfiguracaoMDFe.h"
#include "cFuncoesModuloMDFe.h"
#include "dbDMMDFe.h"

#include "DBComboBoxC.h"
#include "DBEditC.h"

#include "ini/IniFile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
// Runs `acao` on the modal window named `nome` once it shows; closes any left open.
void NoModalConfiguracao(const QString &nome, std::function<void(QWidget &)> acao, int tentativas = 200)
{
    // Everything is captured by copy, since the timer fires after this function has returned. It
    // must be called before the click that opens the window: the timer then runs inside the modal
    // window's own event loop.
    QTimer::singleShot(5, qApp, [=] {
        QWidget *tela = QApplication::activeModalWidget();
        if (!tela || tela->objectName() != nome) {
            // Each retry waits another 5 ms, so 200 of them give the window about one second to
            // appear. After that the action is dropped silently, and the caller notices only
            // through its own expectations.
            if (tentativas > 0)
                NoModalConfiguracao(nome, acao, tentativas - 1);
            return;
        }
        acao(*tela);
        if (tela->isVisible())
            if (auto *padrao = qobject_cast<TTelaPadrao *>(tela))
                padrao->Fecha();
    });
}

class ConfiguracaoMDFeTest : public TesteComEmpresaLogada
{
protected:
    void SetUp() override
    {
        TesteComEmpresaLogada::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        ASSERT_TRUE(m_pasta.isValid());
        // The variable is set before any screen is built, so that `configmdfe.ini` is read and
        // written in the temporary folder that `Ini` points to.
        qputenv("PANDRIVEL_HOME", m_pasta.path().toUtf8());
        // The digits of this CNPJ, 12345678000190, are the key under which the tests look for the
        // certificate serial in the ini file.
        Empresa().Executa(u"insert into emitente (codregime, codcidade, razaosocial, cnpjcpf) "
                          u"select 2, (select min(codcidade) from cidade), 'Alfa', '12.345.678/0001-90'"_s);
        Empresa().Executa(u"insert into configuracaomdfe (tipoambiente, caminhoxml) values ('', '/xml')"_s);
    }
    void TearDown() override
    {
        // The screen goes first because its edits are bound to the dataset of the module freed
        // next.
        m_tela.reset();
        cFuncoesModuloMDFe::LiberaDM();
        qunsetenv("PANDRIVEL_HOME");
        TesteComEmpresaLogada::TearDown();
    }
    TFConfiguracaoMDFe &Tela()
    {
        // The new screen is built while the previous one still exists, and the old one is
        // destroyed by the assignment. A reference from an earlier call must not be used after
        // this.
        m_tela = std::make_unique<TFConfiguracaoMDFe>();
        m_tela->show();
        return *m_tela;
    }
    QString Valor(const QString &sql) { return Empresa().Valor(sql); }
    QString Ini() const { return QDir(m_pasta.path()).filePath(u"configmdfe.ini"_s); }

    QTemporaryDir m_pasta;
    RespondedorTeste m_respondedor;
    std::unique_ptr<TFConfiguracaoMDFe> m_tela;
};

TEST_F(ConfiguracaoMDFeTest, RadiosGuardamTextoEAmbienteVazioEHomologacao)
{
    TFConfiguracaoMDFe &tela = Tela();
    EXPECT_EQ(tela.windowTitle(), u"Configuração MDFe"_s);
    // The stored `tipoambiente` is empty, so "Homologação" is what the screen falls back to.
    // `rgTipoEmitente` below has no such fallback and starts unmarked.
    EXPECT_EQ(tela.rgAmbiente->ItemMarcado(), u"Homologação"_s);
    EXPECT_EQ(tela.rgDamdfe->ItemMarcado(), u"Retrato"_s);
    EXPECT_EQ(tela.rgVersao->ItemMarcado(), u"3.00"_s);
    EXPECT_EQ(tela.rgTipoEmitente->ItemMarcado(), QString());
    EXPECT_EQ(tela.edtProxySenha->echoMode(), QLineEdit::Password);
    EXPECT_EQ(tela.edtEmailSenha->echoMode(), QLineEdit::Password);
    EXPECT_EQ(tela.edtNumSerie->text(), QString());

    tela.rgAmbiente->Botoes()->button(0)->click();
    tela.rgTipoEmitente->Botoes()->button(1)->click();
    QTest::keyClicks(tela.edtProxySenha, u"p@ss word"_s);
    tela.BtnConfirmar->click();
    EXPECT_FALSE(tela.isVisible());
    // The columns hold the captions of the buttons clicked, not their indexes. In SQL a null in
    // any of the three would make the whole concatenation null, so the match also shows that all
    // are filled.
    EXPECT_EQ(Valor(u"select tipoambiente || '|' || tipoemitente || '|' || proxysenha from configuracaomdfe"_s),
              u"Produção|Transportador de Carga Própria|p@ss word"_s);
    // An empty serial is written as the company's own key.
    EXPECT_TRUE(IniFile(Ini()).ValueExists(u"CertificadoMDFe"_s, u"12345678000190"_s));
}

TEST_F(ConfiguracaoMDFeTest, PastaELogoSoEditamECancelarDescarta)
{
    TFConfiguracaoMDFe &tela = Tela();
    m_respondedor.RespondeArquivo(u"/novas/respostas"_s);
    tela.PngSpeedButton2->click();
    m_respondedor.RespondeArquivo(u"/logos/logo.bmp"_s);
    tela.PngSpeedButton1->click();
    ASSERT_EQ(m_respondedor.PedidosArquivo().size(), 2);
    EXPECT_EQ(m_respondedor.PedidosArquivo().at(0).tipo, TTipoDialogoArquivo::Pasta);
    // The chosen folder is in the dataset at once, while the query below shows that the table has
    // nothing of it before Confirmar.
    EXPECT_EQ(cFuncoesModuloMDFe::DM().TabConfiguracaoMDFe.FieldByName(u"caminhorespostas"_s).AsString(),
              u"/novas/respostas"_s);
    EXPECT_EQ(Valor(u"select caminhorespostas from configuracaomdfe"_s), QString());
    tela.BtnCancelar->click();
    EXPECT_FALSE(tela.isVisible());
    EXPECT_EQ(m_respondedor.Textos().last(), u"Operação Cancelada Com Sucesso!"_s);
    // A bare "|" means both columns hold empty text; a null in either would turn the result into
    // null.
    EXPECT_EQ(Valor(u"select caminhorespostas || '|' || logodanfe from configuracaomdfe"_s), u"|"_s);
    EXPECT_FALSE(QFile::exists(Ini()));
}

TEST_F(ConfiguracaoMDFeTest, F9ConfirmaEFalhaAoGravarMantemATela)
{
    {
        TFConfiguracaoMDFe &tela = Tela();
        tela.edtNumSerie->setText(u"0A1B"_s);
        tela.rgFormaEmissao->Botoes()->button(1)->click();
        int tecla = Qt::Key_F9;
        tela.FormKeyDown(tecla, Qt::NoModifier);
        EXPECT_FALSE(tela.isVisible());
        EXPECT_EQ(Valor(u"select formaemissao from configuracaomdfe"_s), u"Contingência"_s);
        EXPECT_EQ(IniFile(Ini()).ReadString(u"CertificadoMDFe"_s, u"12345678000190"_s), u"0A1B"_s);
    }
    // The trigger makes every update of the row fail inside the database. It is created after the
    // first save, which had to succeed to leave "Contingência" as the value to compare with.
    Empresa().Executa(u"create function recusa_configuracao() returns trigger language plpgsql as "
                      u"$$ begin raise exception 'gravacao recusada'; end; $$"_s);
    Empresa().Executa(u"create trigger recusa_config before update on configuracaomdfe for each row "
                      u"execute function recusa_configuracao()"_s);
    // The first save wrote this file. With it removed, its absence after the failed save proves
    // that the serial is not written when the row is refused.
    QFile::remove(Ini());
    TFConfiguracaoMDFe &tela = Tela();
    EXPECT_EQ(tela.edtNumSerie->text(), QString());
    tela.edtNumSerie->setText(u"FFFF"_s);
    tela.rgFormaEmissao->Botoes()->button(0)->click();
    tela.BtnConfirmar->click();
    EXPECT_TRUE(tela.isVisible());
    EXPECT_FALSE(QFile::exists(Ini()));
    EXPECT_EQ(Valor(u"select formaemissao from configuracaomdfe"_s), u"Contingência"_s);
}

// Brings the tabs around `campo` to the front.
void MostraAbaDo(QWidget *campo)
{
    // A page of a `QTabWidget` has an inner stacked widget as parent and the tab widget as
    // grandparent, hence the two steps up. The walk goes on to the window, so nested tabs are all
    // switched.
    for (QWidget *w = campo; w && !w->isWindow(); w = w->parentWidget())
        if (auto *abas = qobject_cast<QTabWidget *>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr))
            abas->setCurrentWidget(w);
}

struct CasoSaida
{
    // Becomes the suffix of the test's name, so it is limited to letters, digits and underscores.
    const char *nome;
    std::function<void(TFConfiguracaoMDFe &)> sai;
};

class SaidaSemConfirmarTest : public ConfiguracaoMDFeTest, public ::testing::WithParamInterface<CasoSaida>
{ };

// A value typed and left without "Confirmar" showed again when the screen reopened, though
// nothing of it was stored.
TEST_P(SaidaSemConfirmarTest, ReabreComOQueEstaGravado)
{
    Empresa().Executa(u"update configuracaomdfe set proxyhost = 'gravado.local'"_s);
    {
        TFConfiguracaoMDFe &tela = Tela();
        ASSERT_EQ(tela.edtProxyHost->text(), u"gravado.local"_s);
        MostraAbaDo(tela.edtProxyHost);
        // Focus changes reach the edits only in an active window and on a visible page; without
        // them the typed text would not go to the dataset.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&tela));
        tela.edtProxyHost->setFocus();
        tela.edtProxyHost->selectAll();
        QTest::keyClicks(tela.edtProxyHost, u"proxy.local"_s);
        // Moving the focus away passes the typed text to the dataset. The assertion below confirms
        // that an unsaved value really is there before the screen is left.
        tela.edtProxyPorta->setFocus();
        ASSERT_EQ(cFuncoesModuloMDFe::DM().TabConfiguracaoMDFe.FieldByName(u"proxyhost"_s).AsString(),
                  u"proxy.local"_s);
        GetParam().sai(tela);
        EXPECT_FALSE(tela.isVisible());
    }
    EXPECT_FALSE(m_respondedor.Textos().contains(u"Operação Cancelada Com Sucesso!"_s));
    EXPECT_EQ(Valor(u"select proxyhost from configuracaomdfe"_s), u"gravado.local"_s);
    // The dataset outlives the screen, so it must be back at the stored value too, or the next
    // screen would show "proxy.local".
    EXPECT_EQ(cFuncoesModuloMDFe::DM().TabConfiguracaoMDFe.FieldByName(u"proxyhost"_s).AsString(),
              u"gravado.local"_s);
    TFConfiguracaoMDFe &tela = Tela();
    EXPECT_EQ(tela.edtProxyHost->text(), u"gravado.local"_s);
    // Saved once, it stays after leaving.
    tela.edtProxyHost->clear();
    QTest::keyClicks(tela.edtProxyHost, u"novo.local"_s);
    tela.BtnConfirmar->click();
    ASSERT_FALSE(tela.isVisible());
    EXPECT_EQ(Tela().edtProxyHost->text(), u"novo.local"_s);
    EXPECT_EQ(Valor(u"select proxyhost from configuracaomdfe"_s), u"novo.local"_s);
}

// The three ways out are the Sair button, a close request to the native window and Esc in an edit.
// None of them is Cancelar, so its message must not appear.
INSTANTIATE_TEST_SUITE_P(
    Saidas, SaidaSemConfirmarTest,
    ::testing::Values(CasoSaida{"sair", [](TFConfiguracaoMDFe &t) { t.BtnSair->click(); }},
                      CasoSaida{"fechar_da_janela", [](TFConfiguracaoMDFe &t) { t.windowHandle()->close(); }},
                      CasoSaida{"esc", [](TFConfiguracaoMDFe &t) { QTest::keyClick(t.edtProxyPorta, Qt::Key_Escape); }}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST_F(ConfiguracaoMDFeTest, SeletorDevolveOCertificadoImportado)
{
    const TPkiTeste &pki = TPkiTeste::Instancia();
    TFConfiguracaoMDFe &tela = Tela();
    tela.edtNumSerie->setText(u"ANTERIOR"_s);
    // Closed without a choice: the serial stays.
    NoModalConfiguracao(u"FSelecionaCertificado"_s,
                        [](QWidget &w) { qobject_cast<TFSelecionaCertificado *>(&w)->btnFechar->click(); });
    tela.btnLocalizaCertificadoDigital->click();
    EXPECT_EQ(tela.edtNumSerie->text(), u"ANTERIOR"_s);

    // The file and then its password are queued before the dialog opens; Importar takes them when
    // it is clicked inside the handler.
    m_respondedor.RespondeArquivo(pki.ArquivoClientePfx);
    m_respondedor.RespondeCampo(QString::fromLatin1(TPkiTeste::kSenha));
    NoModalConfiguracao(u"FSelecionaCertificado"_s, [this](QWidget &w) {
        auto &sel = *qobject_cast<TFSelecionaCertificado *>(&w);
        // Empty store: said so, and Selecionar points to Importar.
        EXPECT_EQ(sel.lbCertificados->count(), 0);
        EXPECT_FALSE(sel.lblVazio->isHidden());
        EXPECT_TRUE(sel.lblVazio->text().contains(u"Importar"_s));
        sel.btnSelecionar->click();
        EXPECT_TRUE(sel.isVisible());
        EXPECT_EQ(m_respondedor.Textos().last(),
                  u"Selecione um certificado da lista ou use \"Importar\" para trazer um arquivo .pfx."_s);
        sel.btnImportar->click();
        EXPECT_EQ(sel.lbCertificados->count(), 1);
        EXPECT_TRUE(sel.lblVazio->isHidden());
        // The test selects no row itself, so the certificate just imported must already be the
        // current one for this click to return it.
        sel.btnSelecionar->click();
    });
    tela.btnLocalizaCertificadoDigital->click();
    EXPECT_EQ(tela.edtNumSerie->text(), pki.SerieCliente);
    ASSERT_EQ(m_respondedor.PedidosCampo().size(), 1);
    EXPECT_EQ(m_respondedor.PedidosCampo().first().operacao, TCOperacaoCampo::tcSenha);
}
} // namespace

// The UF box started empty though the issuer has a state, and Enter in it (it takes typing)
// saved and closed the whole screen.
TEST_F(ConfiguracaoMDFeTest, UFComecaNaDoEmitenteEEnterNaoFechaATela)
{
    // `ufambiente` has not been filled in, so the box has to take its state from the issuer's
    // city.
    Empresa().Executa(u"update emitente set codcidade = (select min(codcidade) from cidade where uf = 'SP')"_s);
    TFConfiguracaoMDFe &tela = Tela();
    tela.PageControl1->setCurrentWidget(tela.TabMDFe);
    tela.PageControl2->setCurrentIndex(2);
    EXPECT_EQ(tela.cbUF->currentText(), u"SP"_s);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tela));
    tela.activateWindow();
    tela.cbUF->setFocus();
    tela.cbUF->lineEdit()->selectAll();
    QTest::keyClicks(tela.cbUF->lineEdit(), u"PR"_s);
    QTest::keyClick(tela.cbUF->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(tela.isVisible()) << "Enter in the UF box closed the screen";
    EXPECT_EQ(Valor(u"select coalesce(ufambiente, '') from configuracaomdfe"_s), QString());
    // F9 is given while the typed "PR" is still in the box, with no change of focus, so confirming
    // must pick up the pending text itself.
    int tecla = Qt::Key_F9;
    tela.FormKeyDown(tecla, Qt::NoModifier);
    EXPECT_FALSE(tela.isVisible());
    EXPECT_EQ(Valor(u"select ufambiente from configuracaomdfe"_s), u"PR"_s);

    // A UF already chosen is kept.
    Empresa().Executa(u"update configuracaomdfe set ufambiente = 'MG'"_s);
    // The row was changed behind the module's back. Freeing the module makes the next screen read
    // "MG" instead of the values it still held.
    cFuncoesModuloMDFe::LiberaDM();
    EXPECT_EQ(Tela().cbUF->currentText(), u"MG"_s);
}
