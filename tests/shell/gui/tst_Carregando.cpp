/*
 * Checks the progress window that Carregando opens with TCInicio and closes with TCFim. There is
 * one window for the whole program, reached through JanelaCarregando, so the fixture ends it after
 * each test. AtualizaTextoCarregando changes its text while it is open, and the wait functions
 * borrow it as a modal window with a give-up button, then put back the earlier state. The bar is
 * tested with the real timer and also step by step on a separate window.
 */
#include "RespondedorTeste.h"
#include "TestSupport.h"
#include "UCarregando.h"
#include "util/uLogErro.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QScreen>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Counts real top-level windows by name, because JanelaCarregando returns at most one and would
// not reveal a second or a leftover. Each comparison adds 0 or 1.
qsizetype JanelasCarregando()
{
    qsizetype total = 0;
    for (const QWidget *janela : QApplication::topLevelWidgets())
        total += janela->objectName() == u"FCarregando"_s;
    return total;
}

class Carregando_ : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Closes whatever the test left open; with no window it does nothing, so tests may also
        // end it themselves.
        Carregando(TTipoCarregando::TCFim);
        // Nothing here ever reaches the user or the log.
        EXPECT_TRUE(m_respondedor.Alertas().isEmpty());
        EXPECT_FALSE(QFile::exists(CaminhoLogErro()));
    }
    RespondedorTeste m_respondedor;
};

TEST_F(Carregando_, TextoAntesDoInicioNaoCriaJanela)
{
    AtualizaTextoCarregando(u"Enviando"_s);
    // Setting a text must not open the window by itself, and the call is simply ignored.
    EXPECT_EQ(JanelaCarregando(), nullptr);
    EXPECT_EQ(JanelasCarregando(), 0);
}

TEST_F(Carregando_, CicloDeVida)
{
    Carregando(TTipoCarregando::TCInicio);
    TFCarregando *janela = JanelaCarregando();
    ASSERT_NE(janela, nullptr);
    EXPECT_TRUE(janela->isVisible());
    EXPECT_TRUE(janela->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(janela->isModal());
    EXPECT_EQ(janela->size(), QSize(512, 159));
    // Centred on the screen.
    ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
    const QPoint meio = QGuiApplication::primaryScreen()->geometry().center();
    // Allows 2 pixels in all, as the centre of an even or odd size is rounded to a whole pixel.
    EXPECT_LE((janela->frameGeometry().center() - meio).manhattanLength(), 2);
    EXPECT_EQ(janela->Label1()->text(), u"Processando..."_s);
    EXPECT_TRUE(janela->Timer1()->isActive());

    AtualizaTextoCarregando(u"Enviando o MDF-e para a SEFAZ"_s);
    // An empty text is ignored and the previous one stays.
    AtualizaTextoCarregando(QString());
    EXPECT_EQ(janela->Label1()->text(), u"Enviando o MDF-e para a SEFAZ"_s);

    // A second start keeps the same window and its text.
    Carregando(TTipoCarregando::TCInicio);
    EXPECT_EQ(JanelaCarregando(), janela);
    EXPECT_EQ(JanelasCarregando(), 1);
    EXPECT_EQ(janela->Label1()->text(), u"Enviando o MDF-e para a SEFAZ"_s);

    Carregando(TTipoCarregando::TCFim);
    EXPECT_EQ(JanelaCarregando(), nullptr);
    EXPECT_EQ(JanelasCarregando(), 0);
    EXPECT_NO_THROW(Carregando(TTipoCarregando::TCFim));
    EXPECT_EQ(JanelasCarregando(), 0);

    // The text does not survive the end.
    Carregando(TTipoCarregando::TCInicio);
    ASSERT_NE(JanelaCarregando(), nullptr);
    EXPECT_EQ(JanelaCarregando()->Label1()->text(), u"Processando..."_s);
}

// A wait for another workstation: a modal window with "Desistir" while it lasts, then the window
// as it was before (open with its text, or closed).
TEST_F(Carregando_, EsperaDesistivelDevolveAJanela)
{
    // The wait may begin with the window already open or with none, and each start has its own
    // state to return to.
    for (const bool aberta : {true, false}) {
        SCOPED_TRACE(aberta ? "aberta" : "fechada");
        if (aberta) {
            Carregando(TTipoCarregando::TCInicio);
            AtualizaTextoCarregando(u"Gerando CIOT, aguarde..."_s);
        }
        InicioEsperaCarregando(u"Aguardando a outra estação"_s);
        TFCarregando *janela = JanelaCarregando();
        ASSERT_NE(janela, nullptr);
        EXPECT_TRUE(janela->isVisible());
        EXPECT_TRUE(janela->isModal());
        EXPECT_TRUE(janela->BtnDesistir()->isVisible());
        EXPECT_EQ(JanelasCarregando(), 1);
        EXPECT_EQ(janela->Label1()->text(), u"Aguardando a outra estação"_s);
        // Stays true until the button is clicked; the click only records the choice, and
        // FimEsperaCarregando is what ends the wait.
        EXPECT_TRUE(ContinuaEsperaCarregando());
        janela->BtnDesistir()->click();
        EXPECT_FALSE(ContinuaEsperaCarregando());
        FimEsperaCarregando();
        if (!aberta) {
            EXPECT_EQ(JanelaCarregando(), nullptr);
            continue;
        }
        // Fetched again rather than reusing the pointer from the wait.
        janela = JanelaCarregando();
        ASSERT_NE(janela, nullptr);
        EXPECT_TRUE(janela->isVisible());
        EXPECT_FALSE(janela->isModal());
        EXPECT_FALSE(janela->BtnDesistir()->isVisible());
        EXPECT_EQ(janela->size(), QSize(512, 159));
        EXPECT_EQ(janela->Label1()->text(), u"Gerando CIOT, aguarde..."_s);
        Carregando(TTipoCarregando::TCFim);
    }
    // Outside a wait the answer is false, so a loop that depends on it would stop.
    EXPECT_FALSE(ContinuaEsperaCarregando());
}

TEST_F(Carregando_, BarraAndaEnquantoOsEventosSaoProcessados)
{
    Carregando(TTipoCarregando::TCInicio);
    QProgressBar *barra = JanelaCarregando()->ProgressBar1();
    const int antes = barra->value();
    // qWaitFor processes events, which lets the timer fire. Only a change of value is expected,
    // within 10 seconds, so the timer's interval does not matter.
    EXPECT_TRUE(QTest::qWaitFor([&] { return barra->value() != antes; }, 10000));

    // Hiding the window must stop the timer too.
    JanelaCarregando()->hide();
    EXPECT_FALSE(JanelaCarregando()->Timer1()->isActive());
}

struct CasoBarra
{
    const char *nome;
    int passos;
    int posicao;
};

class CarregandoBarra : public ::testing::TestWithParam<CasoBarra>
{
};

// The bar goes 5, 10 ... 95, back to 1, then 6 ... 96, and 101 stops at the end: back to 1.
TEST_P(CarregandoBarra, AvancaDe5EVoltaA1NoFim)
{
    TFCarregando janela;
    // Calls the timer's handler directly, so the number of steps is exact and no time passes.
    for (int i = 0; i < GetParam().passos; ++i)
        janela.Timer1Timer();
    EXPECT_EQ(janela.ProgressBar1()->value(), GetParam().posicao);
}

// Step 19 gives 95, and step 20 would reach 100 and goes back to 1 instead. Nineteen more steps
// give 1 + 95 = 96 at step 39, step 40 would pass the end at 101 and returns to 1, and step 41
// gives 6.
INSTANTIATE_TEST_SUITE_P(Casos, CarregandoBarra,
                         ::testing::Values(CasoBarra{"primeiro_passo", 1, 5},
                                           CasoBarra{"antes_do_fim", 19, 95},
                                           CasoBarra{"no_fim_volta_a_1", 20, 1},
                                           CasoBarra{"segunda_volta", 39, 96},
                                           CasoBarra{"passa_do_fim_volta_a_1", 40, 1},
                                           CasoBarra{"terceira_volta", 41, 6}),
                         [](const auto &info) { return std::string(info.param.nome); });

} // namespace
