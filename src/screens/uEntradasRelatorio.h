#pragma once

#include <QString>

#include <functional>

class TDBGridC;

// The reports layer sits above the screens; it hands its two entry points over at start-up.
// Until it does, both calls say the function is not available here.
using TChamaListaRelatorio = std::function<void(const QString &modulo, TDBGridC *grid)>;
using TImprimirGrid = std::function<void(TDBGridC *grid, const QString &modulo, const QString &textoPesquisa,
                                         const QString &filtroAplicado)>;

// An empty function unregisters that entry point (tests).
void RegistraEntradasRelatorio(TChamaListaRelatorio chamaLista, TImprimirGrid imprimirGrid);

// The user-defined reports of `modulo` over the calling list's grid.
void ChamaListaRelatorio(const QString &modulo, TDBGridC *grid);

// Prints the grid's visible columns and rows.
void ImprimirGrid(TDBGridC *grid, const QString &modulo, const QString &textoPesquisa, const QString &filtroAplicado);
