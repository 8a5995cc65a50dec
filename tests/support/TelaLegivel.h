#pragma once

#include <QStringList>

class QWidget;

// What makes a shown window hard to read, one line per control: an input or button lower than
// its font's line, a button or check box narrower than its caption, a masked input narrower
// than its mask, a control outside the window or over another. Every page of every tab
// widget is looked at in turn. Empty when nothing is wrong.
QStringList ProblemasDeLeitura(QWidget &janela);

// What a user cannot reach on the screen the window is shown on: the window's frame (at least a
// title bar of 30 px and borders of 4) past the screen's available area, and each shown button
// lying outside that area. Empty when the whole window is in reach.
QStringList ForaDaTela(QWidget &janela);

class QTableView;

// The columns of a grid that cut their title (as the header measures it) or, with valores, the
// text of one of their first rows. One line per column.
QStringList ColunasCortadas(const QTableView &grade, bool valores = true);

// Turns the mouse wheel over the middle of the control by that many eighths of a degree (120
// is one notch; positive away from the user), as the window system hands it to the program.
void RodaDoMouse(QWidget &controle, int oitavos);
