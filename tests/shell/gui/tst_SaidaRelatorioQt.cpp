#include "../ListaSaidaQtTeste.h"
#include "PreviaAberta.h"
#include "RespondedorTeste.h"
#include "TestSupport.h"
#include "TestePdf.h"

#include "report/MotorRelatorio.h"
#include "uSaidaRelatorioQt.h"

#include <QDir>
#include <QPrinterInfo>

using namespace Qt::Literals::StringLiterals;

namespace {

struct CasoPrevia
{
    const char *nome;
    bool paisagem;
};

class PreviaRelatorioTest : public ::testing::TestWithParam<CasoPrevia>
{ };

// At its own size the preview's toolbar ended in an overflow that opened nothing: print and
// "Salvar PDF" were out of reach until the preview was maximised. Widened to its toolbar, it
// opened 109 pixels tall, the page drawn at 6 % in a band of 60 pixels.
TEST_P(PreviaRelatorioTest, AcoesAoAlcanceESalvaPdf)
{
    RespondedorTeste respondedor;
    const QString arquivo = QDir(PastaBaseTeste()).filePath(u"salvo-%1.pdf"_s.arg(QLatin1StringView(GetParam().nome)));
    respondedor.RespondeArquivo(arquivo);
    TListaExibicao lista = ListaSaidaQtTeste(80);
    ASSERT_EQ(lista.paginas.size(), 2u);
    for (TPaginaExibicao &pagina : lista.paginas)
        pagina.paisagem = GetParam().paisagem;
    const TPreviaVista vista = VePrevia([&] { VisualizaRelatorioQt(lista); });
    ASSERT_TRUE(vista.aberta);
    EXPECT_EQ(vista.paginas, 2);
    ConferePreviaLegivel(vista);
    ASSERT_TRUE(vista.salvou);
    ASSERT_EQ(respondedor.PedidosArquivo().size(), 1);
    EXPECT_EQ(respondedor.PedidosArquivo().front().tipo, TTipoDialogoArquivo::Salvar);
    const QString texto = TextoPdf(arquivo);
    EXPECT_TRUE(texto.contains(u"Linha 1"_s));
    EXPECT_TRUE(texto.contains(u"Linha 80"_s));
}

INSTANTIATE_TEST_SUITE_P(Orientacoes, PreviaRelatorioTest,
                         ::testing::Values(CasoPrevia{"retrato", false}, CasoPrevia{"paisagem", true}),
                         [](const auto &info) { return std::string(info.param.nome); });

TEST(SaidaRelatorioQt, SemImpressoraAvisa)
{
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "este computador tem impressora";
    EXPECT_EQ(mensagemDe([] { ImprimeRelatorioQt(ListaSaidaQtTeste(1), {}); }), u"Nenhuma impressora disponível."_s);
}

} // namespace
