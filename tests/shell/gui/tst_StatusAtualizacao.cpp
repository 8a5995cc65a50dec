/*
 * Shows the update window at step 3 of 7 and checks that its label is a visible child of the
 * progress bar.
 */
#include "uStatusAtualizacao.h"

#include "TestSupport.h"

#include <QLabel>
#include <QProgressBar>

using namespace Qt::StringLiterals;

namespace {
// The step text is drawn over the whole bar, not beside it.
TEST(TFStatusAtualizacao, TextoDaEtapaCobreABarra)
{
    TFStatusAtualizacao janela;
    auto *barra = janela.findChild<QProgressBar *>(u"ProgressBar1"_s);
    auto *status = janela.findChild<QLabel *>(u"LbStatus"_s);
    ASSERT_NE(barra, nullptr);
    ASSERT_NE(status, nullptr);

    janela.show();
    janela.MostraEtapa(u"Atualizando Banco de Dados Etapa : 3 De : 7"_s, 3, 7);
    EXPECT_EQ(status->parentWidget(), barra);
    EXPECT_TRUE(status->isVisible());
    // A child's geometry is in its parent's coordinates, so equality means full cover.
    EXPECT_EQ(status->geometry(), barra->rect());
    if (!qEnvironmentVariableIsEmpty("PANDRIVEL_CAPTURA"))
        janela.grab().save(qEnvironmentVariable("PANDRIVEL_CAPTURA"));
}
} // namespace
