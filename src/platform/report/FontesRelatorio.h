#pragma once

#include "report/RelatorioModelo.h"

#include <QFont>

// The fonts of the reports are the Liberation fonts compiled into the program: "Arial" and
// other sans faces print as Liberation Sans, "Times New Roman" as Liberation Serif,
// "Lucida Console" and "Courier New" as Liberation Mono. Main thread only.

// The family a report font prints with.
QString FamiliaRelatorio(const QString &familia);
// The Qt font for a report font; sizes in pixels are report units (1/96 inch). Registers the
// compiled-in fonts on first use.
QFont FonteQtRelatorio(const TFonteRelatorio &fonte);
// The narrowest width (report units, whole) at which a text of the font shows every character:
// its widest printable Latin-1 character with the unit the one-line layout keeps clear.
double LarguraUmCaractereRelatorio(const TFonteRelatorio &fonte);
// The paint device whose metrics are the report's (96 dots per inch), for measuring text.
class QPaintDevice;
QPaintDevice *DispositivoMedidaRelatorio();
