#pragma once

#include <QString>

class Connection;
class DataSet;
class Query;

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

} // namespace ModuloCampos_Ordenacao
