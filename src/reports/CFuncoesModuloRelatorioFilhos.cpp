// The calculated columns, filters and sort keys of CFuncoesModuloRelatorio.
#include "CFuncoesModuloRelatorio.h"

#include "dbDMRelatorio.h"
#include "uCadastroFilhosRelatorio.h"

#include "UFuncoesFormulariosPadrao.h"

#include "Exception.h"
#include "db/DataSource.h"
#include "uLiberaMemoria.h"
#include "util/Respondedor.h"
#include "util/uLogErro.h"

#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace ModuloRelatorio {

namespace {

// Handles the three kinds of child rows of a report through one set of shared routines. Each
// public routine passes its family to Novo, Alterar, Excluir, Gravar or Cancelar, and Familia
// supplies the datasets, table and key for it. Novo and Alterar leave the row in insert or edit
// state and open the dialog, and Gravar or Cancelar ends that state. FiltroGravar and
// OrdenacaoRelatorioGravar first complete the row from the list of fields that ChamaDialogo
// opened. MoveOrdenacao changes the order of sort keys directly in SQL.
enum class TFamiliaFilho { Campo, Filtro, Ordenacao };

// What the shared routines need to know of a family. The datasets are references into the data
// module, so a value of this type must not outlive it; tabela and chave are also put into SQL text
// and must be real table and column names.
struct DadosFamilia
{
    DataSet &tab;
    DataSet &listaCampos;
    QString tabela;
    QString chave;
};

// Calculated columns live in relatoriocampo, the same table as the report's ordinary fields. The
// last family leaves the switch and is returned after it, so every path has a result.
DadosFamilia Familia(TFamiliaFilho f)
{
    TDMRelatorio &dm = CriarDM();
    switch (f) {
    case TFamiliaFilho::Campo:
        return {dm.TabCampoCalculado, dm.QListaCampoCalcular, u"relatoriocampo"_s, u"codrelatoriocampo"_s};
    case TFamiliaFilho::Filtro:
        return {dm.TabFiltro, dm.QListaCamposFiltro, u"relatoriofiltro"_s, u"codrelatoriofiltro"_s};
    case TFamiliaFilho::Ordenacao:
        break;
    }
    return {dm.TabOrdenacaoRelatorio, dm.QListaCamposOrdenacao, u"relatorioordenacao"_s, u"codrelatorioordenacao"_s};
}

// Logs a std::exception under the table and routine names given and ends the routine there, so the
// callers' flags (gravou, pronto) keep the value they had when it was thrown.
void RotinaFilho(const QString &tabelaLog, const QString &nome, const std::function<void()> &rotina)
{
    try {
        rotina();
    } catch (const std::exception &e) {
        GravaLogErro(Modulo, tabelaLog, nome, QString::fromUtf8(e.what()), true, false);
    }
}

DataSet *DataSetFilho(DataSource *Lista)
{
    return Lista ? Lista->GetDataSet() : nullptr;
}

// True as well for a missing source or a closed dataset. The tests run in this order because the
// later ones need a dataset to ask.
bool GradeVazia(DataSource *Lista)
{
    DataSet *ds = DataSetFilho(Lista);
    return !ds || !ds->Active() || ds->IsEmpty();
}

// The value is a copy: a field's value goes when its dataset closes.
void Reabre(DataSet &ds, const QString &chave, QVariant valor, int codrelatorio)
{
    ds.Close();
    ds.ParamByName(chave).SetValue(valor);
    ds.ParamByName(u"codrelatorio"_s).SetValue(codrelatorio);
    ds.Open();
}

// Runs the query afresh each time, so rows added or deleted since the last call count. Its posicao
// is returned as it stands; nothing is added here.
int ProximaPosicao(Query &q, int codrelatorio)
{
    q.Close();
    q.ParamByName(u"codrelatorio"_s).SetValue(codrelatorio);
    q.Open();
    return q.FieldByName(u"posicao"_s).AsInteger();
}

// Opens the fields to choose from and shows the family's dialog. The row must already be in insert
// or edit state in the family's dataset.
void ChamaDialogo(TFamiliaFilho f, DataSource *Lista, int codrelatorio)
{
    DadosFamilia d = Familia(f);
    // Reopened for each dialog so that it shows the current fields of this report. It stays open
    // during the dialog, where the Gravar routines search it for the chosen field.
    d.listaCampos.Close();
    d.listaCampos.ParamByName(u"codrelatorio"_s).SetValue(codrelatorio);
    d.listaCampos.Open();
    {
        // Held in an inner block so that the dialog is destroyed before LiberaMemoria runs.
        std::unique_ptr<TFCadastroBasicoPadrao> tela;
        TDMRelatorio &dm = CriarDM();
        if (f == TFamiliaFilho::Campo)
            tela = std::make_unique<TFCadastroCampoCalculado>(dm);
        else if (f == TFamiliaFilho::Filtro)
            tela = std::make_unique<TFCadastroFiltro>(dm);
        else
            tela = std::make_unique<TFCadastroOrdenacaoRelatorio>(dm);
        tela->ListaChamada = Lista;
        tela->CodigoPai = codrelatorio;
        tela->CampoPai = u"codrelatorio"_s;
        tela->exec();
    }
    LiberaMemoria();
}

// Prepares a blank row and opens its dialog; the row is stored only when Gravar runs. Filters have
// no position, so none is looked up or set for them.
void Novo(TFamiliaFilho f, DataSource *Lista, int codrelatorio, const QString &log, const QString &nome)
{
    RotinaFilho(log, nome, [&] {
        DadosFamilia d = Familia(f);
        int posicao = 0;
        if (f == TFamiliaFilho::Campo)
            posicao = ProximaPosicao(CriarDM().QUltimaPosicao, codrelatorio);
        else if (f == TFamiliaFilho::Ordenacao)
            posicao = ProximaPosicao(CriarDM().QUltimaPosicaoOrdenacao, codrelatorio);
        // The null key asks for no existing row; the dataset is opened only to receive the new
        // one.
        Reabre(d.tab, d.chave, QVariant(), codrelatorio);
        d.tab.Append();
        d.tab.FieldByName(u"codrelatorio"_s).SetValue(codrelatorio);
        if (f == TFamiliaFilho::Campo) {
            // This type is what CampoCalculadoAlterar tests to tell a calculated column from an
            // ordinary field.
            d.tab.FieldByName(u"tipocampo"_s).SetAsString(u"Calculado"_s);
            d.tab.FieldByName(u"largura"_s).SetValue(65.0);
        }
        if (f != TFamiliaFilho::Filtro)
            d.tab.FieldByName(u"posicao"_s).SetValue(posicao);
        ChamaDialogo(f, Lista, codrelatorio);
    });
}

void Alterar(TFamiliaFilho f, DataSource *Lista, int codrelatorio, const QString &log, const QString &nome)
{
    RotinaFilho(log, nome, [&] {
        if (GradeVazia(Lista)) {
            ExibeAlerta(u"Não Existe Informação A Ser Alterada!"_s, TTipoAlerta::TAPressioneESC);
            return;
        }
        DadosFamilia d = Familia(f);
        // The row is opened again by its key in the family's own dataset, so the edit does not
        // take place in the grid's.
        Reabre(d.tab, d.chave, DataSetFilho(Lista)->FieldByName(d.chave).Value(), codrelatorio);
        d.tab.Edit();
        ChamaDialogo(f, Lista, codrelatorio);
    });
}

// Asks for confirmation, deletes the row and moves the grid to a neighbour. It does its own
// catching instead of using RotinaFilho, because the clerk gets a fixed message while the error
// text goes to the log.
void Excluir(TFamiliaFilho f, DataSource *Lista, int codrelatorio, const QString &log, const QString &nome)
{
    if (GradeVazia(Lista)) {
        ExibeAlerta(u"Não Existe Informação A Ser Excluída!"_s, TTipoAlerta::TAPressioneESC);
        return;
    }
    if (!ExibeAlerta(u"Deseja Excluir O Registro Selecionado?"_s, TTipoAlerta::TASimNao))
        return;
    try {
        DadosFamilia d = Familia(f);
        DataSet &grade = *DataSetFilho(Lista);
        grade.CheckBrowseMode();
        // Copied before anything is reopened, as the deletion goes through the family's dataset
        // and not through the grid.
        const QVariant chave = grade.FieldByName(d.chave).Value();
        Reabre(d.tab, d.chave, chave, codrelatorio);
        // A row that is already gone needs no deletion; the grid is still refreshed below and
        // stops showing it.
        if (!d.tab.IsEmpty()) {
            d.tab.Delete();
            d.tab.ApplyUpdates();
        }
        // With a single row there is no neighbour to return to, so refreshing is enough.
        if (grade.RecordCount() <= 1) {
            grade.Refresh();
            return;
        }
        // The grid still shows the deleted row, so the neighbour is found before refreshing. With
        // rows A, B and C, deleting B goes to A, and deleting A goes to B.
        if (grade.RecNo() > 1)
            grade.Prior();
        else
            grade.Next();
        // The neighbour's key is kept because Refresh reads the rows again, and the grid must be
        // placed once more by Locate.
        const QVariant anterior = grade.FieldByName(d.chave).Value();
        grade.Refresh();
        grade.Locate(d.chave, anterior);
    } catch (const std::exception &e) {
        GravaLogErro(Modulo, log, nome, QString::fromUtf8(e.what()), false, false);
        ExibeAlerta(u"Não Foi Possível Excluir O Registro Selecionado!"_s, TTipoAlerta::TAPressioneESC);
    }
}

// Posts and applies the row, then shows it in the grid. The answer is true once the row is
// applied, even if refreshing the grid fails afterwards.
bool Gravar(TFamiliaFilho f, DataSource *Lista, const QString &log, const QString &nome)
{
    bool gravou = false;
    RotinaFilho(log, nome, [&] {
        DadosFamilia d = Familia(f);
        if (d.tab.State() == TDataSetState::Edit || d.tab.State() == TDataSetState::Insert)
            d.tab.Post();
        d.tab.ApplyUpdates();
        // A key the server filled on insert is read back through the report's code.
        QVariant chave = d.tab.FieldByName(d.chave).Value();
        if (chave.isNull() || chave.toInt() == 0) {
            Query q(d.tab.GetConnection());
            // The highest key of the report is taken as the new row's: with 11 and 12 stored
            // before and 13 just inserted, it gives 13. This relies on keys that grow.
            q.SetSQL(u"select max(%1) from %2 where codrelatorio = :codrelatorio"_s.arg(d.chave, d.tabela));
            q.ParamByName(u"codrelatorio"_s).SetValue(d.tab.FieldByName(u"codrelatorio"_s).Value());
            q.Open();
            chave = q.FieldAt(0).Value();
        }
        // Set before the grid is touched, so that a failed refresh does not keep the dialog open
        // and lead to a second save.
        gravou = true;
        if (DataSet *grade = DataSetFilho(Lista)) {
            grade->Refresh();
            grade->Locate(d.chave, chave);
        }
        ExibeAlerta(u"Operação realizada com sucesso!"_s, TTipoAlerta::TAPressioneESC);
    });
    return gravou;
}

// Drops the row being typed and the changes not yet applied. A new row also hands its key to
// AtualizaSequencia, unless it never had one.
void Cancelar(TFamiliaFilho f, const QString &log, const QString &nome)
{
    RotinaFilho(log, nome, [&] {
        DadosFamilia d = Familia(f);
        if (d.tab.State() == TDataSetState::Insert) {
            // Read before Cancel, which removes the inserted row and its key.
            const QVariant chave = d.tab.FieldByName(d.chave).Value();
            d.tab.Cancel();
            if (!chave.isNull())
                AtualizaSequencia(d.tabela, d.chave, chave.toLongLong());
        } else {
            d.tab.Cancel();
        }
        d.tab.CancelUpdates();
        ExibeAlerta(u"Operação Cancelada Com Sucesso!"_s, TTipoAlerta::TAPressioneESC);
    });
}

// Swaps a sort key with its neighbour in three statements: renumber, move the neighbour, move the
// chosen key. It does nothing at the end of the list it would move past. Errors go to
// SobeOrdenacao or DesceOrdenacao, which log them.
void MoveOrdenacao(DataSource *Lista, bool sobe)
{
    DataSet *ds = DataSetFilho(Lista);
    if (!ds || ds->IsEmpty() || (sobe ? ds->RecNo() <= 1 : ds->RecNo() >= ds->RecordCount()))
        return;
    // Key and report code are copied because the grid is refreshed before the last use of the key.
    const QVariant codigo = ds->FieldByName(u"codrelatorioordenacao"_s).Value();
    const QVariant codrelatorio = ds->FieldByName(u"codrelatorio"_s).Value();
    Query &q = CriarDM().QComando;
    // Positions 0, 1, 2... in the grid's order first, so that a key swaps with the one beside
    // it even where deleted keys left gaps.
    q.SetSQL(u"update relatorioordenacao r set posicao = n.nova from (select codrelatorioordenacao, "
             "row_number() over (order by posicao, codrelatorioordenacao) - 1 as nova from relatorioordenacao "
             "where codrelatorio = :codrelatorio) n "
             "where r.codrelatorioordenacao = n.codrelatorioordenacao and r.posicao is distinct from n.nova"_s);
    q.ParamByName(u"codrelatorio"_s).SetValue(codrelatorio);
    q.ExecSQL();
    // The two signs are opposite. Moving up gives "posicao + 1" for the row at ":posicao - 1";
    // moving down gives "posicao - 1" for the row at ":posicao + 1".
    q.SetSQL(u"update relatorioordenacao set posicao = posicao %1 1 where codrelatorio = :codrelatorio "
             "and posicao = :posicao %2 1"_s.arg(sobe ? u"+"_s : u"-"_s, sobe ? u"-"_s : u"+"_s));
    q.ParamByName(u"codrelatorio"_s).SetValue(codrelatorio);
    // Taken from the row number, as the grid has not been refreshed since the renumbering.
    // Positions 0, 2, 5 are now 0, 1, 2, so the third row has 2; moving it up sends the row at 1
    // to 2.
    q.ParamByName(u"posicao"_s).SetValue(ds->RecNo() - 1);
    q.ExecSQL();
    // The chosen row is found by its key, since it and its neighbour hold the same position until
    // this statement runs.
    q.SetSQL(u"update relatorioordenacao set posicao = posicao %1 1 where codrelatorioordenacao = :codigo"_s.arg(
        sobe ? u"-"_s : u"+"_s));
    q.ParamByName(u"codigo"_s).SetValue(codigo);
    q.ExecSQL();
    ds->Refresh();
    ds->Locate(u"codrelatorioordenacao"_s, codigo);
}

} // namespace

void CampoCalculadoNovo(DataSource *ListaChamada, int codrelatorio)
{
    Novo(TFamiliaFilho::Campo, ListaChamada, codrelatorio, u"RelatorioCampo"_s, u"CampoCalculadoNovo"_s);
}

void CampoCalculadoAlterar(DataSource *ListaChamada, int codrelatorio)
{
    // The type is checked first, so an empty grid gets this message too.
    DataSet *grade = DataSetFilho(ListaChamada);
    // The emptiness test comes first so that grade is not used when it is null.
    if (GradeVazia(ListaChamada) || grade->FieldByName(u"tipocampo"_s).AsString() != u"Calculado"_s) {
        ExibeAlerta(u"Apenas Campo Calculado Pode Ser Alterado!"_s, TTipoAlerta::TAPressioneESC);
        return;
    }
    Alterar(TFamiliaFilho::Campo, ListaChamada, codrelatorio, u"RelatorioCampo"_s, u"CampoCalculadoAlterar"_s);
}

// No type is tested here, unlike in CampoCalculadoAlterar: an ordinary field chosen in the grid is
// deleted in the same way.
void CampoCalculadoExcluir(DataSource *ListaChamada, int codrelatorio)
{
    Excluir(TFamiliaFilho::Campo, ListaChamada, codrelatorio, u"RelatorioCampo"_s, u"CampoCalculadoExcluir"_s);
}

bool CampoCalculadoGravar(DataSource *ListaChamada)
{
    return Gravar(TFamiliaFilho::Campo, ListaChamada, u"RelatorioCampo"_s, u"CampoCalculadoGravar"_s);
}

void CampoCalculadoCancelar()
{
    Cancelar(TFamiliaFilho::Campo, u"relatoriocampo"_s, u"CampoCalculadoCancelar"_s);
}

void FiltroNovo(DataSource *ListaChamada, int codrelatorio)
{
    Novo(TFamiliaFilho::Filtro, ListaChamada, codrelatorio, u"RelatorioFiltro"_s, u"FiltroNovo"_s);
}

void FiltroAlterar(DataSource *ListaChamada, int codrelatorio)
{
    Alterar(TFamiliaFilho::Filtro, ListaChamada, codrelatorio, u"RelatorioFiltro"_s, u"FiltroAlterar"_s);
}

void FiltroExcluir(DataSource *ListaChamada, int codrelatorio)
{
    Excluir(TFamiliaFilho::Filtro, ListaChamada, codrelatorio, u"relatoriofiltro"_s, u"FiltroExcluir"_s);
}

// Completes the filter row from the chosen field, then saves it. The two steps have separate
// wrappers, and Gravar is not called when the first fails, so the dialog stays open with nothing
// stored.
bool FiltroGravar(DataSource *ListaChamada, const QString &valorPadrao)
{
    bool pronto = false;
    RotinaFilho(u"relatorio"_s, u"FiltroGravar"_s, [&] {
        TDMRelatorio &dm = CriarDM();
        const QString campo = dm.TabFiltro.FieldByName(u"campo"_s).AsString();
        // Searches the list ChamaDialogo opened. A filter must name one of its fields, because its
        // caption and type are copied from there.
        if (!dm.QListaCamposFiltro.Locate(u"campo"_s, campo))
            throw Exception(u"Campo não encontrado: %1"_s.arg(campo));
        const QString tipo = dm.QListaCamposFiltro.FieldByName(u"tipocampo"_s).AsString();
        dm.TabFiltro.FieldByName(u"caption"_s).SetAsString(dm.QListaCamposFiltro.FieldByName(u"caption"_s).AsString());
        dm.TabFiltro.FieldByName(u"tipocampo"_s).SetAsString(tipo);
        // Only fields of these four types take the typed default value; for another type
        // valorpadrao is left as it was.
        static const QStringList comValor{u"TStringField"_s, u"TIntegerField"_s, u"TFloatField"_s, u"TDateField"_s};
        if (comValor.contains(tipo))
            dm.TabFiltro.FieldByName(u"valorpadrao"_s).SetAsString(valorPadrao);
        pronto = true;
    });
    return pronto && Gravar(TFamiliaFilho::Filtro, ListaChamada, u"relatorio"_s, u"FiltroGravar"_s);
}

void FiltroCancelar()
{
    Cancelar(TFamiliaFilho::Filtro, u"relatoriofiltro"_s, u"FiltroCancelar"_s);
}

void OrdenacaoRelatorioNovo(DataSource *ListaChamada, int codrelatorio)
{
    Novo(TFamiliaFilho::Ordenacao, ListaChamada, codrelatorio, u"relatorioordenacao"_s, u"OrdenacaoRelatorioNovo"_s);
}

void OrdenacaoRelatorioAlterar(DataSource *ListaChamada, int codrelatorio)
{
    Alterar(TFamiliaFilho::Ordenacao, ListaChamada, codrelatorio, u"relatorioordenacao"_s,
            u"OrdenacaoRelatorioAlterar"_s);
}

void OrdenacaoRelatorioExcluir(DataSource *ListaChamada, int codrelatorio)
{
    Excluir(TFamiliaFilho::Ordenacao, ListaChamada, codrelatorio, u"relatorioordenacao"_s,
            u"OrdenacaoRelatorioExcluir"_s);
}

// Copies the chosen field's caption and saves the key. Unlike a filter, a field not found in the
// list is no error: the caption stays as it was and the row is still saved.
bool OrdenacaoRelatorioGravar(DataSource *ListaChamada)
{
    bool pronto = false;
    RotinaFilho(u"relatorioordenacao"_s, u"OrdenacaoRelatorioGravar"_s, [&] {
        TDMRelatorio &dm = CriarDM();
        const QString campo = dm.TabOrdenacaoRelatorio.FieldByName(u"campo"_s).AsString();
        if (dm.QListaCamposOrdenacao.Locate(u"campo"_s, campo))
            dm.TabOrdenacaoRelatorio.FieldByName(u"caption"_s)
                .SetAsString(dm.QListaCamposOrdenacao.FieldByName(u"caption"_s).AsString());
        pronto = true;
    });
    return pronto && Gravar(TFamiliaFilho::Ordenacao, ListaChamada, u"relatorioordenacao"_s,
                            u"OrdenacaoRelatorioGravar"_s);
}

void OrdenacaoRelatorioCancelar()
{
    Cancelar(TFamiliaFilho::Ordenacao, u"relatorioordenacao"_s, u"OrdenacaoRelatorioCancelar"_s);
}

void SobeOrdenacao(DataSource *Lista)
{
    RotinaFilho(u"relatorioordenacao"_s, u"SobeOrdenacao"_s, [&] { MoveOrdenacao(Lista, true); });
}

void DesceOrdenacao(DataSource *Lista)
{
    RotinaFilho(u"relatorioordenacao"_s, u"DesceOrdenacao"_s, [&] { MoveOrdenacao(Lista, false); });
}

} // namespace ModuloRelatorio
