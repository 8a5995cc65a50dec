#include "CarregandoNaTela.h"
#include "RespondedorTeste.h"
#include "TelaReal.h"
#include "UCarregando.h"
#include "uGerenciadorJanelas.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QScreen>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

class CarregandoNaTela : public ::testing::Test
{
protected:
    void SetUp() override { ExigeTelaReal(); }
    void TearDown() override { Carregando(TTipoCarregando::TCFim); }

    TTelaReal m_tela;
    RespondedorTeste m_respondedor;
};

// What the caller does next handles no events: when each routine returns, the display holds the
// window painted with its text, also when the window manager maps it late.
TEST_F(CarregandoNaTela, CadaRotinaVoltaComOTextoNaTela)
{
    ComGerenciadorOcupado([] { Carregando(TTipoCarregando::TCInicio); });
    ConfereTextoNaTela(VeCarregando(m_tela), u"Processando..."_s);
    AtualizaTextoCarregando(u"Enviando o MDF-e para a SEFAZ"_s);
    ConfereTextoNaTela(VeCarregando(m_tela), u"Enviando o MDF-e para a SEFAZ"_s);
}

// A window manager that lost what the program painted (the waiting window's place covered for its
// first paints by a window the program does not know): TCInicio and a text's change return only
// once the screen's own pixels show the text, never at Qt's word that it was painted.
TEST_F(CarregandoNaTela, SoVoltaQuandoOsPixelsMostramOTexto)
{
    const struct
    {
        const char *nome;
        QString texto;
        std::function<void()> acao;
    } casos[] = {
        {"abre", u"Processando..."_s, [] { Carregando(TTipoCarregando::TCInicio); }},
        {"novo texto", u"Enviando o MDF-e para a SEFAZ"_s,
         [] { AtualizaTextoCarregando(u"Enviando o MDF-e para a SEFAZ"_s); }},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        TCoberturaCarregando cobertura(m_tela, 600);
        c.acao();
        const TVistaCarregando vista = VeCarregando(m_tela);
        ASSERT_TRUE(cobertura.Coberta());
        EXPECT_TRUE(cobertura.Descoberta()) << "voltou com o lugar da janela ainda coberto";
        ConfereTextoNaTela(vista, c.texto);
    }
}

// A window manager that does not map the window for longer than the program waits: the start
// goes on without it, and the next text waits for it again.
TEST_F(CarregandoNaTela, GerenciadorQueNaoMostraNaoPrendeOPrograma)
{
    TGerenciadorOcupado ocupado(3000);
    ASSERT_TRUE(ocupado.Parado()) << "sem o processo do gerenciador de janelas (PANDRIVEL_TEST_WM_PID)";
    Carregando(TTipoCarregando::TCInicio);
    EXPECT_FALSE(ocupado.Solto());
    EXPECT_TRUE(VeCarregando(m_tela).janela.isNull());
    AtualizaTextoCarregando(u"Gerando CIOT, aguarde..."_s);
    EXPECT_TRUE(ocupado.Solto());
    ConfereTextoNaTela(VeCarregando(m_tela), u"Gerando CIOT, aguarde..."_s);
}

// Opened from a modal dialog over the main window, as every request of the program is: when
// TCInicio and the text's change return, the screen shows the waiting window painted above the
// dialog, the window manager told to keep it there, and the dialog keeps the focus. Also when the
// window manager maps it late.
TEST_F(CarregandoNaTela, AcimaDoDialogoModal)
{
    for (const bool ocupado : {false, true}) {
        SCOPED_TRACE(ocupado ? "gerenciador ocupado" : "gerenciador livre");
        QMainWindow principal;
        principal.setWindowTitle(u"Principal"_s);
        principal.setGeometry(QApplication::primaryScreen()->availableGeometry().adjusted(8, 40, -8, -8));
        principal.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&principal));
        // Made as the program's screens are: without a parent, above the window in front.
        QDialog dialogo;
        dialogo.setWindowTitle(u"Lista modal"_s);
        dialogo.resize(800, 560);
        (void)dialogo.winId();
        InformaGerenciadorJanelas(dialogo);
        QList<TVistaCarregando> vistas;
        TVistaCarregando antes;
        QString foco;
        QString dona;
        ExecutaNoModal(m_tela, dialogo, [&] {
            antes = VeCarregando(m_tela);
            const auto abre = [] {
                Carregando(TTipoCarregando::TCInicio);
                AtualizaTextoCarregando(u"Enviando evento de MDFe..."_s);
            };
            if (ocupado)
                ComGerenciadorOcupado(abre);
            else
                abre();
            vistas << VeCarregando(m_tela);
            foco = m_tela.TituloDoFoco();
            dona = m_tela.TituloDaDona(u"Carregando"_s);
            Carregando(TTipoCarregando::TCFim);
        });
        EXPECT_TRUE(antes.janela.isNull());
        ASSERT_EQ(vistas.size(), 1);
        ConfereTextoNaTela(vistas[0], u"Enviando evento de MDFe..."_s);
        EXPECT_EQ(foco, u"Lista modal"_s);
        EXPECT_EQ(dona, u"Lista modal"_s);
    }
}

} // namespace
