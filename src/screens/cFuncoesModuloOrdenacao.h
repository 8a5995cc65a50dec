#pragma once

#include <QString>

class DataSet;
class DataSource;
class Query;
struct TDMOrdenacao;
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
// Gives ListaOrdenacao the statement of a module's orderings (:modulo) and binds the combo to
// it through Fonte (code kept, name shown).
void LigaListaOrdenacao(DataSet &ListaOrdenacao, DataSource &Fonte, TDBLookupComboBoxC &Combo);
// Reloads the module's orderings into ListaOrdenacao (the combo's list, :modulo), then
// applies the remembered one; a code of 0 or less clears the combo.
void AplicaUltimaOrdenacao(const QString &Modulo, DataSet &ListaOrdenacao, TDBLookupComboBoxC &Combo, TDBGridC &Grid,
                           int &CodigoOrdenacao, Query &CamposOrdenacao);

// The module routines of the orderings ("Ordenacao", table ordenacao). Each logs its failures
// under its own name and shows them; none throws.

// The data module on the main connection, made on first use (again when the main connection
// changed) and kept until the program ends. Throws Exception without a main connection.
TDMOrdenacao &CriarDMOrdenacao();
// The ordering list of the calling screen's module over its grid, modal; the caller then
// reloads its combo (AplicaUltimaOrdenacao).
void ChamaListaOrdenacao(const QString &Modulo, TDBGridC &Grid);
// A new ordering of ModuloOrigem, then its register screen.
void OrdenacaoNovo(DataSource *Lista, const QString &ModuloOrigem, TDBGridC *DGListaOrigem);
// The list's current ordering in edit mode, then its register screen.
void OrdenacaoAlterar(DataSource *Lista, TDBGridC *DGListaOrigem);
// The standard delete: an ordering that still has columns is not deleted.
void OrdenacaoExcluir(DataSource *Lista);
void ChamaHistoricoOrdenacao(DataSource *Lista);
// The register screen over TabOrdenacao as it stands, modal.
void ChamaCadastroOrdenacao(DataSource *Lista, TDBGridC *DGListaOrigem);

} // namespace ModuloOrdenacao
