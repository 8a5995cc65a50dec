#include "../ListaSaidaQtTeste.h"
#include "PreviaAberta.h"
#include "RespondedorTeste.h"
#include "TelaReal.h"
#include "TestSupport.h"

#include "uSaidaRelatorioQt.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace {

class PreviaNaTela : public ::testing::Test
{
protected:
    void SetUp() override { ExigeTelaReal(); }
};

// A preview opens readable under the window manager of a 1024 x 768 screen: as the X server holds
// it, the window has the size the program gave it, at least half the screen tall, and the frame
// the manager put around it lies in the screen's area.
TEST_F(PreviaNaTela, AbreLegivelSobOGerenciador)
{
    RespondedorTeste respondedor;
    respondedor.RespondeArquivo(QDir(PastaBaseTeste()).filePath(u"previa.pdf"_s));
    TTelaReal tela;
    QRect cliente;
    QRect moldura;
    TPreviaVista vista = VePrevia([] { VisualizaRelatorioQt(ListaSaidaQtTeste(80)); },
                                        [&](QPrintPreviewDialog &dialogo) {
                                            cliente = tela.Janela(dialogo.windowTitle(), &moldura);
                                        });
    ASSERT_TRUE(vista.aberta);
    ASSERT_FALSE(cliente.isNull()) << "a prévia não estava na tela";
    EXPECT_TRUE(moldura.contains(cliente));
    EXPECT_EQ(cliente.size(), vista.tamanho);
    EXPECT_GE(cliente.height(), 768 / 2);
    // The frame the manager drew, not the one the program reckons with.
    vista.comMoldura = moldura;
    ConferePreviaLegivel(vista);
}

} // namespace
