/*
 * Turns the display list of a report into a preview, a printed document or a PDF file. Preview and
 * printing both end in DesenhaRelatorioNaImpressora, which sets the layout page by page; the PDF
 * is written straight from the list, without a printer. The preview draws on demand while its
 * dialog runs, so the list must live until the dialog closes. InstalaSaidaRelatorioQt hands the
 * two entry routines to the report code, which reaches them through that policy.
 */
#include "uSaidaRelatorioQt.h"

#include "Exception.h"
#include "report/PdfRelatorio.h"
#include "report/PinturaRelatorio.h"
#include "uGeometriaJanela.h"
#include "util/Respondedor.h"

#include <QAction>
#include <QLayout>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStyle>
#include <QToolBar>

using namespace Qt::Literals::StringLiterals;

namespace {

// A4 without margins for every page; only the orientation varies. LarguraPaginaNaTela measures
// with the same layout, so the preview's width agrees with what is drawn.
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
    // A slash in the title would read as a folder separator: "Carga 12/5" is suggested as "Carga
    // 12-5.pdf".
    pedido.nomeSugerido.replace(u'/', u'-');
    pedido.filtro = u"Arquivos PDF (*.pdf)"_s;
    pedido.extensaoPadrao = u"pdf"_s;
    const std::optional<QString> arquivo = EscolheArquivo(pedido);
    if (!arquivo)
        return;
    // This runs from a Qt signal, through which an exception must not pass, so the failure becomes
    // an alert and the preview stays open.
    try {
        GravaPdfRelatorioArquivo(lista, *arquivo);
    } catch (const Exception &e) {
        ExibeAlerta(e.Message(), TTipoAlerta::TAPressioneESC);
    }
}

// The room beside the toolbar inside the preview: the margins of the widgets and layouts
// between them.
int FolgaDaBarra(const QPrintPreviewDialog &dialogo, const QToolBar &barra)
{
    int folga = 0;
    for (const QWidget *w = barra.parentWidget(); w; w = w->parentWidget()) {
        const QMargins m = w->contentsMargins();
        folga += m.left() + m.right();
        if (const QLayout *l = w->layout())
            folga += l->contentsMargins().left() + l->contentsMargins().right();
        // The dialog's own margins are added before the loop stops. A container whose layout has 9
        // pixels on each side adds 18.
        if (w == &dialogo)
            break;
    }
    return folga;
}

// The widest page of the list at its real size on the screen, with the room of the view's scroll
// bar and frame.
int LarguraPaginaNaTela(const TListaExibicao &lista, const QWidget &vista)
{
    // At 96 dpi a portrait A4 page is about 793 pixels wide and a landscape one about 1123, so a
    // mixed list takes the landscape width. An empty list leaves just the scroll bar and the
    // frame.
    int largura = 0;
    for (const TPaginaExibicao &pagina : lista.paginas)
        largura = qMax(largura, LayoutImpressoraRelatorio(pagina).fullRectPixels(vista.logicalDpiX()).width());
    const QStyle *estilo = vista.style();
    return largura + estilo->pixelMetric(QStyle::PM_ScrollBarExtent)
        + 2 * estilo->pixelMetric(QStyle::PM_DefaultFrameWidth);
}

// The size a preview opens at, its frame inside the screen's available area: the whole height,
// and the width of its toolbar (none of its actions behind the overflow, which opens nothing
// here) or of its widest page at real size, whichever is wider, as far as the area allows.
QSize TamanhoPrevia(QPrintPreviewDialog &dialogo, const QToolBar &barra, const QWidget &vista,
                    const TListaExibicao &lista)
{
    // Style and layout are applied before anything is measured; otherwise the size hints and
    // margins could still be those of an unpolished dialog.
    dialogo.ensurePolished();
    if (QLayout *layout = dialogo.layout())
        layout->activate();
    const QSize maximo = LugarNaTela(dialogo).Maximo(dialogo.minimumSize());
    const int largura =
        qMax(barra.sizeHint().width() + FolgaDaBarra(dialogo, barra), LarguraPaginaNaTela(lista, vista));
    return {qMin(largura, maximo.width()), maximo.height()};
}

} // namespace

void DesenhaRelatorioNaImpressora(const TListaExibicao &lista, QPrinter &impressora)
{
    // Puts the origin at the corner of the paper instead of the printable area.
    impressora.setFullPage(true);
    // The first layout must be in place before begin, which already opens the first page.
    if (!lista.paginas.empty())
        impressora.setPageLayout(LayoutImpressoraRelatorio(lista.paginas.front()));
    QPainter painter;
    if (!painter.begin(&impressora))
        throw Exception(u"Não foi possível imprimir o relatório."_s);
    for (std::size_t i = 0; i < lista.paginas.size(); ++i) {
        // For later pages the layout comes before newPage, because a change made while painting
        // takes effect with the next page.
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
    // Capturing the list by reference holds because exec below keeps this function, and so its
    // argument, alive until the dialog closes.
    QObject::connect(&dialogo, &QPrintPreviewDialog::paintRequested, &dialogo,
                     [&lista](QPrinter *p) { DesenhaRelatorioNaImpressora(lista, *p); });
    // The toolbar and the view are the dialog's own children, found by type. If one is missing,
    // the preview still opens, without the steps that depend on it.
    if (auto *barra = dialogo.findChild<QToolBar *>()) {
        auto *salvar = barra->addAction(u"Salvar PDF"_s);
        salvar->setObjectName(u"acSalvarPdf"_s);
        QObject::connect(salvar, &QAction::triggered, &dialogo, [&lista] { SalvaPdfDaVisualizacao(lista); });
        if (auto *vista = dialogo.findChild<QPrintPreviewWidget *>()) {
            dialogo.resize(TamanhoPrevia(dialogo, *barra, *vista, lista));
            CentraNaTela(dialogo);
            vista->setZoomMode(QPrintPreviewWidget::FitToWidth);
        }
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
    // A count of 0 or less leaves the printer's own setting.
    if (opcoes.copias > 0)
        impressora.setCopyCount(opcoes.copias);
    impressora.setDuplex(QPrinter::DuplexNone);
    impressora.setDocName(lista.titulo);
    // The dialog edits the same printer object, so what the user chooses there replaces the values
    // set above. Cancelling returns without printing and without an error.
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
