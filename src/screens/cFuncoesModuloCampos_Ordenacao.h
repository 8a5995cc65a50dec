#pragma once

#include <QString>

class Connection;
class DataSet;
class DataSource;
class Query;
class QWidget;
class TDBGridC;
class TFListaCampos_Ordenacao;
struct TDMCampos_Ordenacao;

// The columns of a list ordering (table ordenacaocampo).
namespace ModuloCampos_Ordenacao {

// The sort text of an ordering's column rows, read in posicao order from the query:
// " campo1 , campo2 DESC". Rows with an empty campo are left out.
QString TextoOrdenacao(Query &CamposOrdenacao);
// The posicao of a new column of the ordering: 1 for the first, else the highest + 1.
int NumeroProximaSequencia(Connection &Conexao, int CodOrdenacao);
// Moves the list's current column one place up (down): it swaps posicao with the row just
// above (below), both updates in one transaction, then refreshes the list on the same
// column. On the first (last) record nothing happens. Errors propagate.
void SobeCampo(DataSet &Lista);
void DesceCampo(DataSet &Lista);

// The module routines of an ordering's columns ("Campos_Ordenacao", table ordenacaocampo).
// Each logs its failures under its own name and shows them; none throws.

// The data module on the main connection, as CriarDMOrdenacao.
TDMCampos_Ordenacao &CriarDMCampos_Ordenacao();
// The column list of the ordering inside Painel (made when there is none), shown without a
// modal loop; DGListaOrigem is the grid the columns are chosen from.
void ChamaListaCampos_Ordenacao(QWidget &Painel, int CodOrdenacao, DataSource *DSOrdenacao, TDBGridC *DGListaOrigem);
// Frees the column list when there is one (its layout is not saved).
void LiberaListaCampos_Ordenacao();
// The column list shown, or nullptr.
TFListaCampos_Ordenacao *ListaCampos_Ordenacao();
void Campos_OrdenacaoNovo(DataSource *Lista, int CodOrdenacao, TDBGridC *DGListaOrigem);
void Campos_OrdenacaoAlterar(DataSource *Lista, int CodOrdenacao, TDBGridC *DGListaOrigem);
void Campos_OrdenacaoExcluir(DataSource *Lista, int CodOrdenacao);
// The column register over TabCampos_Ordenacao as it stands, offering DGListaOrigem's columns.
void ChamaCadastroCampos_Ordenacao(DataSource *Lista, int CodOrdenacao, TDBGridC *DGListaOrigem);

} // namespace ModuloCampos_Ordenacao
