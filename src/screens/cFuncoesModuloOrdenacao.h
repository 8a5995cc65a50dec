#pragma once

#include <QString>

class DataSet;
class Query;
class TDBGridC;
class TDBLookupComboBoxC;

// Applying a module's list orderings (tables ordenacao and ordenacaocampo) to a screen's grid.
namespace ModuloOrdenacao {

// Sorts the grid's dataset by the ordering the combo holds, read through CamposOrdenacao
// (the columns of :codordenacao in posicao order), then goes to its first or last row, and
// sets CodigoOrdenacao. The grid's title marks are cleared first; an ordering without columns
// leaves the sort and CodigoOrdenacao as they were. Nothing when the combo holds no ordering.
// Errors propagate.
void AplicaOrdenacao(bool PosicionaInicio, TDBLookupComboBoxC &Combo, TDBGridC &Grid, int &CodigoOrdenacao,
                     Query &CamposOrdenacao);
// Reloads the module's orderings into ListaOrdenacao (the combo's list, :modulo), then
// applies the remembered one; a code of 0 or less clears the combo.
void AplicaUltimaOrdenacao(const QString &Modulo, DataSet &ListaOrdenacao, TDBLookupComboBoxC &Combo,
                           TDBGridC &Grid, int &CodigoOrdenacao, Query &CamposOrdenacao);

} // namespace ModuloOrdenacao
