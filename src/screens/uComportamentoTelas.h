#pragma once

#include "uGeometriaJanela.h"

#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

// What every window and control of the program does, whatever screen built it:
// - a window (list, register, dialog) opens inside the available area of its screen, frame and
//   title bar included: no larger than the area (never under its minimum size), moved in when it
//   lies past an edge, centred when it had to shrink; one the program did not place opens
//   centred over its parent's window, or on the screen;
// - a dialog or tool window stays above the window it was opened from while it is open, and a
//   window manager shows on its title bar only the buttons its flags ask for;
// - a combo, spin or date box changes by the mouse wheel only while it has the focus; otherwise
//   the wheel scrolls the form around it (the nearest scrolled area of its window); the wheel
//   never gives them the focus;
// - calendars and date boxes speak Brazilian Portuguese (month and day names, date order).
// Installed once for the application at start-up; the standard screens install it too.
void InstalaComportamentoTelas();

// Fits a window into the available area of its screen (see above). Run when a window is shown;
// a standard screen runs it again after its FormShow, which may resize it.
void AjustaJanelaATela(QWidget &janela);
