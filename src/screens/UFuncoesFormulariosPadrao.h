#pragma once

#include <QString>
#include <QStringList>

class DataSet;
class DataSource;
class QLineEdit;
class QWidget;
class Query;
class TDBEditC;
class TDBGridC;
class TDBLookupComboBoxC;
class TField;
class TTelaPadrao;

// The routine library of the standard screens: required and duplicate checks, the audit row,
// saved layouts, the in-memory search, the hand-back of a searched value and the key sequence.
// The database work runs on DMConexao's shared queries; the logged-in employee is the current
// row of DMConexao->QFuncionarioLogado. Main thread only.
//
// Unless a routine says otherwise it catches its exceptions, writes them to the error log and
// shows them, and answers False or returns.

enum class TTipoAlteracao { Insercao = 0, Alteracao = 1, Exclusao = 2 };

// False without a message while the screen's DSTabela is neither inserting nor editing; else
// names ("<label> Não Informado" or "Verifique Os Campos Em Negrito!") and focuses the first
// required control, in component order, whose text is empty.
bool VerificaCamposObrigatorios(TTelaPadrao &Tela);
// Runs TestaCampoDuplicado for every control flagged _04VerificaDuplicado that holds a value;
// focuses the first that fails.
bool VerificaRegistroExistente(const QString &Tabela, const QString &CampoCodigo, const QString &CampoFiltro,
                               TTelaPadrao &Tela);
// True when no other row of Tabela (key other than the code field's, same filter value when a
// filter field is given) holds the value; texts compare without letter case. Values travel
// bound, typed like their fields. Tabela and the field names must be plain identifiers.
bool TestaCampoDuplicado(const QString &Tabela, const TField *CampoFiltro, const TField &CampoCodigo,
                         const TField &CampoValor);

// The audit report of the query's current record (every field but plain binary ones; fields
// named like passwords, tokens or secrets as "********"); empty for an edit that changed
// nothing.
QString RelatorioHistorico(DataSet &Tabela, const QString &Modulo, const QString &NomeTabela, int Codigo, int Sequencia,
                           TTipoAlteracao Tipo);
// Writes the audit row of the record (none for an unchanged edit). Throws; catches nothing.
// The caller puts it in the transaction of the change it describes.
void GravaHistoricoRegistro(DataSet &Tabela, const QString &Modulo, const QString &NomeTabela, int Codigo,
                            int Sequencia, TTipoAlteracao Tipo);

// Gives a drawn key back to its sequence (table + "_" + key field + "_seq"): only while the
// sequence's last value is that key and no row holds it, in one statement, so a key another
// session drew since is never handed out twice.
void AtualizaSequencia(const QString &Tabela, const QString &CampoCodigo, qint64 Chave);

// Closes the destination query, sets each parameter from the same-named field of the source's
// current record, opens it again.
void PreencheParametro(DataSource &Destino, DataSource &Origem);

// The screen's layout for the logged-in employee: the last ordering code and, per grid, its
// columns, font size, bold style and sort.
void SalvaConfiguracaoFormulario(QWidget &Tela, int CodigoUltimaOrdenacao);
void CarregaConfiguracaoFormulario(QWidget &Tela, int &CodigoUltimaOrdenacao);
// Makes the two above the layout routines of every screen, the main window's too.
void RegistraRotinasFormulario();
// The "Alterar Coluna" dialog over the grid's columns, font size and style.
void EditarLista(const QString &Modulo, TDBGridC &Grid);

// The in-memory filter of the data source's dataset: kind 0 searches the sorted columns, kind 1
// every visible column for every word ("|a b|" quotes a word with blanks).
void PesquisaFiltrarLista(TDBGridC &Grid, DataSource &Fonte, const QString &Texto, int Tipo);
// The filter text PesquisaFiltrarLista sets; nullopt-like empty text when there is nothing to
// filter. `Ordenacao` is the sort text, `Colunas` the visible columns' fields.
QString TextoFiltroPesquisa(const QString &Ordenacao, const QStringList &Colunas, const QString &Texto, int Tipo);

// The hand-back of a searched value.
void PesquisaPadrao(const QString &CampoChave, int Codigo, DataSource &Lista);
void PesquisaPadrao(int Codigo, TDBLookupComboBoxC &Lookup);
void PesquisaPadrao(const QString &Valor, TDBEditC &Edit);
void PesquisaPadrao(const QString &Valor, QLineEdit &Edit);

// Fills the search screen's column query with the visible columns (campo, caption, tipo); the
// controls on it follow.
void PreencheListaColunas(DataSet &Consulta, TDBGridC &Grid);

QStringList ListaString(const QString &Texto, const QString &Separadores);
void HabilitaDicas(QWidget &Tela);
