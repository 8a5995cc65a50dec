#pragma once

#include <QString>

class TDBLookupComboBoxC;
class TModuloRegistro;

// The document model and series register ("Modelo Série", table modeloserie, key codmodeloserie).
namespace cFuncoesModuloModelo_Serie {
TModuloRegistro &Modulo();
// Binds the combo to the lookup rows sorted by their text "modelo | serie | subserie", filtered
// on the client by `Filtro` when it is not empty; `ExibeVazio` puts a blank row first.
void Lista(TDBLookupComboBoxC &Combo, const QString &Filtro, bool ExibeVazio);
} // namespace cFuncoesModuloModelo_Serie
