/*
 * Checks how TCIOTW picks a writer for each provider, and what the writer and TCIOTR leave in
 * their buffers and in the model. SetIntegradora chooses the TCIOTWClass that GerarXml runs;
 * before that call, GerarXml and ObterNomeArquivo throw. Settings made on a writer last only while
 * the provider stays the same.
 */
#include "REZaVOvException.h"
#include "component/zcnCIOT.h"
#include "component/zcnCIOTR.h"
#include "component/zcnCIOTW.h"

#include "TestSupport.h"

using namespace Qt::StringLiterals;

namespace {
TEST(TCIOTW, NovoNaoTemEscritor)
{
    TCIOT ciot;
    TCIOTW w(&ciot);
    EXPECT_EQ(w.Integradora(), iNone);
    EXPECT_EQ(w.CIOT(), &ciot);
    EXPECT_EQ(mensagemDe<EREZaVOvException>([&] { w.GerarXml(); }), u"TCIOTWClass.GerarXml, não implementado"_s);
    EXPECT_EQ(mensagemDe<EREZaVOvException>([&] { w.CIOTWClass().ObterNomeArquivo(); }),
              u"TCIOTWClass.ObterNomeArquivo, não implementado"_s);
}

TEST(TCIOTW, MesmaIntegradoraMantemOEscritor)
{
    TCIOT ciot;
    TCIOTW w(&ciot);
    w.SetIntegradora(iPamcard);
    // Valid until the provider changes, as the writer is then replaced.
    TCIOTWClass *primeiro = &w.CIOTWClass();
    EXPECT_EQ(primeiro->CIOT, &ciot);
    primeiro->Ambiente = 2;
    primeiro->Gerador().Opcoes.IdentarXML = true;
    w.SetIntegradora(iPamcard);
    EXPECT_EQ(&w.CIOTWClass(), primeiro);
    EXPECT_EQ(w.CIOTWClass().Ambiente, 2);
    EXPECT_TRUE(w.CIOTWClass().Gerador().Opcoes.IdentarXML);

    // Another provider gets a fresh writer.
    w.SetIntegradora(iRepom);
    EXPECT_EQ(w.CIOTWClass().Ambiente, 0);
    EXPECT_FALSE(w.CIOTWClass().Gerador().Opcoes.IdentarXML);
    EXPECT_TRUE(w.CIOTWClass().Opcoes().AjustarTagNro);
    w.Clear();
    EXPECT_EQ(w.Integradora(), iNone);
    // A writer object can still be reached after Clear, but it is detached from the model.
    EXPECT_EQ(w.CIOTWClass().CIOT, nullptr);
}

TEST(TCIOTW, RepomEscreveTextoVazio)
{
    TCIOT ciot;
    TCIOTW w(&ciot);
    w.SetIntegradora(iRepom);
    TGerador &g = w.CIOTWClass().Gerador();
    // Leftovers in all three buffers show that each run empties them first.
    g.ArquivoFormatoXML = u"<velho/>"_s;
    g.ListaDeAlertas << u"alerta velho"_s;
    g.ArquivoFormatoTXT = u"txt"_s;
    EXPECT_TRUE(w.GerarXml());
    EXPECT_EQ(g.ArquivoFormatoXML, QString());
    EXPECT_TRUE(g.ListaDeAlertas.isEmpty());
    EXPECT_EQ(g.ArquivoFormatoTXT, QString());
    EXPECT_EQ(w.CIOTWClass().ObterNomeArquivo(), QString());
}

TEST(TCIOTR, LerXmlNaoTocaNoModelo)
{
    TCIOT ciot;
    ciot.Integradora->Token = u"mantido"_s;
    TCIOTR r(&ciot);
    r.Leitor().Arquivo = u"<LoginResponse><Token>novo</Token></LoginResponse>"_s;
    EXPECT_TRUE(r.LerXml());
    // The whole text lands in Grupo and the call succeeds, yet the model keeps its Token.
    EXPECT_EQ(r.Leitor().Grupo, r.Leitor().Arquivo);
    EXPECT_EQ(ciot.Integradora->Token, u"mantido"_s);
}
} // namespace
