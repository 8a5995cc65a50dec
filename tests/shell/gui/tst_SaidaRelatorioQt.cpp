#include "RespondedorTeste.h"
#include "TestSupport.h"
#include "TestePdf.h"

#include "report/MotorRelatorio.h"
#include "uSaidaRelatorioQt.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinterInfo>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace {

TListaExibicao ListaSaidaQtTeste(int linhas)
{
    TRelatorio r;
    r.titulo = u"Relatório de Teste"_s;
    auto dados = std::make_shared<TFonteLista>(QStringList{u"nome"_s});
    for (int i = 1; i <= linhas; ++i)
        dados->AdicionaLinha({u"Linha %1"_s.arg(i)});
    r.dados = dados;
    TControle celula;
    celula.nome = u"Celula"_s;
    celula.ret = {0, 0, 300, 20};
    celula.campo = u"nome"_s;
    r.AdicionaBanda(TTipoBanda::Detalhe, u"Detalhe"_s, 20).Adiciona(celula);
    return PreparaRelatorio(r);
}

TEST(SaidaRelatorioQt, VisualizacaoContaPaginasESalvaPdf)
{
    RespondedorTeste respondedor;
    const QString arquivo = QDir(PastaBaseTeste()).filePath(u"salvo.pdf"_s);
    respondedor.RespondeArquivo(arquivo);
    const TListaExibicao lista = ListaSaidaQtTeste(80);
    ASSERT_EQ(lista.paginas.size(), 2u);
    int paginasVistas = -1;
    bool salvou = false;
    QTimer relogio;
    relogio.setInterval(20);
    QObject::connect(&relogio, &QTimer::timeout, &relogio, [&] {
        auto *dialogo = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
        if (!dialogo || dialogo->objectName() != u"FVisualizaRelatorio"_s)
            return;
        auto *visao = dialogo->findChild<QPrintPreviewWidget *>();
        if (!visao || visao->pageCount() == 0)
            return;
        paginasVistas = visao->pageCount();
        if (auto *salvar = dialogo->findChild<QAction *>(u"acSalvarPdf"_s)) {
            salvar->trigger();
            salvou = true;
        }
        dialogo->reject();
    });
    relogio.start();
    VisualizaRelatorioQt(lista);
    relogio.stop();
    EXPECT_EQ(paginasVistas, 2);
    ASSERT_TRUE(salvou);
    ASSERT_EQ(respondedor.PedidosArquivo().size(), 1);
    EXPECT_EQ(respondedor.PedidosArquivo().front().tipo, TTipoDialogoArquivo::Salvar);
    const QString texto = TextoPdf(arquivo);
    EXPECT_TRUE(texto.contains(u"Linha 1"_s));
    EXPECT_TRUE(texto.contains(u"Linha 80"_s));
}

TEST(SaidaRelatorioQt, SemImpressoraAvisa)
{
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "este computador tem impressora";
    EXPECT_EQ(mensagemDe([] { ImprimeRelatorioQt(ListaSaidaQtTeste(1), {}); }), u"Nenhuma impressora disponível."_s);
}

} // namespace
