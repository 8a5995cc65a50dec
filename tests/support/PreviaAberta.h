#pragma once

// Header only: for the test programs of the shell and the layers above it, which link the
// print support.

#include "uGeometriaJanela.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsItem>
#include <QGraphicsView>
#include <QPrinter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>

inline void PrintTo(const QRect &r, std::ostream *os)
{
    *os << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height();
}

// What a reader found in a report preview (object name "FVisualizaRelatorio") while it was open.
struct TPreviaVista
{
    bool aberta = false;
    int paginas = 0;
    QSize tamanho;             // the window's client size
    QRect comMoldura;          // the window with the frame MolduraJanela leaves for it
    QRect area;                // the available area of its screen
    int alturaPagina = 0;      // the height of the view the page is drawn in
    int larguraVista = 0;      // its width
    qreal larguraDesenhada = 0; // the widest page as drawn there
    int larguraPaginaReal = 0; // the first page's width at real size on the screen
    qreal zoom = 0;            // the page's zoom, 1 being its real size
    QStringList foraDeAlcance; // toolbar actions hidden or past the toolbar's edge
    bool salvou = false;       // "Salvar PDF" was clicked
};

// The actions of the preview's toolbars that cannot be clicked where it stands: hidden, or
// past the toolbar's edge (behind the "»" overflow).
inline QStringList AcoesForaDeAlcance(QPrintPreviewDialog &dialogo)
{
    QStringList fora;
    for (QToolBar *barra : dialogo.findChildren<QToolBar *>()) {
        for (QAction *acao : barra->actions()) {
            if (acao->isSeparator() || !acao->isVisible())
                continue;
            QWidget *w = barra->widgetForAction(acao);
            const QString nome = acao->text().isEmpty() ? acao->objectName() : acao->text();
            if (!w || !w->isVisible() || !barra->rect().contains(w->geometry()))
                fora << (nome.isEmpty() ? QStringLiteral("(sem nome)") : nome);
        }
    }
    return fora;
}

// What every preview shows as it opens: its frame inside the screen's area; the page readable,
// fitted to the view's width (not the whole page to the view), at least half the screen tall and
// 40 % of its size; as wide as the page at real size or the area allows; every action in reach.
inline void ConferePreviaLegivel(const TPreviaVista &vista)
{
    EXPECT_TRUE(vista.area.contains(vista.comMoldura)) << ::testing::PrintToString(vista.comMoldura);
    EXPECT_GE(vista.alturaPagina, vista.area.height() / 2);
    EXPECT_GE(vista.zoom, 0.4);
    EXPECT_GE(vista.larguraDesenhada, 0.9 * vista.larguraVista) << vista.larguraVista;
    EXPECT_GT(vista.larguraPaginaReal, 0);
    EXPECT_GE(vista.comMoldura.width(), std::min(vista.area.width(), vista.larguraPaginaReal));
    EXPECT_TRUE(vista.foraDeAlcance.isEmpty()) << vista.foraDeAlcance.join(QStringLiteral(", ")).toStdString();
}

// Runs `abre`, which opens a preview and waits in it; once the preview shows its pages, looks at
// it (and hands it to `olha`, when given), clicks its "Salvar PDF" and closes it. A modal window
// still open after two minutes is closed, so the run never hangs.
inline TPreviaVista VePrevia(const std::function<void()> &abre,
                             const std::function<void(QPrintPreviewDialog &)> &olha = {})
{
    TPreviaVista vista;
    QElapsedTimer prazo;
    prazo.start();
    QTimer relogio;
    relogio.setInterval(20);
    QObject::connect(&relogio, &QTimer::timeout, &relogio, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        auto *dialogo = qobject_cast<QPrintPreviewDialog *>(modal);
        auto *pagina = dialogo ? dialogo->findChild<QPrintPreviewWidget *>() : nullptr;
        if (!dialogo || dialogo->objectName() != QStringLiteral("FVisualizaRelatorio") || !pagina
            || pagina->pageCount() == 0 || !dialogo->isVisible() || !dialogo->windowHandle()
            || !dialogo->windowHandle()->isExposed()) {
            if (modal && prazo.elapsed() > 120000)
                modal->close();
            return;
        }
        vista.aberta = true;
        vista.paginas = pagina->pageCount();
        vista.tamanho = dialogo->size();
        vista.comMoldura = dialogo->geometry().marginsAdded(MolduraJanela(*dialogo));
        vista.area = dialogo->screen()->availableGeometry();
        const auto *cena = pagina->findChild<QGraphicsView *>();
        vista.alturaPagina = cena ? cena->viewport()->height() : 0;
        vista.larguraVista = cena ? cena->viewport()->width() : 0;
        if (cena && cena->scene()) {
            for (const QGraphicsItem *item : cena->scene()->items())
                vista.larguraDesenhada =
                    std::max(vista.larguraDesenhada, cena->transform().mapRect(item->sceneBoundingRect()).width());
            vista.larguraPaginaReal = dialogo->printer()->pageLayout().fullRectPixels(cena->logicalDpiX()).width();
        }
        vista.zoom = pagina->zoomFactor();
        vista.foraDeAlcance = AcoesForaDeAlcance(*dialogo);
        if (olha)
            olha(*dialogo);
        auto *salvar = dialogo->findChild<QAction *>(QStringLiteral("acSalvarPdf"));
        auto *barra = dialogo->findChild<QToolBar *>();
        auto *botao = salvar && barra ? qobject_cast<QToolButton *>(barra->widgetForAction(salvar)) : nullptr;
        if (botao && botao->isVisible()) {
            QTest::mouseClick(botao, Qt::LeftButton);
            vista.salvou = true;
        }
        dialogo->reject();
    });
    relogio.start();
    abre();
    return vista;
}
