#pragma once

#include "report/RelatorioModelo.h"

#include <QString>

class QPaintDevice;
class QTextDocument;

// Texts of controls that allow HTML (<b>, <i>, <u>, <br>, <font color=...>, &amp; ...): laid out
// as rich text in the control's font, alignment and width.

// A value as HTML that prints as it is: "<" and "&" as themselves, spaces and line breaks kept.
QString EscapaHtmlRelatorio(const QString &valor);
// Fills the document with the HTML laid out at that width on that device (its units).
void MontaDocumentoRelatorio(QTextDocument &documento, const QString &html, const TFonteRelatorio &fonte,
                             TAlinhamento alinhamento, bool quebraLinha, double largura, QPaintDevice *dispositivo);
// The height of the HTML in the control's font and width, in report units.
double AlturaHtmlRelatorio(const TControle &controle, const QString &html);
// What the HTML prints, as plain text.
QString TextoSimplesHtmlRelatorio(const QString &html);
