#include "uStatusAtualizacao.h"

#include "TestSupport.h"

#include <QLabel>
#include <QProgressBar>

using namespace Qt::StringLiterals;

namespace {
TEST(TFStatusAtualizacao, MostraAEtapaSobreABarra)
{
    TFStatusAtualizacao janela;
    EXPECT_TRUE(janela.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(janela.size(), QSize(593, 226));
    const auto *titulo = janela.findChild<QLabel *>(u"Label1"_s);
    ASSERT_NE(titulo, nullptr);
    EXPECT_EQ(titulo->text(), u"Aguarde Realizando Atualização do Sistema."_s);
    auto *barra = janela.findChild<QProgressBar *>(u"ProgressBar1"_s);
    auto *status = janela.findChild<QLabel *>(u"LbStatus"_s);
    ASSERT_NE(barra, nullptr);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->parentWidget(), barra);
    EXPECT_EQ(status->text(), u"..."_s);

    janela.show();
    janela.MostraEtapa(u"Atualizando Banco de Dados Etapa : 3 De : 7"_s, 3, 7);
    EXPECT_EQ(status->text(), u"Atualizando Banco de Dados Etapa : 3 De : 7"_s);
    EXPECT_EQ(barra->maximum(), 7);
    EXPECT_EQ(barra->value(), 3);
    EXPECT_EQ(status->geometry(), barra->rect());
    if (!qEnvironmentVariableIsEmpty("PANDRIVEL_CAPTURA"))
        janela.grab().save(qEnvironmentVariable("PANDRIVEL_CAPTURA"));
}
} // namespace
