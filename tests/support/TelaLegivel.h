#pragma once

#include <QStringList>

class QWidget;

// What makes a shown window hard to read, one line per control: an input or button lower than
// its font's line, a button or check box narrower than its caption, a masked input narrower
// than its mask, a control outside the window or over another. Every page of every tab
// widget is looked at in turn. Empty when nothing is wrong.
QStringList ProblemasDeLeitura(QWidget &janela);

class QTableView;

// The columns of a grid that cut their title (as the header measures it) or, with valores, the
// text of one of their first rows. One line per column.
QStringList ColunasCortadas(const QTableView &grade, bool valores = true);
