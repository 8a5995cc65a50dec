#pragma once

#include "report/SaidaRelatorio.h"

class QPrinter;

// The report outputs of the desktop program: the modal preview (QPrintPreviewDialog, with a
// "Salvar PDF" action that asks for the file through the responder) and printing. Registered
// once at start-up, after the QApplication exists.
void InstalaSaidaRelatorioQt();

// The modal preview of the display list (object name "FVisualizaRelatorio"), opened in the middle
// of the screen as tall as the screen allows, wide enough for its toolbar and its page at real
// size as far as the screen allows, the page fitted to the view's width.
void VisualizaRelatorioQt(const TListaExibicao &lista);
// Prints on the printer of that name (unknown or empty: the default one), with the copies
// when above 0, duplex off, after the print dialog when asked. Throws Exception "Nenhuma
// impressora disponível." when the computer has no printer.
void ImprimeRelatorioQt(const TListaExibicao &lista, const TOpcoesImpressao &opcoes);
// Draws every page on the printer, each page in its own orientation.
void DesenhaRelatorioNaImpressora(const TListaExibicao &lista, QPrinter &impressora);
