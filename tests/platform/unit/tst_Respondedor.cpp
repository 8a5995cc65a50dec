/*
 * Checks that questions asked through ExibeAlerta and EscolheArquivo go to the registered
 * responder, which hands out queued answers and records the requests, and that they mean "no" or
 * no file when none is registered.
 */
#include "RespondedorTeste.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(Respondedor, SemRespondedorRegistradoAResposta_E_Nao)
{
    // A responder left registered by another test would make the two checks below meaningless.
    ASSERT_EQ(RespondedorRegistrado(), nullptr);
    EXPECT_FALSE(ExibeAlerta(u"Deseja continuar?"_s, TTipoAlerta::TASimNao));
    EXPECT_EQ(EscolheArquivo(TPedidoArquivo{}), std::nullopt);
}

TEST(Respondedor, PerguntasChegamAoRespondedorRegistradoEmOrdem)
{
    RespondedorTeste respondedor;
    // Two answers for three alerts and one path for two file requests: the surplus questions must
    // get false and nullopt, yet still be recorded.
    respondedor.Responde({true, false});
    respondedor.RespondeArquivo(u"/tmp/x.bmp"_s);

    EXPECT_TRUE(ExibeAlerta(u"um"_s, TTipoAlerta::TAPersonalizado, u"Enviar"_s, u"Voltar"_s));
    EXPECT_FALSE(ExibeAlerta(u"dois"_s, TTipoAlerta::TASimNao));
    EXPECT_FALSE(ExibeAlerta(u"três"_s, TTipoAlerta::TASimNao));  // no answers left
    TPedidoArquivo pedido;
    pedido.titulo = u"Selecione o Logo"_s;
    EXPECT_EQ(EscolheArquivo(pedido), u"/tmp/x.bmp"_s);
    EXPECT_EQ(EscolheArquivo(pedido), std::nullopt);

    ASSERT_EQ(respondedor.Alertas().size(), 3);
    EXPECT_EQ(respondedor.Alertas()[0].captionConfirmar, u"Enviar"_s);
    EXPECT_EQ(respondedor.Alertas()[0].captionCancelar, u"Voltar"_s);
    EXPECT_EQ(respondedor.Alertas()[1].tipo, TTipoAlerta::TASimNao);
    EXPECT_EQ(respondedor.PedidosArquivo().size(), 2);
    EXPECT_EQ(respondedor.PedidosArquivo()[0].titulo, u"Selecione o Logo"_s);
}

TEST(Respondedor, RespondedorDeTesteDevolveOAnteriorAoSair)
{
    RespondedorTeste externo;
    {
        RespondedorTeste interno;
        EXPECT_EQ(RespondedorRegistrado(), &interno);
    }
    EXPECT_EQ(RespondedorRegistrado(), &externo);
}
