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
#include <QToolBar>
#include <QToolButton>
#include <QtTest/QTest>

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

// The actions of the preview's toolbars that cannot be clicked where it stands: hidden, or
// past the toolbar's edge (behind the "»" overflow).
QStringList AcoesForaDeAlcance(QPrintPreviewDialog &dialogo)
{
    QStringList fora;
    for (QToolBar *barra : dialogo.findChildren<QToolBar *>()) {
        for (QAction *acao : barra->actions()) {
            if (acao->isSeparator() || !acao->isVisible())
                continue;
            QWidget *w = barra->widgetForAction(acao);
            const QString nome = acao->text().isEmpty() ? acao->objectName() : acao->text();
            if (!w || !w->isVisible() || !barra->rect().contains(w->geometry()))
                fora << (nome.isEmpty() ? u"(sem nome)"_s : nome);
        }
    }
    return fora;
}

struct CasoPrevia
{
    const char *nome;
    bool paisagem;
};

class PreviaRelatorioTest : public ::testing::TestWithParam<CasoPrevia>
{ };

// At its own size the preview's toolbar ended in an overflow that opened nothing: print and
// "Salvar PDF" were out of reach until the preview was maximised.
TEST_P(PreviaRelatorioTest, AcoesAoAlcanceESalvaPdf)
{
    RespondedorTeste respondedor;
    const QString arquivo = QDir(PastaBaseTeste()).filePath(u"salvo-%1.pdf"_s.arg(QLatin1StringView(GetParam().nome)));
    respondedor.RespondeArquivo(arquivo);
    TListaExibicao lista = ListaSaidaQtTeste(80);
    ASSERT_EQ(lista.paginas.size(), 2u);
    for (TPaginaExibicao &pagina : lista.paginas)
        pagina.paisagem = GetParam().paisagem;
    int paginasVistas = -1;
    bool salvou = false;
    QStringList fora{u"(prévia não aberta)"_s};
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
        fora = AcoesForaDeAlcance(*dialogo);
        auto *salvar = dialogo->findChild<QAction *>(u"acSalvarPdf"_s);
        auto *barra = dialogo->findChild<QToolBar *>();
        if (salvar && barra) {
            if (auto *botao = qobject_cast<QToolButton *>(barra->widgetForAction(salvar)); botao && botao->isVisible()) {
                QTest::mouseClick(botao, Qt::LeftButton);
                salvou = true;
            }
        }
        dialogo->reject();
    });
    relogio.start();
    VisualizaRelatorioQt(lista);
    relogio.stop();
    EXPECT_EQ(paginasVistas, 2);
    EXPECT_TRUE(fora.isEmpty()) << fora.join(u", "_s).toStdString();
    ASSERT_TRUE(salvou);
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
