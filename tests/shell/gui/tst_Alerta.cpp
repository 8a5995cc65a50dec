/*
 * Drives the alert dialogs with simulated keys and clicks and checks what they answer, when they
 * close and how they look. The functions that show them block in a modal loop, so ComAlertaAberto
 * schedules the action first and then makes the call; the action runs inside that loop. Executa
 * turns an Acao into input, which lets one table of cases serve both the standard and the
 * full-screen dialog. The later tests cover size, clipboard, nested questions, the choice of
 * dialog and the Qt responder. The responder and the settings reader are shared by the whole
 * program, so the fixtures clear them after each test.
 */
#include "RespondedorTeste.h"
#include "TestSupport.h"
#include "uAlerta.h"
#include "uAlertaTelaCheia.h"
#include "uRespondedorQt.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

using Exibe = std::function<bool(const QString &, TTipoAlerta, const QString &, const QString &)>;

// What one dialog did: fechou tells whether the action itself closed it, and resposta is what the
// blocking call returned.
struct Resultado
{
    bool resposta = false;
    bool fechou = false;
};

// Shows a question and runs `acao` on its dialog once the modal loop runs. A dialog the
// action left open is then closed, so the call always returns.
Resultado ComAlertaAberto(const Exibe &exibe, TTipoAlerta tipo,
                          const std::function<void(TFAlerta &)> &acao,
                          const QString &texto = u"Mensagem de teste"_s)
{
    Resultado resultado;
    // Has to be queued before exibe, which does not return until the dialog closes. The captured
    // references stay valid because this function is still waiting in that call when the timer
    // fires.
    QTimer::singleShot(0, qApp, [&] {
        // Gives null both when no modal window is open and when it is another kind of window.
        auto *dialogo = qobject_cast<TFAlerta *>(QApplication::activeModalWidget());
        if (!dialogo) {
            ADD_FAILURE() << "nenhum diálogo aberto";
            return;
        }
        acao(*dialogo);
        // Read before the reject below, which would make every dialog look closed by the action.
        resultado.fechou = !dialogo->isVisible();
        if (!resultado.fechou)
            dialogo->reject();
    });
    // The two captions go along for every type, but only TAPersonalizado shows them.
    resultado.resposta = exibe(texto, tipo, u"Enviar"_s, u"Voltar"_s);
    return resultado;
}

// Finds a child by object name. It uses EXPECT because ASSERT cannot return from a function with a
// value, so after a failure the caller receives null.
template<typename T = QWidget>
T *Filho(const TFAlerta &dialogo, const char *nome)
{
    T *filho = dialogo.findChild<T *>(QString::fromLatin1(nome));
    EXPECT_NE(filho, nullptr) << nome;
    return filho;
}

// Where a key goes: the focused control, else the dialog itself.
QWidget *AlvoTeclado(TFAlerta &dialogo)
{
    QWidget *foco = dialogo.focusWidget();
    return foco ? foco : &dialogo;
}

// AltF4 sends the key combination, while PedeFechar calls close() directly; a dialog that refuses
// to close has to withstand both routes.
enum class Acao { Esc, Enter, ClicaTexto, ClicaRodape, ClicaPainel, ClicaConfirmar, ClicaCancelar, AltF4, PedeFechar };

void Executa(TFAlerta &dialogo, Acao acao)
{
    switch (acao) {
    case Acao::Esc:
        QTest::keyClick(AlvoTeclado(dialogo), Qt::Key_Escape);
        break;
    case Acao::Enter:
        // Enter goes to the focused control, so the answer depends on which button has the focus:
        // true for TASimNao, false for TANaoSim.
        QTest::keyClick(AlvoTeclado(dialogo), Qt::Key_Return);
        break;
    case Acao::ClicaTexto:
        // Without a position, mouseClick hits the centre of the widget.
        QTest::mouseClick(Filho(dialogo, "texto"), Qt::LeftButton);
        break;
    case Acao::ClicaRodape:
        QTest::mouseClick(Filho(dialogo, "Label2"), Qt::LeftButton);
        break;
    case Acao::ClicaPainel:
        // The white panel's own border, outside the text's margin.
        QTest::mouseClick(Filho(dialogo, "Panel2"), Qt::LeftButton, {}, QPoint(1, 1));
        break;
    case Acao::ClicaConfirmar:
        QTest::mouseClick(Filho(dialogo, "BtnConfirmar"), Qt::LeftButton);
        break;
    case Acao::ClicaCancelar:
        QTest::mouseClick(Filho(dialogo, "BtnCancelar"), Qt::LeftButton);
        break;
    case Acao::AltF4:
        // The event is delivered straight to the widget and no window manager takes part, so the
        // result is the dialog's own handling of the key.
        QTest::keyClick(AlvoTeclado(dialogo), Qt::Key_F4, Qt::AltModifier);
        break;
    case Acao::PedeFechar:
        dialogo.close();
        break;
    }
}

// One way of showing an alert, paired with the suffix that identifies it in the test names.
struct Forma
{
    const char *nome;
    Exibe exibe;
};

const Forma Padrao{"padrao", ExibeAlertaPadrao};
const Forma TelaCheia{"tela_cheia", ExibeAlertaTelaCheia};

struct CasoAcao
{
    const char *nome;
    TTipoAlerta tipo;
    Acao acao;
    bool fecha;
    bool resposta;  // read only when it closes
};

using enum TTipoAlerta;

class AlertaAcoes : public ::testing::TestWithParam<std::tuple<Forma, CasoAcao>>
{
};

TEST_P(AlertaAcoes, RespondeEFechaConformeOTipo)
{
    const auto &[forma, caso] = GetParam();
    const Resultado resultado = ComAlertaAberto(forma.exibe, caso.tipo,
                                                [acao = caso.acao](TFAlerta &d) { Executa(d, acao); });
    EXPECT_EQ(resultado.fechou, caso.fecha);
    // When the action left the dialog open, the answer comes from the helper's own reject() and
    // says nothing about the action.
    if (caso.fecha) {
        EXPECT_EQ(resultado.resposta, caso.resposta);
    }
}

// Runs all cases in both forms. Esc answers false in every type, and clicking the text closes only
// TAPressioneESC. That type has no positive answer, ignores Enter and stays open on Alt+F4 and on
// close(), so Esc or a click is the way out.
INSTANTIATE_TEST_SUITE_P(
    Casos, AlertaAcoes,
    ::testing::Combine(
        ::testing::Values(Padrao, TelaCheia),
        ::testing::Values(
            CasoAcao{"confirma_cancela_esc", TAConfirmaCancela, Acao::Esc, true, false},
            CasoAcao{"confirma_cancela_enter", TAConfirmaCancela, Acao::Enter, true, true},
            CasoAcao{"confirma_cancela_clique_texto", TAConfirmaCancela, Acao::ClicaTexto, false, false},
            CasoAcao{"confirma_cancela_confirmar", TAConfirmaCancela, Acao::ClicaConfirmar, true, true},
            CasoAcao{"confirma_cancela_cancelar", TAConfirmaCancela, Acao::ClicaCancelar, true, false},
            CasoAcao{"confirma_cancela_alt_f4", TAConfirmaCancela, Acao::AltF4, false, false},
            CasoAcao{"sim_nao_esc", TASimNao, Acao::Esc, true, false},
            CasoAcao{"sim_nao_enter", TASimNao, Acao::Enter, true, true},
            CasoAcao{"sim_nao_clique_texto", TASimNao, Acao::ClicaTexto, false, false},
            CasoAcao{"sim_nao_clique_painel", TASimNao, Acao::ClicaPainel, false, false},
            CasoAcao{"sim_nao_sim", TASimNao, Acao::ClicaConfirmar, true, true},
            CasoAcao{"sim_nao_nao", TASimNao, Acao::ClicaCancelar, true, false},
            CasoAcao{"nao_sim_enter", TANaoSim, Acao::Enter, true, false},
            CasoAcao{"nao_sim_esc", TANaoSim, Acao::Esc, true, false},
            CasoAcao{"nao_sim_sim", TANaoSim, Acao::ClicaConfirmar, true, true},
            CasoAcao{"nao_sim_nao", TANaoSim, Acao::ClicaCancelar, true, false},
            CasoAcao{"nao_sim_clique_texto", TANaoSim, Acao::ClicaTexto, false, false},
            CasoAcao{"personalizado_enter", TAPersonalizado, Acao::Enter, true, true},
            CasoAcao{"personalizado_primeiro", TAPersonalizado, Acao::ClicaConfirmar, true, true},
            CasoAcao{"personalizado_segundo", TAPersonalizado, Acao::ClicaCancelar, true, false},
            CasoAcao{"personalizado_esc", TAPersonalizado, Acao::Esc, true, false},
            CasoAcao{"pressione_esc_esc", TAPressioneESC, Acao::Esc, true, false},
            CasoAcao{"pressione_esc_enter", TAPressioneESC, Acao::Enter, false, false},
            CasoAcao{"pressione_esc_clique_texto", TAPressioneESC, Acao::ClicaTexto, true, false},
            CasoAcao{"pressione_esc_clique_rodape", TAPressioneESC, Acao::ClicaRodape, true, false},
            CasoAcao{"pressione_esc_clique_painel", TAPressioneESC, Acao::ClicaPainel, true, false},
            CasoAcao{"pressione_esc_alt_f4", TAPressioneESC, Acao::AltF4, false, false},
            CasoAcao{"pressione_esc_fechar_janela", TAPressioneESC, Acao::PedeFechar, false, false})),
    [](const auto &info) {
        // The case comes first and the form last, as in "sim_nao_esc_padrao"; without the form the
        // names would repeat.
        return std::string(std::get<1>(info.param).nome) + "_" + std::get<0>(info.param).nome;
    });

struct CasoAparencia
{
    const char *nome;
    TTipoAlerta tipo;
    QString confirmar;  // empty: no buttons
    QString cancelar;
    const char *foco;   // nullptr: nothing focused
};

class AlertaAparencia : public ::testing::TestWithParam<CasoAparencia>
{
};

TEST_P(AlertaAparencia, BotoesLegendasEFocoPorTipo)
{
    const CasoAparencia &caso = GetParam();
    // The checks run inside the action because visibility and focus can only be read while the
    // dialog is open.
    ComAlertaAberto(ExibeAlertaPadrao, caso.tipo, [&](TFAlerta &d) {
        auto *confirmar = Filho<QPushButton>(d, "BtnConfirmar");
        auto *cancelar = Filho<QPushButton>(d, "BtnCancelar");
        auto *rodape = Filho<QLabel>(d, "Label2");
        // Buttons and footer exclude each other: a type shows either both buttons or the line that
        // says how to continue.
        const bool botoes = !caso.confirmar.isEmpty();
        EXPECT_EQ(Filho(d, "GridPanel1")->isVisible(), botoes);
        EXPECT_EQ(confirmar->isVisible(), botoes);
        EXPECT_EQ(cancelar->isVisible(), botoes);
        EXPECT_EQ(rodape->isVisible(), !botoes);
        if (botoes) {
            EXPECT_EQ(confirmar->text(), caso.confirmar);
            EXPECT_EQ(cancelar->text(), caso.cancelar);
        } else {
            EXPECT_EQ(rodape->text(), u"Pressione ESC ou Click Aqui Para Continuar"_s);
        }
        QWidget *foco = d.focusWidget();
        // No focus is compared as an empty name, which is the expected state for TAPressioneESC.
        EXPECT_EQ(foco ? foco->objectName() : QString(),
                  caso.foco ? QString::fromLatin1(caso.foco) : QString());
        EXPECT_EQ(d.TipoAlerta(), caso.tipo);
    });
}

// TANaoSim has the same captions in the same places as TASimNao; only the initial focus moves to
// "Não". The custom captions are the ones ComAlertaAberto passes in.
INSTANTIATE_TEST_SUITE_P(
    Casos, AlertaAparencia,
    ::testing::Values(
        CasoAparencia{"confirma_cancela", TAConfirmaCancela, u"Confirmar"_s, u"Cancelar"_s, "BtnConfirmar"},
        CasoAparencia{"sim_nao", TASimNao, u"Sim"_s, u"Não"_s, "BtnConfirmar"},
        CasoAparencia{"nao_sim", TANaoSim, u"Sim"_s, u"Não"_s, "BtnCancelar"},
        CasoAparencia{"pressione_esc", TAPressioneESC, {}, {}, nullptr},
        CasoAparencia{"personalizado", TAPersonalizado, u"Enviar"_s, u"Voltar"_s, "BtnConfirmar"}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(Alerta, CtrlCCopiaOTextoEmTodosOsTiposEMantemAberto)
{
    for (TTipoAlerta tipo : {TAConfirmaCancela, TASimNao, TAPressioneESC, TANaoSim, TAPersonalizado}) {
        SCOPED_TRACE(static_cast<int>(tipo));
        // Each round copies the same text, so without clearing, the copy from the previous type
        // would satisfy the check.
        QGuiApplication::clipboard()->clear();
        // Outer blanks, markup and a line break show that the copy is the original string, neither
        // trimmed nor rendered.
        const QString texto = u"  Chave 3526 <b>inválida</b>\nlinha 2  "_s;
        const Resultado resultado = ComAlertaAberto(
            ExibeAlertaPadrao, tipo,
            [](TFAlerta &d) { QTest::keyClick(AlvoTeclado(d), Qt::Key_C, Qt::ControlModifier); },
            texto);
        EXPECT_FALSE(resultado.fechou);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), texto);
    }
}

// The full screen area, including any part reserved for panels, is the reference for centring and
// for the full-screen dialog.
QRect Tela()
{
    return QGuiApplication::primaryScreen()->geometry();
}

// Halves each size separately, since integer division makes the order matter: on a screen 1920
// wide, a dialog of 407 goes to 960 - 203 = 757, whereas (1920 - 407) / 2 gives 756.
void EsperaCentrado(const QWidget &d)
{
    EXPECT_EQ(d.x(), Tela().width() / 2 - d.width() / 2);
    EXPECT_EQ(d.y(), Tela().height() / 2 - d.height() / 2);
}

TEST(Alerta, TextoCurtoOuVazioDaOTamanhoMinimoCentrado)
{
    for (const QString &texto : {QString(), u"Ok"_s}) {
        TFAlerta form;
        // Sets both size and position without showing the form, so no modal loop is needed here.
        AjustaTamanhoAlerta(form, texto);
        EXPECT_EQ(form.size(), QSize(406, 136));
        EsperaCentrado(form);
    }
}

TEST(Alerta, TextoLongoQuebraNaMetadeDaTelaECresceEmAltura)
{
    const QString longo = u"Rejeição: o CNPJ do emitente não está habilitado para emissão do MDF-e "_s.repeated(6);
    ComAlertaAberto(ExibeAlertaPadrao, TAPressioneESC, [&](TFAlerta &d) {
        EXPECT_GE(d.width(), 406);
        // The dialog may pass half the screen by up to 16 pixels; beyond that the text has to wrap
        // and the height grows instead.
        EXPECT_LE(d.width(), Tela().width() / 2 + 16);
        EXPECT_GT(d.height(), 136);
        EsperaCentrado(d);
        // The whole text fits in the label as laid out.
        QLabel *texto = d.Texto();
        // heightForWidth gives the height the wrapped text needs at the label's present width; a
        // larger value than the label's height would mean cut lines.
        EXPECT_LE(texto->heightForWidth(texto->width()), texto->height());
        EXPECT_EQ(texto->text(), longo);
    }, longo);
}

TEST(Alerta, BrancosNasPontasNaoOcupamEspacoMasSaoMostrados)
{
    const QString texto = u"Operação realizada com sucesso, o arquivo foi gravado na pasta de respostas."_s.repeated(3);
    // 300 blanks on each side would clearly change the size if they were measured.
    const QString comBrancos = QString(300, u' ') + texto + QString(300, u' ');
    TFAlerta semBrancos;
    // The reference size comes from the same text without the blanks.
    AjustaTamanhoAlerta(semBrancos, texto);
    ComAlertaAberto(ExibeAlertaPadrao, TAPressioneESC, [&](TFAlerta &d) {
        EXPECT_EQ(d.size(), semBrancos.size());
        EXPECT_EQ(d.Texto()->text(), comBrancos);
    }, comBrancos);
}

// Before, a question asked from a timer while a dialog was open reused the open one.
TEST(Alerta, PerguntaDentroDeOutraTemDialogoProprio)
{
    bool internaRespondeu = false;
    const Resultado externa = ComAlertaAberto(ExibeAlertaPadrao, TASimNao, [&](TFAlerta &fora) {
        // The inner call queues its own timer and starts a second modal loop inside the outer
        // action, so the active modal widget is then the inner dialog.
        internaRespondeu = ComAlertaAberto(ExibeAlertaPadrao, TAConfirmaCancela, [&](TFAlerta &dentro) {
                               EXPECT_NE(&dentro, &fora);
                               Executa(dentro, Acao::ClicaConfirmar);
                           }, u"interna"_s).resposta;
        // Once the inner question is answered, the outer one must still be open with its own text.
        EXPECT_TRUE(fora.isVisible());
        EXPECT_EQ(fora.Texto()->text(), u"externa"_s);
        // The outer answer is the opposite of the inner one, so a mixed-up result would be
        // noticed.
        Executa(fora, Acao::ClicaCancelar);
    }, u"externa"_s);
    EXPECT_TRUE(internaRespondeu);
    EXPECT_TRUE(externa.fechou);
    EXPECT_FALSE(externa.resposta);
}

TEST(AlertaTelaCheia, OcupaATelaInteira)
{
    ComAlertaAberto(ExibeAlertaTelaCheia, TASimNao, [](TFAlerta &d) {
        EXPECT_EQ(d.objectName(), u"FAlertaTelaCheia"_s);
        EXPECT_EQ(d.geometry(), Tela());
        EXPECT_EQ(Filho(d, "BtnConfirmar")->size(), QSize(201, 76));
        EXPECT_EQ(Filho(d, "BtnCancelar")->size(), QSize(238, 76));
    });
}

struct CasoEscolha
{
    const char *nome;
    QString modulo;
    int configuracao;  // -1 no reader, 0 false, 1 true, 2 the read fails
    bool telaCheia;
    bool leuConfiguracao;
};

// The reader set by a test captures that test's local variables, so it has to be removed before
// another test could call it.
class AlertaEscolha : public ::testing::TestWithParam<CasoEscolha>
{
protected:
    void TearDown() override { DefineLeituraAlertaTelaCheia(nullptr); }
};

TEST_P(AlertaEscolha, SoPdvConsultaAConfiguracao)
{
    const CasoEscolha &caso = GetParam();
    bool leu = false;
    // For -1 nothing is registered, which relies on TearDown having cleared the reader of the
    // previous case.
    if (caso.configuracao >= 0)
        DefineLeituraAlertaTelaCheia([&] {
            leu = true;
            // A failed read must not escape from UsaAlertaTelaCheia; it counts as the setting
            // being off.
            if (caso.configuracao == 2)
                throw Exception(u"sem conexão"_s);
            return caso.configuracao == 1;
        });
    EXPECT_EQ(UsaAlertaTelaCheia(caso.modulo), caso.telaCheia);
    EXPECT_EQ(leu, caso.leuConfiguracao);
}

// "retaguarda" has the setting on and still gets false without the reader being called, so the
// module is decided first. "pdv" in lower case works like "PDV".
INSTANTIATE_TEST_SUITE_P(
    Casos, AlertaEscolha,
    ::testing::Values(CasoEscolha{"retaguarda", u"RETAGUARDA"_s, 1, false, false},
                      CasoEscolha{"pdv_ligado", u"pdv"_s, 1, true, true},
                      CasoEscolha{"pdv_desligado", u"PDV"_s, 0, false, true},
                      CasoEscolha{"pdv_leitura_falha", u"PDV"_s, 2, false, true},
                      CasoEscolha{"pdv_sem_configuracao", u"PDV"_s, -1, false, false}),
    [](const auto &info) { return std::string(info.param.nome); });

// Registers the real Qt responder for each test and takes it out in TearDown, before the member it
// points to is destroyed.
class RespondedorQt : public ::testing::Test
{
protected:
    void SetUp() override { RegistraRespondedor(&m_respondedor); }
    void TearDown() override
    {
        RegistraRespondedor(nullptr);
        DefineLeituraAlertaTelaCheia(nullptr);
    }
    TRespondedorQt m_respondedor;
};

TEST_F(RespondedorQt, EsteProgramaUsaSempreODialogoPadrao)
{
    bool leu = false;
    // Would choose the full-screen dialog if it were asked; leu staying false shows that it was
    // not.
    DefineLeituraAlertaTelaCheia([&] { return leu = true; });
    QString nome;
    const Resultado resultado = ComAlertaAberto(
        [](const QString &t, TTipoAlerta tipo, const QString &c1, const QString &c2) {
            return ExibeAlerta(t, tipo, c1, c2);
        },
        TASimNao, [&](TFAlerta &d) {
            // Copied while the dialog is open, because the check happens after the call has
            // returned.
            nome = d.objectName();
            Executa(d, Acao::ClicaConfirmar);
        });
    EXPECT_EQ(nome, u"FAlerta"_s);
    EXPECT_TRUE(resultado.resposta);
    EXPECT_FALSE(leu);
}

// Runs `acao` on the file dialog once it is open.
std::optional<QString> ComDialogoArquivo(const TPedidoArquivo &pedido,
                                         const std::function<void(QFileDialog &)> &acao)
{
    // Same scheme as ComAlertaAberto, but nothing closes the dialog afterwards: the action has to
    // accept or reject it, or EscolheArquivo keeps waiting.
    QTimer::singleShot(0, qApp, [&] {
        auto *dialogo = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialogo) {
            ADD_FAILURE() << "nenhum diálogo de arquivo aberto";
            return;
        }
        acao(*dialogo);
    });
    return EscolheArquivo(pedido);
}

TEST_F(RespondedorQt, DialogoDeArquivoDevolveONomeComExtensaoOuNadaAoCancelar)
{
    TPedidoArquivo pedido;
    pedido.tipo = TTipoDialogoArquivo::Salvar;
    pedido.titulo = u"Salvar cópia"_s;
    pedido.pastaInicial = PastaBaseTeste();
    pedido.nomeSugerido = u"copia"_s;
    pedido.extensaoPadrao = u"sql"_s;

    const auto escolhido = ComDialogoArquivo(pedido, [](QFileDialog &d) {
        EXPECT_EQ(d.windowTitle(), u"Salvar cópia"_s);
        // accept() is protected in QFileDialog and public in QDialog. The cast only gives access;
        // the virtual call still runs the file dialog's version.
        static_cast<QDialog &>(d).accept();
    });
    // The suggested "copia" has no extension, so the default one is added: copia.sql in the base
    // folder. Cancelling gives no value at all, not an empty name.
    EXPECT_EQ(escolhido, QDir(PastaBaseTeste()).filePath(u"copia.sql"_s));
    EXPECT_EQ(ComDialogoArquivo(pedido, [](QFileDialog &d) { static_cast<QDialog &>(d).reject(); }), std::nullopt);
}

} // namespace
