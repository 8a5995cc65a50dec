#include "uSaidaRelatorioQt.h"

#include "Exception.h"
#include "report/PdfRelatorio.h"
#include "report/PinturaRelatorio.h"
#include "util/Respondedor.h"

#include <QAction>
#include <QLayout>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QToolBar>

using namespace Qt::Literals::StringLiterals;

namespace {

QPageLayout LayoutImpressoraRelatorio(const TPaginaExibicao &pagina)
{
    return QPageLayout(QPageSize(QPageSize::A4),
                       pagina.paisagem ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
}

void SalvaPdfDaVisualizacao(const TListaExibicao &lista)
{
    TPedidoArquivo pedido;
    pedido.tipo = TTipoDialogoArquivo::Salvar;
    pedido.titulo = u"Salvar PDF"_s;
    pedido.nomeSugerido = lista.titulo.isEmpty() ? u"relatorio.pdf"_s : lista.titulo + u".pdf"_s;
    pedido.nomeSugerido.replace(u'/', u'-');
    pedido.filtro = u"Arquivos PDF (*.pdf)"_s;
    pedido.extensaoPadrao = u"pdf"_s;
    const std::optional<QString> arquivo = EscolheArquivo(pedido);
    if (!arquivo)
        return;
    try {
        GravaPdfRelatorioArquivo(lista, *arquivo);
    } catch (const Exception &e) {
        ExibeAlerta(e.Message(), TTipoAlerta::TAPressioneESC);
    }
}

// Widens the preview to its whole toolbar: the toolbar's overflow opens nothing here, so an
// action past the preview's edge could not be reached. The window is fitted to the screen when
// it shows.
void AlargaParaABarra(QPrintPreviewDialog &dialogo, QToolBar &barra)
{
    dialogo.ensurePolished();
    if (QLayout *layout = dialogo.layout())
        layout->activate();
    int folga = 0;
    for (QWidget *w = barra.parentWidget(); w; w = w->parentWidget()) {
        const QMargins m = w->contentsMargins();
        folga += m.left() + m.right();
        if (const QLayout *l = w->layout())
            folga += l->contentsMargins().left() + l->contentsMargins().right();
        if (w == &dialogo)
            break;
    }
    const QSize atual = dialogo.sizeHint();
    dialogo.resize(qMax(atual.width(), barra.sizeHint().width() + folga), atual.height());
}

} // namespace

void DesenhaRelatorioNaImpressora(const TListaExibicao &lista, QPrinter &impressora)
{
    impressora.setFullPage(true);
    if (!lista.paginas.empty())
        impressora.setPageLayout(LayoutImpressoraRelatorio(lista.paginas.front()));
    QPainter painter;
    if (!painter.begin(&impressora))
        throw Exception(u"Não foi possível imprimir o relatório."_s);
    for (std::size_t i = 0; i < lista.paginas.size(); ++i) {
        if (i > 0) {
            impressora.setPageLayout(LayoutImpressoraRelatorio(lista.paginas[i]));
            impressora.newPage();
        }
        DesenhaPaginaRelatorio(painter, lista.paginas[i]);
    }
    painter.end();
}

void VisualizaRelatorioQt(const TListaExibicao &lista)
{
    QPrinter impressora(QPrinter::HighResolution);
    QPrintPreviewDialog dialogo(&impressora);
    dialogo.setObjectName(u"FVisualizaRelatorio"_s);
    dialogo.setWindowTitle(lista.titulo.isEmpty() ? u"Visualizar Relatório"_s : lista.titulo);
    QObject::connect(&dialogo, &QPrintPreviewDialog::paintRequested, &dialogo,
                     [&lista](QPrinter *p) { DesenhaRelatorioNaImpressora(lista, *p); });
    if (auto *barra = dialogo.findChild<QToolBar *>()) {
        auto *salvar = barra->addAction(u"Salvar PDF"_s);
        salvar->setObjectName(u"acSalvarPdf"_s);
        QObject::connect(salvar, &QAction::triggered, &dialogo, [&lista] { SalvaPdfDaVisualizacao(lista); });
        AlargaParaABarra(dialogo, *barra);
    }
    dialogo.exec();
}

void ImprimeRelatorioQt(const TListaExibicao &lista, const TOpcoesImpressao &opcoes)
{
    if (QPrinterInfo::availablePrinterNames().isEmpty())
        throw Exception(u"Nenhuma impressora disponível."_s);
    QPrinterInfo info = QPrinterInfo::printerInfo(opcoes.impressora);
    if (opcoes.impressora.isEmpty() || info.isNull())
        info = QPrinterInfo::defaultPrinter();
    QPrinter impressora(info, QPrinter::HighResolution);
    if (opcoes.copias > 0)
        impressora.setCopyCount(opcoes.copias);
    impressora.setDuplex(QPrinter::DuplexNone);
    impressora.setDocName(lista.titulo);
    if (opcoes.mostraSetup) {
        QPrintDialog dialogo(&impressora);
        if (dialogo.exec() != QDialog::Accepted)
            return;
    }
    DesenhaRelatorioNaImpressora(lista, impressora);
}

void InstalaSaidaRelatorioQt()
{
    RegistraPoliticaSaidaRelatorio({&VisualizaRelatorioQt, &ImprimeRelatorioQt});
}
