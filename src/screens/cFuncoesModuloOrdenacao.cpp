/*
 * Applies a saved ordering to a grid and opens the screens that maintain orderings.
 * LigaListaOrdenacao wires the combo to its query, AplicaUltimaOrdenacao fills it for a module and
 * restores the remembered code, and AplicaOrdenacao turns the chosen code into a sort, done by the
 * server for a paged grid and by the dataset otherwise. The screen and record routines run through
 * RotinaOrdenacao on one shared data module, which CriarDMOrdenacao builds on demand.
 */
#include "cFuncoesModuloOrdenacao.h"

#include "DBGridC.h"
#include "DBLookupComboBoxC.h"
#include "cFuncoesModuloCampos_Ordenacao.h"

#include "uCadastroOrdenacao.h"
#include "uListaOrdenacao.h"
#include "uPaginacao.h"

#include "Exception.h"
#include "db/DataSet.h"
#include "db/DataSource.h"
#include "uDMConexao.h"
#include "uModulos.h"

#include <QCoreApplication>

#include <memory>

using namespace Qt::StringLiterals;

namespace ModuloOrdenacao {

namespace {
// A paged grid holds one page: the server sorts, by the columns the fields stand for, and the
// list's first row is on the first page, its last on the last.
void OrdenaPaginasOrdenacao(TPaginacao &Pager, const QString &Ordem, bool PosicionaInicio)
{
    QStringList partes;
    // Takes the text of TextoOrdenacao apart again: " nome , data DESC" gives nome ascending and
    // data descending, each replaced by its source column and given an explicit direction.
    for (const QString &parte : Ordem.split(u',', Qt::SkipEmptyParts)) {
        QString campo = parte.trimmed();
        const bool desc = campo.endsWith(u" DESC"_s, Qt::CaseInsensitive);
        // Five characters are the blank and the word DESC; the field name has to be bare before
        // its source is looked up.
        if (desc)
            campo.chop(5);
        partes << Pager.OrigemDoCampo(campo.trimmed()) + (desc ? u" DESC"_s : u" ASC"_s);
    }
    Pager.CampoOrdenacao = partes.join(u", "_s);
    Pager.TextoCampoOrdenado.clear();
    // Back to page 1 before opening, as the page shown under the old order means nothing under the
    // new one.
    Pager.PaginaAtual = 1;
    Pager.AbrirLista();
    // The page total is read after the list was opened; with a single page the last one is already
    // loaded.
    if (!PosicionaInicio && Pager.PaginaTotal > 1)
        Pager.Ir_Ultima();
}
} // namespace

void AplicaOrdenacao(bool PosicionaInicio, TDBLookupComboBoxC &Combo, TDBGridC &Grid, int &CodigoOrdenacao,
                     Query &CamposOrdenacao)
{
    // A combo without a choice converts to 0, and the grid keeps its present order.
    const int codigo = Combo.KeyValue().toInt();
    if (codigo <= 0)
        return;
    Grid.LimparTitulos();
    CamposOrdenacao.Close();
    CamposOrdenacao.ParamByName(u"codordenacao"_s).SetValue(codigo);
    CamposOrdenacao.Open();
    // An ordering without columns stops here: the titles are already cleared, but the sort and
    // CodigoOrdenacao stay as they were.
    if (CamposOrdenacao.IsEmpty())
        return;
    const QString ordem = ModuloCampos_Ordenacao::TextoOrdenacao(CamposOrdenacao);
    // Stored before the dataset is looked at, so the choice is remembered even for a grid that has
    // no data yet.
    CodigoOrdenacao = codigo;
    DataSet *ds = Grid.GetDataSource() ? Grid.GetDataSource()->GetDataSet() : nullptr;
    if (!ds)
        return;
    if (Grid._Paginacao) {
        OrdenaPaginasOrdenacao(*Grid._Paginacao, ordem, PosicionaInicio);
    } else {
        ds->SetIndexFieldNames(ordem);
    }
    // Runs for both kinds of grid. On a paged one it picks the row within the page just loaded,
    // which completes the choice of page made above.
    if (PosicionaInicio)
        ds->First();
    else
        ds->Last();
}

// Only sets up the query and the combo, without opening anything. It has to run before
// AplicaUltimaOrdenacao, which fills the modulo parameter declared in this SQL.
void LigaListaOrdenacao(DataSet &ListaOrdenacao, DataSource &Fonte, TDBLookupComboBoxC &Combo)
{
    ListaOrdenacao.SetSQL(u"SELECT codordenacao, modulo, nomeordenacao, posicionainiciolista FROM ordenacao "
                          "where modulo =:modulo and tipo = 'ordenacao'"_s);
    Fonte.setObjectName(u"DSListaOrdenacao"_s);
    Fonte.SetDataSet(&ListaOrdenacao);
    Combo.SetListSource(&Fonte);
    Combo.SetKeyField(u"codordenacao"_s);
    Combo.SetListField(u"nomeordenacao"_s);
}

void AplicaUltimaOrdenacao(const QString &Modulo, DataSet &ListaOrdenacao, TDBLookupComboBoxC &Combo, TDBGridC &Grid,
                           int &CodigoOrdenacao, Query &CamposOrdenacao)
{
    // Reopened on each call, so the combo offers the orderings of the module given now.
    ListaOrdenacao.Close();
    ListaOrdenacao.ParamByName(u"modulo"_s).SetValue(Modulo);
    ListaOrdenacao.Open();
    if (CodigoOrdenacao <= 0) {
        Combo.Limpar();
        return;
    }
    // The row's posicionainiciolista is read only when the code was found, since otherwise the
    // current row belongs to another ordering. A code not found counts as False and positions at
    // the end.
    const bool achou = ListaOrdenacao.Locate(u"codordenacao"_s, QVariantList{CodigoOrdenacao});
    // Must precede AplicaOrdenacao, which takes the code from the combo and not from
    // CodigoOrdenacao.
    Combo.SetKeyValue(CodigoOrdenacao);
    AplicaOrdenacao(achou && ListaOrdenacao.FieldByName(u"posicionainiciolista"_s).AsBoolean(), Combo, Grid,
                    CodigoOrdenacao, CamposOrdenacao);
}

} // namespace ModuloOrdenacao

namespace ModuloOrdenacao {

namespace {
const QString kModuloOrdenacao = u"Ordenacao"_s;
const QString kTabelaOrdenacao = u"ordenacao"_s;

// Holds the one data module of the orderings, empty until CriarDMOrdenacao fills it.
std::unique_ptr<TDMOrdenacao> &DMOrdenacaoGlobal()
{
    static std::unique_ptr<TDMOrdenacao> dm;
    return dm;
}

// Gives each routine the same module and table names, so callers supply just their own name and
// body.
void RotinaOrdenacao(const QString &funcao, const std::function<void()> &corpo, bool liberaMemoria = false)
{
    ChamaRotinaModulo(kModuloOrdenacao, kTabelaOrdenacao, funcao, corpo, liberaMemoria);
}
} // namespace

TDMOrdenacao &CriarDMOrdenacao()
{
    if (!DMConexao)
        throw Exception(u"A conexão principal com o banco de dados não foi criada."_s);
    std::unique_ptr<TDMOrdenacao> &dm = DMOrdenacaoGlobal();
    // A module made on another connection object is replaced, which ends references handed out
    // before. The clean-up at application exit is registered on the first creation alone and
    // resets whichever module is held then.
    if (!dm || dm->QListaOrdenacao.GetConnection() != &DMConexao->DBPostgres) {
        if (!dm)
            qAddPostRoutine([] { DMOrdenacaoGlobal().reset(); });
        dm = std::make_unique<TDMOrdenacao>(DMConexao->DBPostgres);
    }
    return *dm;
}

void ChamaListaOrdenacao(const QString &Modulo, TDBGridC &Grid)
{
    RotinaOrdenacao(
        u"ChamaListaOrdenacao"_s,
        [&] {
            TFListaOrdenacao tela(CriarDMOrdenacao());
            // Modulo is this module's own name, while ModuloOrigem and the modulo parameter carry
            // the calling screen's, whose orderings are listed.
            tela.Modulo = kModuloOrdenacao;
            tela.ModuloOrigem = Modulo;
            tela.DGListaOrigem = &Grid;
            tela.Parametros[1] = {u"modulo"_s, Modulo};
            tela.exec();
        },
        true);
}

void ChamaCadastroOrdenacao(DataSource *Lista, TDBGridC *DGListaOrigem)
{
    RotinaOrdenacao(
        u"ChamaCadastroOrdenacao"_s,
        [&] {
            // The screen lives on the stack and exec blocks until it closes, so Lista and the grid
            // need to outlive just this call.
            TFCadastroOrdenacao tela(CriarDMOrdenacao());
            tela.ListaChamada = Lista;
            tela.DGListaOrigem = DGListaOrigem;
            tela.exec();
        },
        true);
}

void OrdenacaoNovo(DataSource *Lista, const QString &ModuloOrigem, TDBGridC *DGListaOrigem)
{
    RotinaOrdenacao(u"OrdenacaoNovo"_s, [&] {
        // Calls the overload that takes the data module; the callback passes on the origin grid,
        // which that overload does not receive.
        OrdenacaoNovo(CriarDMOrdenacao(), Lista, ModuloOrigem,
                      [&](DataSource *lista) { ChamaCadastroOrdenacao(lista, DGListaOrigem); });
    });
}

void OrdenacaoAlterar(DataSource *Lista, TDBGridC *DGListaOrigem)
{
    RotinaOrdenacao(u"OrdenacaoAlterar"_s, [&] {
        // No filter step is needed before this, unlike for an ordering's columns, whose register
        // query also takes the ordering's code.
        ModuloCadastro::Alterar(CriarDMOrdenacao().Modulo, Lista,
                                [&](DataSource *lista) { ChamaCadastroOrdenacao(lista, DGListaOrigem); });
    });
}

void OrdenacaoExcluir(DataSource *Lista)
{
    const QString funcao = u"OrdenacaoExcluir"_s;
    RotinaOrdenacao(funcao, [&] { ModuloCadastro::Excluir(CriarDMOrdenacao().Modulo, Lista, funcao); });
}

void ChamaHistoricoOrdenacao(DataSource *Lista)
{
    RotinaOrdenacao(u"ChamaHistoricoOrdenacao"_s, [&] {
        const std::optional<int> codigo =
            CodigoParaHistorico(Lista, ModuloCadastro::Escolha(CriarDMOrdenacao().Modulo, {}));
        // Without a code there is no record to show, and the routine ends before a history screen
        // is built.
        if (!codigo)
            return;
        TFHistoricoOrdenacao tela(CriarDMOrdenacao());
        tela.modulo = kModuloOrdenacao;
        tela.CodigoSelecionado = *codigo;
        tela.exec();
    });
}

} // namespace ModuloOrdenacao
