/*
 * Opens the screens of the CIOT and MDF-e modules one by one and fails when a control cannot be
 * read or a window does not fit the display. Each case yields an opener that brings its screen up
 * and passes the visible window to a check supplied by the single test body. Screens that can be
 * built directly are shown on the spot, while those opened by a blocking routine are caught by a
 * timer running inside their modal loop. Records come from the base fixture's manifest, whose
 * codes are known only once its setup has run, and the data modules are released before that
 * fixture is torn down.
 */
#include "CiotTelas.h"
#include "TelaLegivel.h"

#include "screens/uConfigCiot.h"
#include "screens/uListaCIOT.h"

#include "UCadastroMDFe.h"
#include "UConfiguracaoMDFe.h"
#include "UListaMDFe.h"
#include "UValidacaoMDFe.h"
#include "cFuncoesModuloMDFe.h"
#include "cFuncoesModuloNFe_MDFe.h"
#include "dbDMMDFe.h"

#include "cFuncoesModuloApoliceSeguro.h"
#include "cFuncoesModuloCadastro.h"
#include "cFuncoesModuloCidade.h"
#include "cFuncoesModuloCondutorMDFE.h"
#include "cFuncoesModuloContratante.h"
#include "cFuncoesModuloInstituicaoPagamento_MDFE.h"
#include "cFuncoesModuloModelo_Serie.h"
#include "cFuncoesModuloSeguradora.h"
#include "cFuncoesModuloTagPedagio.h"
#include "cFuncoesModuloVeiculoMDFe.h"
#include "uADM.h"
#include "uFiltroPadrao.h"
#include "uObterCampo.h"
#include "uPesquisaPadrao.h"
#include "uTelaPadrao.h"

#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
// How a screen is opened: given the check, runs it on the shown window.
using TAbreTela = std::function<void(const std::function<void(QWidget &)> &verifica)>;

// One row of the test table: a label and the recipe for opening the screen.
struct CasoTela
{
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // characters GoogleTest accepts in a name.
    const char *nome;
    // Works in two stages: the table is built before any fixture exists, so the case first
    // receives the saved manifest's codes, and only the opener it returns touches a screen.
    std::function<TAbreTela(const TManifestoGravado &k)> abre;
};

// A screen built and shown here, not through a routine.
template<typename T, typename... A>
TAbreTela Mostrada(A... args)
{
    // The arguments are captured by copy, since the opener runs after Mostrada has returned. The
    // screen lives on the stack and is destroyed as soon as the check ends.
    return [=](const std::function<void(QWidget &)> &verifica) {
        T tela(args...);
        tela.show();
        // A window that is never exposed is recorded as a failure, but the check still runs and
        // adds its own findings.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&tela));
        verifica(tela);
    };
}

// A screen a routine shows modally: checked, then closed.
TAbreTela PorRotina(const QString &nome, std::function<void()> rotina)
{
    // The routine blocks until its window closes, so the check cannot simply follow the call. A
    // timer started beforehand keeps ticking inside the modal loop, finds the window by object
    // name, checks it and closes it, which lets the routine return.
    return [=](const std::function<void(QWidget &)> &verifica) {
        bool viu = false;
        QTimer vigia;
        QObject::connect(&vigia, &QTimer::timeout, [&] {
            // Only the modal window on top is looked at. Ticks that come before it is visible, or
            // while a window of another name is on top, do nothing and wait for the next one.
            auto *w = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!w || w->objectName() != nome || !w->isVisible() || viu)
                return;
            // Set before the check runs, because the check may open a further modal window whose
            // loop could let this timer tick again; the window must be checked and closed once
            // only.
            viu = true;
            verifica(*w);
            // Screens derived from TTelaPadrao are closed through their own Fecha(), the others as
            // plain dialogs.
            if (auto *padrao = qobject_cast<TTelaPadrao *>(w))
                padrao->Fecha();
            else
                w->reject();
        });
        vigia.start(5);
        rotina();
        vigia.stop();
        // Catches a routine that returned without showing the expected window; otherwise the case
        // would pass with nothing checked.
        EXPECT_TRUE(viu) << nome.toStdString() << " did not open";
    };
}

using TModuloDaLista = TModuloRegistro &(*)();

// The register modules the main window lists.
const TModuloDaLista kModulosDeCadastro[] = {
    &cFuncoesModuloCidade::Modulo,         &cFuncoesModuloVeiculoMDFe::Modulo,
    &cFuncoesModuloCondutorMDFE::Modulo,   &cFuncoesModuloModelo_Serie::Modulo,
    &cFuncoesModuloInstituicaoPagamento_MDFE::Modulo, &cFuncoesModuloTagPedagio::Modulo,
    &cFuncoesModuloSeguradora::Modulo,     &cFuncoesModuloApoliceSeguro::Modulo,
    &cFuncoesModuloContratante::Modulo};

// A register module's list, as the main window opens it.
CasoTela ListaDoModulo(const char *nome, TModuloDaLista modulo)
{
    // Only the function pointer is stored; the module itself is fetched when the test runs, not
    // while the table is being built.
    return {nome, [modulo](const TManifestoGravado &) {
                TModuloRegistro &m = modulo();
                // The expected object name is made from the module's suffix, so the window's
                // objectName has to follow the same pattern or the timer will not recognise it.
                // Capturing m by reference reaches the object Modulo() returned, not a local, so
                // it stays usable after this lambda ends.
                return PorRotina(u"FLista"_s + m.Descritor().Sufixo, [&m] { m.ChamaLista(); });
            }};
}

// A register module's register screen on the fixture's record (codigo), or on a new one.
CasoTela CadastroDoModulo(const char *nome, TModuloDaLista modulo, int TManifestoGravado::*codigo = nullptr)
{
    return {nome, [modulo, codigo](const TManifestoGravado &k) {
                TModuloRegistro &m = modulo();
                // The pointer to member picks which code of the manifest to use. CadastroCidade
                // passes codcidadeCarrega, so that city is opened with Alterar; CadastroTagPedagio
                // passes none, so cod is 0 and Novo opens an empty register. A code of zero or
                // less also leads to Novo.
                const int cod = codigo ? k.*codigo : 0;
                return PorRotina(u"FCadastro"_s + m.Descritor().Sufixo, [&m, cod] {
                    if (cod > 0)
                        m.Alterar(cod);
                    else
                        m.Novo(nullptr);
                });
            }};
}

// Adds the register's registration to the base fixture, and on the way out releases the data
// modules the screens used, before the base fixture goes.
class TelasLegiveisTest : public CiotTelasTeste, public ::testing::WithParamInterface<CasoTela>
{
protected:
    void SetUp() override
    {
        CiotTelasTeste::SetUp();
        cFuncoesCadastroMDFe::Registra();
    }
    void TearDown() override
    {
        cFuncoesModuloMDFe::RegistraCadastro({});
        cFuncoesModuloNFe_MDFe::Modulo().LiberaDM();
        cFuncoesModuloMDFe::LiberaDM();
        // Covers only the modules in kModulosDeCadastro; a module that gets a case in the table
        // below belongs in that array too, or its data module is not released here.
        for (TModuloDaLista modulo : kModulosDeCadastro)
            modulo().LiberaDM();
        CiotTelasTeste::TearDown();
    }
};

// The CIOT configuration's credential boxes were 3 px high, the NF-e dialog's rows overlapped, the
// filters' value box and the prompts' buttons cut their text: every screen is read as a user sees it.
TEST_P(TelasLegiveisTest, ControlesCabemNaTela)
{
    if (IsSkipped() || HasFatalFailure())
        return;
    const TAbreTela abre = GetParam().abre(m_k);
    // On a screen of 1024 x 768 every window lies inside it with all its buttons.
    abre([](QWidget &janela) {
        // Both kinds of problem are joined into one list, so a single failure prints everything
        // wrong with the window together with its size.
        const QStringList problemas = ProblemasDeLeitura(janela) + ForaDaTela(janela);
        EXPECT_TRUE(problemas.isEmpty()) << janela.objectName().toStdString() << " " << janela.size().width() << "x"
                                         << janela.size().height() << ":\n"
                                         << problemas.join(u'\n').toStdString();
    });
}

// Puts the manifest in edit mode in the shared data module and then opens its register. The code
// is not passed to ChamaCadastro: the screen works on the record already loaded in TabMDFe.
void AbreCadastroMDFe(int codmdfe)
{
    DataSet &tab = cFuncoesModuloMDFe::DM().TabMDFe;
    // Closed first so that Open() runs the query again with the new code instead of keeping the
    // rows of an earlier one.
    tab.Close();
    tab.ParamByName(u"codmdfe"_s).SetAsInteger(codmdfe);
    tab.Open();
    tab.Edit();
    cFuncoesModuloMDFe::ChamaCadastro(nullptr);
}

// The NF-e dialog in each mode, from the NF-e list on the manifest register's documents tab.
TAbreTela DialogoNFe(int codmdfe)
{
    // Two watchers are nested. The outer one catches the manifest register, and its check clicks
    // the button that opens the NF-e dialog, which the inner one catches. They unwind in reverse:
    // the NF-e dialog closes, click() returns, and only then is the register closed.
    return [codmdfe](const std::function<void(QWidget &)> &verifica) {
        PorRotina(u"FCadastroMDFe"_s, [codmdfe] { AbreCadastroMDFe(codmdfe); })([&](QWidget &w) {
            // The cast rests on the object name alone, which PorRotina has already matched.
            auto &cadastro = static_cast<TFCadastroMDFe &>(w);
            cadastro.PCPrincipal->setCurrentWidget(cadastro.TabDocumentos);
            cadastro.PCDocumentos->setCurrentWidget(cadastro.TabNFE);
            // Searched from the NF-e tab, so a button of the same name elsewhere in the register
            // is not picked.
            auto *novo = cadastro.TabNFE->findChild<QPushButton *>(u"BtnNovo"_s);
            // A failure here leaves only this lambda; the outer watcher still closes the register,
            // so the test does not hang.
            ASSERT_NE(novo, nullptr);
            PorRotina(u"FCadastroNFe_MDFe"_s, [novo] { novo->click(); })([&](QWidget &nfe) {
                // The same dialog is switched through the three modes and checked after each, so
                // controls left over from the previous mode are seen too. The trace adds the
                // mode's number to a failure.
                for (int modo : {TFCadastroNFe_MDFe::NFePropria, TFCadastroNFe_MDFe::NFeTerceiros,
                                 TFCadastroNFe_MDFe::LoteNFePropria}) {
                    SCOPED_TRACE(modo);
                    static_cast<TFCadastroNFe_MDFe &>(nfe).SetModo(modo);
                    verifica(nfe);
                }
            });
        });
    };
}

// Screens that need no preparation use Mostrada, blocking ones use PorRotina, and those that need
// data before being shown have an opener written out in place.
INSTANTIATE_TEST_SUITE_P(
    Telas, TelasLegiveisTest,
    ::testing::Values(
        CasoTela{"ConfigCiot", [](const TManifestoGravado &) { return Mostrada<TFConfigCiot>(); }},
        CasoTela{"ListaCIOT",
                 [](const TManifestoGravado &) {
                     // Written by hand because Modulo has to be set between building the screen
                     // and showing it.
                     return TAbreTela([](const std::function<void(QWidget &)> &verifica) {
                         TFListaCIOT tela;
                         tela.Modulo = u"CIOT"_s;
                         tela.show();
                         verifica(tela);
                     });
                 }},
        CasoTela{"ConfiguracaoMDFe", [](const TManifestoGravado &) { return Mostrada<TFConfiguracaoMDFe>(); }},
        CasoTela{"ValidacaoMDFe",
                 [](const TManifestoGravado &) {
                     return TAbreTela([](const std::function<void(QWidget &)> &verifica) {
                         TFValidacaoMDFe tela;
                         const QStringList erros{u"Veículo de tração não definido."_s};
                         const QStringList avisos{u"Vale-pedágio com valor zerado."_s};
                         // Loaded before show(), so the window is measured with one error and one
                         // warning in it and not with empty lists.
                         tela.CarregarResultado(&erros, &avisos);
                         tela.show();
                         verifica(tela);
                     });
                 }},
        CasoTela{"DadosEncerramento", [](const TManifestoGravado &) { return Mostrada<TFDadosEncerramento>(); }},
        CasoTela{"FiltroString", [](const TManifestoGravado &) { return Mostrada<TFFiltroString>(); }},
        CasoTela{"FiltroInteger", [](const TManifestoGravado &) { return Mostrada<TFFiltroInteger>(); }},
        CasoTela{"FiltroDouble", [](const TManifestoGravado &) { return Mostrada<TFFiltroDouble>(); }},
        CasoTela{"FiltroDate", [](const TManifestoGravado &) { return Mostrada<TFFiltroDate>(); }},
        CasoTela{"FiltroBoolean", [](const TManifestoGravado &) { return Mostrada<TFFiltroBoolean>(); }},
        CasoTela{"ObterCampo",
                 [](const TManifestoGravado &) {
                     // The prompt is created inside a blocking function, so the test never holds
                     // the window itself and has to catch it by name.
                     return PorRotina(u"FObterCampo"_s, [] {
                         ExecutaObterCampo(TPedidoCampo{u"Consultar MDFe"_s, u"Chave de acesso (44 digitos)"_s,
                                                        QString(), 44, 44, TCOperacaoCampo::tcString});
                     });
                 }},
        CasoTela{"ADM",
                 [](const TManifestoGravado &) {
                     return PorRotina(u"FADM"_s, [] { ExecutaAutorizacao(TPedidoAutorizacao{}); });
                 }},
        CasoTela{"CadastroCondutor",
                 [](const TManifestoGravado &k) {
                     // The code is copied out so that the routine holds a plain number and no
                     // reference to the manifest.
                     const int cod = k.codcondutor;
                     return PorRotina(u"FCadastroCondutorMDFE"_s,
                                      [cod] { cFuncoesModuloCondutorMDFE::Modulo().Alterar(cod); });
                 }},
        CasoTela{"NFeMDFe", [](const TManifestoGravado &k) { return DialogoNFe(k.codmdfe); }},
        CasoTela{"CadastroMDFe",
                 [](const TManifestoGravado &k) {
                     // Checks the register itself, which the NFeMDFe case only passes through on
                     // its way to the dialog.
                     const int cod = k.codmdfe;
                     return PorRotina(u"FCadastroMDFe"_s, [cod] { AbreCadastroMDFe(cod); });
                 }},
        CasoTela{"ListaMDFe",
                 [](const TManifestoGravado &) {
                     return PorRotina(u"FListaMDFe"_s, [] { cFuncoesModuloMDFe::ChamaLista(); });
                 }},
        ListaDoModulo("ListaCidade", &cFuncoesModuloCidade::Modulo),
        ListaDoModulo("ListaVeiculo", &cFuncoesModuloVeiculoMDFe::Modulo),
        ListaDoModulo("ListaCondutor", &cFuncoesModuloCondutorMDFE::Modulo),
        ListaDoModulo("ListaModeloSerie", &cFuncoesModuloModelo_Serie::Modulo),
        ListaDoModulo("ListaInstituicaoPagamento", &cFuncoesModuloInstituicaoPagamento_MDFE::Modulo),
        ListaDoModulo("ListaTagPedagio", &cFuncoesModuloTagPedagio::Modulo),
        ListaDoModulo("ListaSeguradora", &cFuncoesModuloSeguradora::Modulo),
        ListaDoModulo("ListaApolice", &cFuncoesModuloApoliceSeguro::Modulo),
        ListaDoModulo("ListaContratante", &cFuncoesModuloContratante::Modulo),
        CadastroDoModulo("CadastroCidade", &cFuncoesModuloCidade::Modulo, &TManifestoGravado::codcidadeCarrega),
        CadastroDoModulo("CadastroVeiculo", &cFuncoesModuloVeiculoMDFe::Modulo, &TManifestoGravado::codveiculo),
        CadastroDoModulo("CadastroModeloSerie", &cFuncoesModuloModelo_Serie::Modulo,
                         &TManifestoGravado::codmodeloserie),
        CadastroDoModulo("CadastroInstituicaoPagamento", &cFuncoesModuloInstituicaoPagamento_MDFE::Modulo,
                         &TManifestoGravado::codinstituicao),
        CadastroDoModulo("CadastroTagPedagio", &cFuncoesModuloTagPedagio::Modulo),
        CadastroDoModulo("CadastroSeguradora", &cFuncoesModuloSeguradora::Modulo, &TManifestoGravado::codseguradora),
        CadastroDoModulo("CadastroApolice", &cFuncoesModuloApoliceSeguro::Modulo, &TManifestoGravado::codapolice),
        CadastroDoModulo("CadastroContratante", &cFuncoesModuloContratante::Modulo,
                         &TManifestoGravado::codcontratante)),
    [](const auto &info) { return std::string(info.param.nome); });
} // namespace
