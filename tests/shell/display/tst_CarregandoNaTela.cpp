#include "CarregandoNaTela.h"
#include "RespondedorTeste.h"
#include "TelaReal.h"
#include "UCarregando.h"

#include <gtest/gtest.h>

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

} // namespace
