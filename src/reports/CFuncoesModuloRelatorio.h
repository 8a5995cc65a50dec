#pragma once

#include "report/RelatorioModelo.h"

#include <QString>

class DataSet;
class DataSource;
class TDBGridC;
class TDMRelatorio;

// The user-defined reports: their data module, printing a stored report over a module list,
// printing a search grid, and the routines of the report screens.
namespace ModuloRelatorio {

inline const QString Modulo = QStringLiteral("Relatório");
inline const QString Tabela = QStringLiteral("relatorio");
inline const QString CampoCodigo = QStringLiteral("codrelatorio");
// The user name of the report's data in expressions.
inline const QString NomeDados = QStringLiteral("DSImprimeRelatorio");

// Creates the data module on first use (on DMConexao's connection) and returns it.
TDMRelatorio &CriarDM();
// Frees it (tests: the next CriarDM makes a new one on the connection then in force).
void LiberaDM();

// The two templates, fresh for each print: A4 with 5 mm margins, title band with the issuer's
// name, date and time, the column captions, the striped data band, totals and the page count.
TRelatorio frxBasicoRetrato();
TRelatorio frxBasicoPaisagem();

// "Retrato" prints in portrait; any other orientation, an empty one too, in landscape.
bool OrientacaoPaisagem(const QString &orientacao);
// The font of a report's captions, cells and totals at its size (0 or less counts as 10).
TFonteRelatorio FonteColuna(int tamanhoFonte);
// The narrowest a column may be: one character of its font shows whole (never past the widest).
double LarguraMinimaColuna(const TFonteRelatorio &fonte, bool paisagem);
// The widest a column may be: the printable width of the page less the 2 units before the
// first column and after the last, whole (751 in portrait, 1080 in landscape).
double LarguraMaximaColuna(bool paisagem);
// The width within the two.
double LarguraNaPagina(double largura, bool paisagem, const TFonteRelatorio &fonte);
// Throws Exception, naming the smallest width and the page's width, for a width outside them.
void VerificaLarguraColuna(double largura, bool paisagem, int tamanhoFonte);

// The data band's height for a font size (0 or less counts as 10).
double AlturaBanda(int Tamanho);
// Alignment ("Esquerda", "Centralizado", "Direita") and display format ("2 Casas Decimais",
// "4 Casas Decimais", "R$ 2 Casas Decimais", "R$ 4 Casas Decimais"); other values change nothing.
void FormataMemo(TControle &Memo, const QString &Alinhamento, const QString &Formato);
// The expression of a calculated column: the captions between double quotes of the number
// fields in QListaCampoCalcular become their fields; a footer total sums it over MasterData1.
QString MontaFormula(const QString &Formula, bool Total);
// " campo[ desc],campo..." of the open sort keys, or empty.
QString TextoOrdenacao(DataSet &Ordenacao);

// Builds and opens QImprimeRelatorio from the list grid's statement (its WHERE removed, its
// other parameters keeping the list's values) narrowed by the filter prompt of QFiltro and
// sorted in memory by QOrdenacao. False when the prompt was cancelled. Throws Exception for a
// filter on a field the list lacks, and what the database throws.
bool MontaDadosRelatorio(TDBGridC &DGListaModulo);
// Prints the stored report over the list grid: "Não Existe Relatório Para Ser Impresso!" for a
// code of 0 or less. Failures are logged and shown; nothing is thrown.
void ImprimirRelatorio(int codrelatorio, TDBGridC *DGListaModulo);
// The same of the report chosen in a list of reports, read again first; none printed after
// telling the clerk none is chosen or it is gone.
void ImprimirRelatorioEscolhido(DataSource *ListaChamada, TDBGridC *DGListaModulo);
// Prints the grid's visible columns and rows after the orientation prompt. Failures are logged
// and shown.
void ImprimirGrid(TDBGridC *Grid, const QString &ModuloGrid, const QString &TextoPesquisa,
                  const QString &FiltroAplicado);

// The report list of the module over its grid (the standard list's "Relatório").
void ChamaListaRelatorio(const QString &ModuloLista, TDBGridC *Grid);

// Report definitions. Unless said otherwise each routine logs its failures under its own name
// and shows them, and throws nothing. ListaChamada is the report list's data source.
void PesquisaRelatorio(DataSource *ListaChamada, const QString &ModuloRelatorio, TDBGridC *Grid);
void RelatorioNovo(DataSource *ListaChamada, const QString &ModuloRelatorio, TDBGridC *Grid);
void RelatorioAlterar(DataSource *ListaChamada, TDBGridC *Grid);
// Deletes the report, its audit row, field rows, filters and sort keys in one transaction.
void RelatorioExcluir(DataSource *ListaChamada);
void ChamaCadastroRelatorio(DataSource *ListaChamada, TDBGridC *Grid);
// True when saved; the register screen then closes.
bool RelatorioGravar(DataSource *ListaChamada);
// A new report loses its rows; an existing one gets back the rows it had when its register opened.
void RelatorioCancelar();
void AbreListasRelatorio(int codrelatorio);
// One field row per grid column (hidden ones too), positions from 0, the widths shown.
void CarregaCamposRelatorio(int codrelatorio, TDBGridC *Grid);
// Throw on failure (the callers log).
void ExcluirCampos(int codrelatorio);
void ExcluirFiltros(int codrelatorio);
void ExcluirOrdenacoes(int codrelatorio);
void SobeCampo(DataSource *Lista);
void DesceCampo(DataSource *Lista);
void MarcarTodos(DataSource *Lista);
void DesmarcarTodos(DataSource *Lista);
void ExcluirNaoMarcados(DataSource *Lista);

// Calculated columns, filters and sort keys of the report in the register (ListaChamada: the
// page's grid; codrelatorio: the report). Each child row is written when its dialog is
// confirmed. The Gravar routines answer true when saved (the dialog then closes).
void CampoCalculadoNovo(DataSource *ListaChamada, int codrelatorio);
void CampoCalculadoAlterar(DataSource *ListaChamada, int codrelatorio);
void CampoCalculadoExcluir(DataSource *ListaChamada, int codrelatorio);
bool CampoCalculadoGravar(DataSource *ListaChamada);
void CampoCalculadoCancelar();
void FiltroNovo(DataSource *ListaChamada, int codrelatorio);
void FiltroAlterar(DataSource *ListaChamada, int codrelatorio);
void FiltroExcluir(DataSource *ListaChamada, int codrelatorio);
// The chosen field's caption and type, and the default value typed for its type.
bool FiltroGravar(DataSource *ListaChamada, const QString &valorPadrao);
void FiltroCancelar();
void OrdenacaoRelatorioNovo(DataSource *ListaChamada, int codrelatorio);
void OrdenacaoRelatorioAlterar(DataSource *ListaChamada, int codrelatorio);
void OrdenacaoRelatorioExcluir(DataSource *ListaChamada, int codrelatorio);
bool OrdenacaoRelatorioGravar(DataSource *ListaChamada);
void OrdenacaoRelatorioCancelar();
void SobeOrdenacao(DataSource *Lista);
void DesceOrdenacao(DataSource *Lista);

} // namespace ModuloRelatorio

// Hands the report entry points to the screens; called once at start-up.
void RegistraRotinasRelatorio();
