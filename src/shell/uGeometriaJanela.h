#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

// The room the window manager's frame takes around a window: under X11, what the manager says
// it puts around that window (asked before the window is first mapped, a bounded wait);
// otherwise what the window or another shown window reports, and never less than a usual title
// bar and borders, since a frame is often reported only once the window is mapped.
QMargins MolduraJanela(const QWidget &janela);

// Where a window fits on its screen: the screen's available area (the work area the window
// manager leaves, its panels and taskbars out) and the window's frame (MolduraJanela).
struct TLugarNaTela
{
    QRect area;
    QMargins moldura;
    // The largest client size whose frame fits in the area, never under `minimo`.
    QSize Maximo(const QSize &minimo) const { return area.size().shrunkBy(moldura).expandedTo(minimo); }
};

// The place of that window: every window the program places or sizes to the screen asks here.
// Makes the window's native window when it has none yet, so that its frame can be asked for.
TLugarNaTela LugarNaTela(QWidget &janela);

// The client geometry a window of client geometry `cliente`, frame `moldura` and minimum size
// `minimo` takes inside the area `disponivel`: `cliente` itself when the whole frame fits there.
QRect GeometriaNaTela(const QRect &cliente, const QMargins &moldura, const QSize &minimo, const QRect &disponivel);

// Places the window, frame included, in the middle of the available area of its screen (the
// desktop's centre), whatever window it is opened over.
void CentraNaTela(QWidget &janela);
