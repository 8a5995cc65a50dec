/*
 * Keeps the columns of a list ordering in sequence and opens the screens that edit them. The first
 * half works on the rows themselves: it swaps neighbouring positions, finds the next position and
 * turns the rows into sort text. The second half runs its screens and record actions through
 * RotinaCampos, on a shared data module built on demand and a shared column list. Editing and
 * deleting first set the ordering's code on the register query, then go through ModuloCadastro; an
 * edit hands it the register screen as a callback.
 */
#include "cFuncoesModuloCampos_Ordenacao.h"

#include "uCadastroCampos_Ordenacao.h"
#include "uListaOrdenacao.h"
#include "uRegistroEscolhido.h"

#include "Exception.h"
#include "db/Connection.h"
#include "db/DataSet.h"
#include "db/DataSource.h"
#include "uDMConexao.h"
#include "uModulos.h"

#include <QCoreApplication>
#include <QPointer>

#include <memory>

using namespace Qt::StringLiterals;

namespace ModuloCampos_Ordenacao {

namespace {
// Runs the two updates of a move in one transaction and puts the list back on the column.
void MoveCampo(DataSet &Lista, const QString &sqlVizinho, const QString &sqlSelecionado)
{
    Connection *conexao = Lista.GetConnection();
    // The key and the position are read before the updates, since the refresh below may leave the
    // list on another row.
    const int codCampo = Lista.FieldByName(u"codordenacaocampo"_s).AsInteger();
    const int codOrdenacao = Lista.FieldByName(u"codordenacao"_s).AsInteger();
    const int posicao = Lista.FieldByName(u"posicao"_s).AsInteger();
    conexao->StartTransaction();
    try {
        // The neighbour goes first because it is found by position. Were the selected row moved
        // first, both rows would share that position and the neighbour's update would hit the two
        // of them.
        Query vizinho(conexao);
        vizinho.SetSQL(sqlVizinho);
        vizinho.ParamByName(u"codordenacao"_s).SetValue(codOrdenacao);
        vizinho.ParamByName(u"posicao"_s).SetValue(posicao);
        vizinho.ExecSQL();
        Query selecionado(conexao);
        selecionado.SetSQL(sqlSelecionado);
        selecionado.ParamByName(u"codordenacaocampo"_s).SetValue(codCampo);
        selecionado.ExecSQL();
        conexao->Commit();
    } catch (...) {
        conexao->Rollback();
        throw;
    }
    // Outside the try block, as the move is already committed: a failing refresh reaches the
    // caller without a rollback.
    Lista.Refresh();
    Lista.Locate(u"codordenacaocampo"_s, QVariantList{codCampo});
}
} // namespace

// Needs the query open and leaves it past its last row. Rows nome, an empty campo and data with
// decrescente set give " nome , data DESC".
QString TextoOrdenacao(Query &CamposOrdenacao)
{
    QStringList partes;
    for (CamposOrdenacao.First(); !CamposOrdenacao.Eof(); CamposOrdenacao.Next()) {
        const QString campo = CamposOrdenacao.FieldByName(u"campo"_s).AsString().trimmed();
        if (campo.isEmpty())
            continue;
        partes << u' ' + campo + (CamposOrdenacao.FieldByName(u"decrescente"_s).AsBoolean() ? u" DESC"_s : QString());
    }
    return partes.join(u" ,"_s);
}

int NumeroProximaSequencia(Connection &Conexao, int CodOrdenacao)
{
    Query q(&Conexao);
    q.SetSQL(u"Select max(opc.posicao) as posicao From ordenacaocampo opc where opc.codordenacao = :codordenacao"_s);
    q.ParamByName(u"codordenacao"_s).SetValue(CodOrdenacao);
    q.Open();
    // max over no rows still returns one row, holding null, so a new ordering has to fall in the
    // branch below 1. A highest position of 4 gives 5.
    const int posicao = q.FieldByName(u"posicao"_s).AsInteger();
    return posicao < 1 ? 1 : posicao + 1;
}

namespace {
// The chosen column read again; none after asking.
bool CampoEscolhido(DataSet &Lista)
{
    return RegistroEscolhido(&Lista, {u"codordenacaocampo"_s, {}, u"Selecione um campo na lista."_s, {}});
}
} // namespace

void SobeCampo(DataSet &Lista)
{
    // The choice is checked first, so RecNo is read with a column chosen. RecNo is the place in
    // the list, not posicao, so the list must be sorted by posicao for the two to agree.
    if (!CampoEscolhido(Lista) || Lista.RecNo() <= 1)
        return;
    // With the selected row at 3, the neighbour goes from 2 to 3, then the selected row, found by
    // its key, from 3 to 2.
    MoveCampo(
        Lista,
        u"update ordenacaocampo set posicao = posicao +1 where codordenacao =:codordenacao and posicao =:posicao -1"_s,
        u"update ordenacaocampo set posicao = posicao -1 where codordenacaocampo =:codordenacaocampo"_s);
}

void DesceCampo(DataSet &Lista)
{
    if (!CampoEscolhido(Lista) || Lista.RecNo() >= Lista.RecordCount())
        return;
    // The mirror of SobeCampo: with the selected row at 3, the neighbour goes from 4 to 3, then
    // the selected row from 3 to 4.
    MoveCampo(
        Lista,
        u"update ordenacaocampo set posicao = posicao -1 where codordenacao =:codordenacao and posicao =:posicao +1"_s,
        u"update ordenacaocampo set posicao = posicao +1 where codordenacaocampo =:codordenacaocampo"_s);
}

} // namespace ModuloCampos_Ordenacao

namespace ModuloCampos_Ordenacao {

namespace {
const QString kModuloCampos = u"Campos_Ordenacao"_s;
const QString kTabelaCampos = u"ordenacaocampo"_s;

// Holds the one data module, empty until CriarDMCampos_Ordenacao first fills it.
std::unique_ptr<TDMCampos_Ordenacao> &DMCamposGlobal()
{
    static std::unique_ptr<TDMCampos_Ordenacao> dm;
    return dm;
}

// A QPointer turns null by itself when the list is destroyed, for instance together with its
// parent panel, so the next call builds a new one.
QPointer<TFListaCampos_Ordenacao> &ListaCamposGlobal()
{
    static QPointer<TFListaCampos_Ordenacao> lista;
    return lista;
}

// The bodies passed in capture their surroundings by reference, so they have to run before this
// call returns.
void RotinaCampos(const QString &funcao, const std::function<void()> &corpo, bool liberaMemoria = false)
{
    ChamaRotinaModulo(kModuloCampos, kTabelaCampos, funcao, corpo, liberaMemoria);
}

// The register query takes the ordering's code besides the column's.
void FiltraOrdenacao(TDMCampos_Ordenacao &dm, int codOrdenacao)
{
    // Closed first, so that the next opening reads with the new code instead of keeping rows of
    // the ordering used before.
    dm.TabCampos_Ordenacao.Close();
    Param &p = dm.TabCampos_Ordenacao.ParamByName(u"codordenacao"_s);
    p.SetDataType(FieldType::Integer);
    p.SetValue(codOrdenacao);
}
} // namespace

TDMCampos_Ordenacao &CriarDMCampos_Ordenacao()
{
    if (!DMConexao)
        throw Exception(u"A conexão principal com o banco de dados não foi criada."_s);
    std::unique_ptr<TDMCampos_Ordenacao> &dm = DMCamposGlobal();
    // The module is rebuilt when the main connection is another object than the one it was made
    // on. References obtained earlier end with the old module, so callers ask again on each use.
    if (!dm || dm->TabCampos_Ordenacao.GetConnection() != &DMConexao->DBPostgres) {
        // Registered on the first creation alone. The routine resets whatever module is held when
        // the application object goes, ahead of the destruction of statics.
        if (!dm)
            qAddPostRoutine([] { DMCamposGlobal().reset(); });
        dm = std::make_unique<TDMCampos_Ordenacao>(DMConexao->DBPostgres);
    }
    return *dm;
}

void ChamaListaCampos_Ordenacao(QWidget &Painel, int CodOrdenacao, DataSource *DSOrdenacao, TDBGridC *DGListaOrigem)
{
    RotinaCampos(u"ChamaListaCampos_Ordenacao"_s, [&] {
        TDMCampos_Ordenacao &dm = CriarDMCampos_Ordenacao();
        QPointer<TFListaCampos_Ordenacao> &lista = ListaCamposGlobal();
        if (!lista)
            lista = new TFListaCampos_Ordenacao(dm, &Painel);
        // Set on every call, because a reused list may still carry the ordering, source and grid
        // of an earlier one. Showing comes last, once these are in place.
        lista->CodigoPai = CodOrdenacao;
        lista->CampoPai = u"codordenacao"_s;
        lista->DSPai = DSOrdenacao;
        lista->DGListaOrigem = DGListaOrigem;
        lista->MostraEm(Painel);
    });
}

void LiberaListaCampos_Ordenacao()
{
    QPointer<TFListaCampos_Ordenacao> &lista = ListaCamposGlobal();
    if (!lista)
        return;
    // deleteLater leaves the deletion to the event loop, so the list is hidden now. Clearing the
    // pointer at once keeps a new call from reusing a list that is about to go.
    lista->hide();
    lista->deleteLater();
    lista = nullptr;
}

TFListaCampos_Ordenacao *ListaCampos_Ordenacao()
{
    return ListaCamposGlobal().data();
}

void ChamaCadastroCampos_Ordenacao(DataSource *Lista, int CodOrdenacao, TDBGridC *DGListaOrigem)
{
    RotinaCampos(
        u"ChamaCadastroCampos_Ordenacao"_s,
        [&] {
            TDMCampos_Ordenacao &dm = CriarDMCampos_Ordenacao();
            TFCadastroCampos_Ordenacao tela(dm);
            tela.ListaChamada = Lista;
            tela.CodigoPai = CodOrdenacao;
            tela.CampoPai = u"codordenacao"_s;
            // Without an origin grid the register opens with its column choices left as they are.
            if (DGListaOrigem)
                PreencheCamposGrid(dm, *DGListaOrigem, dm.TabCampos_Ordenacao.GetConnection()->IsMySQL());
            tela.exec();
        },
        true);
}

void Campos_OrdenacaoNovo(DataSource *Lista, int CodOrdenacao, TDBGridC *DGListaOrigem)
{
    RotinaCampos(u"Campos_OrdenacaoNovo"_s, [&] {
        // This is the overload that takes the data module, not a recursion. The callback opens the
        // register under its own routine name.
        Campos_OrdenacaoNovo(CriarDMCampos_Ordenacao(), Lista, CodOrdenacao, [&](DataSource *lista) {
            ChamaCadastroCampos_Ordenacao(lista, CodOrdenacao, DGListaOrigem);
        });
    });
}

void Campos_OrdenacaoAlterar(DataSource *Lista, int CodOrdenacao, TDBGridC *DGListaOrigem)
{
    RotinaCampos(u"Campos_OrdenacaoAlterar"_s, [&] {
        TDMCampos_Ordenacao &dm = CriarDMCampos_Ordenacao();
        // Has to come before Alterar: the register query needs the ordering's code as well as the
        // column's.
        FiltraOrdenacao(dm, CodOrdenacao);
        ModuloCadastro::Alterar(dm.Modulo, Lista, [&](DataSource *lista) {
            ChamaCadastroCampos_Ordenacao(lista, CodOrdenacao, DGListaOrigem);
        });
    });
}

void Campos_OrdenacaoExcluir(DataSource *Lista, int CodOrdenacao)
{
    const QString funcao = u"Campos_OrdenacaoExcluir"_s;
    RotinaCampos(funcao, [&] {
        TDMCampos_Ordenacao &dm = CriarDMCampos_Ordenacao();
        FiltraOrdenacao(dm, CodOrdenacao);
        // The same name goes to the routine wrapper and to Excluir, so both refer to the deletion
        // alike.
        ModuloCadastro::Excluir(dm.Modulo, Lista, funcao);
    });
}

} // namespace ModuloCampos_Ordenacao
