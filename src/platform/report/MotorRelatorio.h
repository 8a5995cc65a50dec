#pragma once

#include "report/ListaExibicao.h"
#include "report/RelatorioModelo.h"

#include <vector>

// Lays reports out into a display list. Each report's pages are numbered from 1
// ("[PAGE#] de [TOTALPAGES#]"); a job chains several reports, one after the other, under the
// first one's title and keywords. The reports' before-print handlers run while laying out; the
// report definitions are not changed. Throws what a handler or a data source throws.
TListaExibicao PreparaRelatorio(TRelatorio &relatorio);
TListaExibicao PreparaTrabalho(const std::vector<TRelatorio *> &relatorios);

// The height of the text in the control's font and width (wrapped when it wraps).
double AlturaTextoRelatorio(const TControle &controle, const QString &texto);
