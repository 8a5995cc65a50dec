#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

// The room the window manager's frame takes around a window: what the window or another shown
// window reports, and never less than a usual title bar and borders, since a frame is often
// reported only once the window is first mapped, after it has been placed.
QMargins MolduraJanela(const QWidget &janela);

// The client geometry a window of client geometry `cliente`, frame `moldura` and minimum size
// `minimo` takes inside the area `disponivel`: `cliente` itself when the whole frame fits there.
QRect GeometriaNaTela(const QRect &cliente, const QMargins &moldura, const QSize &minimo, const QRect &disponivel);

// Places the window, frame included, in the middle of the available area of its screen (the
// desktop's centre), whatever window it is opened over.
void CentraNaTela(QWidget &janela);
