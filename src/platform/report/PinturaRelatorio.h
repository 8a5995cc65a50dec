#pragma once

#include "report/ListaExibicao.h"

class QPainter;

// Draws a page of the display list with the painter, whose device is the page: report units
// are converted by the device's resolution (the painter must not be scaled). Bar codes are
// drawn as vectors; an image that cannot be read is left out.
void DesenhaPaginaRelatorio(QPainter &painter, const TPaginaExibicao &pagina);

// What a cut text shows after its last whole line, in the text's font: "(cortado)", or "…"
// where the width does not hold it.
QString MarcaCorteRelatorio(const TFonteRelatorio &fonte, double largura);
