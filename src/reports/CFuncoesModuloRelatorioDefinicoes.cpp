// The report definition routines of CFuncoesModuloRelatorio.
#include "CFuncoesModuloRelatorio.h"

#include "dbDMRelatorio.h"
#include "uCadastroRelatorio.h"
#include "uListaRelatorio.h"
#include "uPesquisaRelatorio.h"

#include "DBGridC.h"
#include "UFuncoesFormulariosPadrao.h"
#include "cFuncoesModuloPadrao.h"
#include "uEntradasRelatorio.h"
#include "uListaPadrao.h"
#include "uRegistroEscolhido.h"

#include "Exception.h"
#include "db/DataSource.h"
#include "uDMConexao.h"
#include "uModulos.h"
#include "uLiberaMemoria.h"
#include "util/Respondedor.h"
#include "util/uLogErro.h"

#include <functional>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace ModuloRelatorio {

namespace {

// Creates, changes, deletes, searches and prints stored report definitions, and orders or prunes
// their field rows. The routines share the data module from CriarDM, where TabRelatorio holds the
// definition and TabCampo, QListaFiltro and QListaOrdenacao hold its child rows, tied to it by
// codrelatorio. RelatorioNovo or RelatorioAlterar prepares these datasets and opens the register,
// and RelatorioGravar or RelatorioCancelar ends the work. Child rows reach the database while the
// register is open, so a change first keeps a copy of them that cancelling writes back. Field
// moves and marks are made in SQL, and the grid is refreshed afterwards.
const QString MsgProtegido =
    u"Relatório Elaborado Pela Tarvemo, Caso Seja Necessário Altera-lo Entre em Contato Com o Suporte!"_s;

// Runs a routine and turns a std::exception into a log entry under the routine's own name. The
// rest of the routine is skipped on a throw, so results kept outside the lambda hold their
// starting value: gravou stays false in RelatorioGravar and codigo stays 0 in
// ImprimirRelatorioEscolhido.
void RotinaDefinicao(const QString &nome, const std::function<void()> &rotina)
{
    try {
        rotina();
    } catch (const std::exception &e) {
        GravaLogErro(Modulo, Tabela, nome, QString::fromUtf8(e.what()), true, false);
    }
}

DataSet *DataSetDaLista(DataSource *Lista)
{
    return Lista ? Lista->GetDataSet() : nullptr;
}

// The chosen report definition, or field of one, read again; none after asking.
DataSet *DefinicaoEscolhida(DataSource *Lista, const QString &MsgVazia)
{
    return RegistroEscolhido(Lista, {CampoCodigo, MsgVazia, u"Selecione um registro na lista."_s, {}});
}
DataSet *CampoEscolhido(DataSource *Lista)
{
    return RegistroEscolhido(Lista, {u"codrelatoriocampo"_s, {}, u"Selecione um campo na lista."_s, {}});
}

// Runs one statement through the data module's shared QComando, replacing whatever SQL it held.
// Each name in parametros must occur in the statement. Errors go to the caller, which lets
// RelatorioExcluir, RelatorioCancelar and RestauraFilhos roll back.
void ExecutaComando(const QString &sql, const std::vector<std::pair<QString, QVariant>> &parametros)
{
    Query &q = CriarDM().QComando;
    q.SetSQL(sql);
    for (const auto &[nome, valor] : parametros)
        q.ParamByName(nome).SetValue(valor);
    q.ExecSQL();
}

// The dataset is closed before its parameter changes, so the rows then read belong to the new code
// and not to the report shown before.
void ReabreCodigo(DataSet &ds, int codigo)
{
    ds.Close();
    ds.ParamByName(u"codrelatorio"_s).SetValue(codigo);
    ds.Open();
}

// The rows of a report before its register opened, to put back on "Cancelar".
struct CopiaFilhosRelatorio
{
    // The report the rows belong to; RestauraFilhos compares it with the report being cancelled.
    int codigo = 0;
    // Separates a filled copy from a cleared one. Without it a cleared copy, whose codigo is 0,
    // would match the 0 that RelatorioCancelar passes when TabRelatorio is closed.
    bool valida = false;
    // Table name with its rows, each row a map from column name to value. A table that had no rows
    // is still listed, so that restoring empties it again.
    std::vector<std::pair<QString, std::vector<QVariantMap>>> tabelas;
};

// The single copy shared by the routines, so only one report can be open for change at a time.
// RelatorioAlterar fills it; RelatorioNovo, RelatorioGravar and RelatorioCancelar clear it.
CopiaFilhosRelatorio &CopiaFilhos()
{
    static CopiaFilhosRelatorio copia;
    return copia;
}

// Reads the three child tables straight from the database. The copy is built in a local variable
// and moved into the shared one only when complete, so a failed read never leaves half a copy to
// be restored.
void GuardaFilhos(int codigo)
{
    CopiaFilhosRelatorio copia;
    copia.codigo = codigo;
    for (const QString &tabela : {u"relatoriocampo"_s, u"relatoriofiltro"_s, u"relatorioordenacao"_s}) {
        Query q(&DMConexao->DBPostgres);
        // All columns are taken, the key included, so the restored rows keep their old keys and a
        // new column in the table needs no change here.
        q.SetSQL(u"select * from %1 where codrelatorio = :codrelatorio"_s.arg(tabela));
        q.ParamByName(u"codrelatorio"_s).SetValue(codigo);
        q.Open();
        std::vector<QVariantMap> linhas;
        for (q.First(); !q.Eof(); q.Next()) {
            QVariantMap linha;
            for (int i = 0; i < q.FieldCount(); ++i)
                linha.insert(q.FieldAt(i).FieldName(), q.FieldAt(i).Value());
            linhas.push_back(linha);
        }
        copia.tabelas.emplace_back(tabela, std::move(linhas));
    }
    copia.valida = true;
    CopiaFilhos() = std::move(copia);
}

// Replaces the child rows of the report with the kept ones, in one transaction: either all three
// tables go back or none changes. Does nothing when there is no copy or it belongs to another
// report.
void RestauraFilhos(int codigo)
{
    const CopiaFilhosRelatorio &copia = CopiaFilhos();
    if (!copia.valida || copia.codigo != codigo)
        return;
    Connection &c = DMConexao->DBPostgres;
    c.StartTransaction();
    try {
        for (const auto &[tabela, linhas] : copia.tabelas) {
            // Deleting first removes rows added since the copy and frees the keys of the old ones,
            // which are inserted again with the same values.
            ExecutaComando(u"delete from %1 where codrelatorio = :codrelatorio"_s.arg(tabela),
                           {{u"codrelatorio"_s, codigo}});
            for (const QVariantMap &linha : linhas) {
                QStringList colunas, valores;
                // Column names serve as parameter names too. A row with campo and codrelatorio
                // gives "insert into relatoriofiltro (campo, codrelatorio) values (:campo,
                // :codrelatorio)".
                for (auto it = linha.begin(); it != linha.end(); ++it) {
                    colunas << it.key();
                    valores << u':' + it.key();
                }
                Query q(&c);
                q.SetSQL(u"insert into %1 (%2) values (%3)"_s.arg(tabela, colunas.join(u", "_s), valores.join(u", "_s)));
                for (auto it = linha.begin(); it != linha.end(); ++it)
                    q.ParamByName(it.key()).SetValue(it.value());
                q.ExecSQL();
            }
        }
        c.Commit();
    } catch (...) {
        c.Rollback();
        throw;
    }
}

void VaiParaCodigo(DataSource *Lista, int codigo)
{
    if (DataSet *ds = DataSetDaLista(Lista)) {
        ds->Refresh();
        ds->Locate(CampoCodigo, codigo);
    }
}

// A numerorelatorio of 1 or more bars changing and deleting the report; 0 leaves both open.
bool Protegido(const DataSet &ds)
{
    return ds.FieldByName(u"numerorelatorio"_s).AsInteger() >= 1;
}

QString ClasseDoCampo(const TField &f)
{
    return f.ClassName();
}

} // namespace

// The inner block destroys the list screen before LiberaMemoria runs. The module name goes in
// twice: as the screen's own field and as the "modulo" parameter of its query.
void ChamaListaRelatorio(const QString &ModuloLista, TDBGridC *Grid)
{
    RotinaDefinicao(u"ChamaListaRelatorio"_s, [&] {
        {
            TFListaRelatorio tela(CriarDM());
            tela.Modulo = Modulo;
            tela.ModuloRelatorio = ModuloLista;
            tela.DGListaModulo = Grid;
            tela.Parametros[1] = {u"modulo"_s, ModuloLista};
            tela.exec();
        }
        LiberaMemoria();
    });
}

void PesquisaRelatorio(DataSource *ListaChamada, const QString &ModuloRelatorio, TDBGridC *Grid)
{
    RotinaDefinicao(u"PesquisaRelatorio"_s, [&] {
        int codigo = 0;
        {
            TFPesquisaRelatorio tela(CriarDM());
            tela.CampoCodigo = CampoCodigo;
            tela.Modulo = Modulo;
            tela.ListaChamada = ListaChamada;
            tela.ModuloRelatorio = ModuloRelatorio;
            tela.DGListaModulo = Grid;
            tela.Parametros[1] = {u"modulo"_s, ModuloRelatorio};
            tela.exec();
            // The code is copied out while the screen still exists. It stays 0 when nothing was
            // chosen, and the calling list then keeps its row.
            codigo = tela.codigo;
        }
        LiberaMemoria();
        if (codigo > 0)
            if (DataSet *ds = DataSetDaLista(ListaChamada))
                ds->Locate(CampoCodigo, codigo);
    });
}

// Opens the three child lists of the register for one report. The field lists that the child
// dialogs choose from are not opened here but by ChamaDialogo, each time a dialog is called.
void AbreListasRelatorio(int codrelatorio)
{
    TDMRelatorio &dm = CriarDM();
    for (DataSet *ds : {&dm.TabCampo, &dm.QListaFiltro, &dm.QListaOrdenacao})
        ReabreCodigo(*ds, codrelatorio);
}

void ExcluirCampos(int codrelatorio)
{
    ExecutaComando(u"delete from relatoriocampo where codrelatorio = :codrelatorio"_s, {{u"codrelatorio"_s, codrelatorio}});
}

void ExcluirFiltros(int codrelatorio)
{
    ExecutaComando(u"delete from relatoriofiltro where codrelatorio = :codrelatorio"_s, {{u"codrelatorio"_s, codrelatorio}});
}

void ExcluirOrdenacoes(int codrelatorio)
{
    ExecutaComando(u"delete from relatorioordenacao where codrelatorio = :codrelatorio"_s,
                   {{u"codrelatorio"_s, codrelatorio}});
}

namespace {
// A definition's fields, filters and orderings, in the caller's transaction.
void ExcluirFilhos(int codrelatorio)
{
    ExcluirCampos(codrelatorio);
    ExcluirFiltros(codrelatorio);
    ExcluirOrdenacoes(codrelatorio);
}
} // namespace

// Rebuilds the field rows from the grid, dropping those the report had. TabRelatorio must already
// stand on the report, because its orientation and font size limit the column widths. Throws when
// the grid or its dataset is missing.
void CarregaCamposRelatorio(int codrelatorio, TDBGridC *Grid)
{
    TDMRelatorio &dm = CriarDM();
    // An edit still open in TabCampo is abandoned, as the row it belongs to is about to be
    // deleted.
    if (dm.TabCampo.State() == TDataSetState::Edit || dm.TabCampo.State() == TDataSetState::Insert)
        dm.TabCampo.Cancel();
    ExcluirCampos(codrelatorio);
    // Opened again after the deletion, so the dataset starts without the old rows.
    ReabreCodigo(dm.TabCampo, codrelatorio);
    DataSet *lista = Grid ? DataSetDoGrid(*Grid) : nullptr;
    if (!lista)
        throw Exception(u"Não Existe Lista Para o Relatório."_s);
    const auto &colunas = Grid->Columns();
    const bool paisagem = dm.TabRelatorioPaisagem();
    const TFonteRelatorio fonte = FonteColuna(dm.TabRelatorioTamanhoFonte());
    // Index among the shown columns only, which is how the grid's columnWidth is asked. With
    // columns A shown, B hidden and C shown, C has i = 2 but modelo = 1.
    int modelo = 0;
    for (std::size_t i = 0; i < colunas.size(); ++i) {
        const TColumn &coluna = colunas[i];
        const TField *campo = lista->FindField(coluna.FieldName);
        // A column whose field the list lacks counts as not shown, even when marked visible, so it
        // does not advance modelo.
        const bool mostrada = coluna.Visible && campo;
        // A shown column takes its width on the screen. Any other takes its defined width, or 64
        // when that is 0 or less.
        const int largura = mostrada ? Grid->columnWidth(modelo) : (coluna.Width > 0 ? coluna.Width : 64);
        if (mostrada)
            ++modelo;
        dm.TabCampo.Append();
        dm.TabCampo.FieldByName(u"codrelatorio"_s).SetValue(codrelatorio);
        dm.TabCampo.FieldByName(u"campo"_s).SetAsString(coluna.FieldName);
        // The field's label is preferred; the column's own caption serves only when the field does
        // not exist.
        dm.TabCampo.FieldByName(u"caption"_s).SetAsString(campo ? campo->DisplayLabel() : coluna.Caption);
        // The position counts hidden columns too, so the report keeps the grid's full order if one
        // is made visible later.
        dm.TabCampo.FieldByName(u"posicao"_s).SetValue(int(i));
        dm.TabCampo.FieldByName(u"visivel"_s).SetValue(coluna.Visible);
        // A column wider than the page starts at the page's width, one too narrow for a
        // character of the report's font at the narrowest that shows one.
        dm.TabCampo.FieldByName(u"largura"_s).SetValue(LarguraNaPagina(largura, paisagem, fonte));
        dm.TabCampo.FieldByName(u"tipocampo"_s).SetAsString(campo ? ClasseDoCampo(*campo) : QString());
        // Only money fields of type Float or BCD start with the currency format. The rest get
        // "Nenhuma", which is not among the formats FormataMemo acts on.
        dm.TabCampo.FieldByName(u"formato"_s).SetAsString(
            campo && campo->Moeda() && (campo->DataType() == FieldType::Float || campo->DataType() == FieldType::BCD)
                ? u"R$ 2 Casas Decimais"_s
                : u"Nenhuma"_s);
        dm.TabCampo.Post();
    }
    dm.TabCampo.First();
}

// Appends the definition before its fields are loaded, because the child rows need its code and
// CarregaCamposRelatorio reads its orientation and font size. Nothing is applied here:
// RelatorioGravar applies the definition, and RelatorioCancelar removes the child rows already
// written.
void RelatorioNovo(DataSource *ListaChamada, const QString &ModuloRelatorio, TDBGridC *Grid)
{
    RotinaDefinicao(u"RelatorioNovo"_s, [&] {
        TDMRelatorio &dm = CriarDM();
        dm.TabRelatorio.Close();
        dm.TabRelatorio.ParamByName(u"codrelatorio"_s).SetValue(QVariant());
        dm.TabRelatorio.Open();
        dm.TabRelatorio.Append();
        dm.TabRelatorio.FieldByName(u"modulo"_s).SetAsString(ModuloRelatorio);
        // Read straight after Append, so the code must be filled in by then; the child rows are
        // stored under it before the definition itself is saved.
        const int codigo = dm.TabRelatorio.FieldByName(u"codrelatorio"_s).AsInteger();
        // A new report has no earlier rows, and a copy left from another report must not stay
        // behind.
        CopiaFilhos() = {};
        AbreListasRelatorio(codigo);
        CarregaCamposRelatorio(codigo, Grid);
        ChamaCadastroRelatorio(ListaChamada, Grid);
    });
}

void ImprimirRelatorioEscolhido(DataSource *ListaChamada, TDBGridC *DGListaModulo)
{
    int codigo = 0;
    RotinaDefinicao(u"ImprimirRelatorio"_s, [&] {
        if (const DataSet *lista = DefinicaoEscolhida(ListaChamada, u"Não Existe Relatório Para Ser Impresso!"_s))
            codigo = lista->FieldByName(CampoCodigo).AsInteger();
    });
    // Printing runs outside the wrapper because ImprimirRelatorio reports its own failures. A code
    // of 0 stops here: the clerk has already been told, and ImprimirRelatorio would show its
    // message again.
    if (codigo > 0)
        ImprimirRelatorio(codigo, DGListaModulo);
}

void RelatorioAlterar(DataSource *ListaChamada, TDBGridC *Grid)
{
    RotinaDefinicao(u"RelatorioAlterar"_s, [&] {
        DataSet *lista = DefinicaoEscolhida(ListaChamada, u"Não Existe Informação A Ser Alterada!"_s);
        if (!lista)
            return;
        TDMRelatorio &dm = CriarDM();
        const int codigo = lista->FieldByName(CampoCodigo).AsInteger();
        ReabreCodigo(dm.TabRelatorio, codigo);
        AbreListasRelatorio(codigo);
        // The check uses the row just read from the database, not the list's. A report that no
        // longer exists ends quietly; a protected one shows the message.
        if (dm.TabRelatorio.IsEmpty() || Protegido(dm.TabRelatorio)) {
            if (!dm.TabRelatorio.IsEmpty())
                ExibeAlerta(MsgProtegido, TTipoAlerta::TAPressioneESC);
            return;
        }
        // The copy must be taken before the register opens, since its dialogs and buttons write
        // child rows at once. If the copy fails, the exception keeps the register from opening, so
        // no change starts that could not be undone.
        GuardaFilhos(codigo);
        dm.TabRelatorio.Edit();
        ChamaCadastroRelatorio(ListaChamada, Grid);
    });
}

// Chooses the report, refuses a protected one and asks for confirmation before any transaction
// starts. The list's position is settled after the commit, separately from the deletion.
void RelatorioExcluir(DataSource *ListaChamada)
{
    DataSet *lista = nullptr;
    // Only the choice runs in this wrapper. A failure there leaves lista null, and the routine
    // ends on the next check.
    RotinaDefinicao(u"RelatorioExcluir"_s,
                    [&] { lista = DefinicaoEscolhida(ListaChamada, u"Não Existe Informação A Ser Excluída!"_s); });
    if (!lista)
        return;
    if (Protegido(*lista)) {
        ExibeAlerta(MsgProtegido, TTipoAlerta::TAPressioneESC);
        return;
    }
    if (!ExibeAlerta(u"Deseja Excluir O Registro Selecionado?"_s, TTipoAlerta::TASimNao))
        return;
    Connection &c = DMConexao->DBPostgres;
    const int codigo = lista->FieldByName(CampoCodigo).AsInteger();
    const bool excluiu = ModuloCadastro::ExecutaExclusao(
        &c, Modulo, Tabela, u"RelatorioExcluir"_s, u"Não Foi Possível Excluir o Registro Selecionado!"_s, [&] {
            TDMRelatorio &dm = CriarDM();
            c.StartTransaction();
            try {
                ReabreCodigo(dm.TabRelatorio, codigo);
                // The audit row is written while TabRelatorio still holds the record, before
                // Delete takes it away. Being in the same transaction, it disappears too if a
                // later step fails.
                GravaHistoricoRegistro(dm.TabRelatorio, Modulo, Tabela, codigo, 0, TTipoAlteracao::Exclusao);
                dm.TabRelatorio.Delete();
                dm.TabRelatorio.ApplyUpdates();
                ExcluirFilhos(codigo);
                c.Commit();
            } catch (...) {
                c.Rollback();
                // The rollback undoes the database only; the deletion still pending in
                // TabRelatorio must be dropped as well, or a later ApplyUpdates could send it.
                dm.TabRelatorio.CancelUpdates();
                throw;
            }
        });
    // The row is gone: a list that cannot follow is reported as such, not as a failed deletion.
    if (excluiu)
        ChamaRotinaModulo(Modulo, Tabela, u"RelatorioExcluir"_s,
                          [&] { ModuloCadastro::PosicionaAposExclusao(*lista, CampoCodigo); }, false);
}

void ChamaCadastroRelatorio(DataSource *ListaChamada, TDBGridC *Grid)
{
    RotinaDefinicao(u"ChamaCadastroRelatorio"_s, [&] {
        {
            TFCadastroRelatorio tela(CriarDM());
            tela.ListaChamada = ListaChamada;
            tela.DGListaModulo = Grid;
            tela.exec();
        }
        LiberaMemoria();
    });
}

// Saves the definition with its audit row in one transaction. The child rows are not part of it,
// as they were written earlier. On failure the answer is false and the kept copy remains, so the
// clerk can still cancel.
bool RelatorioGravar(DataSource *ListaChamada)
{
    bool gravou = false;
    RotinaDefinicao(u"RelatorioGravar"_s, [&] {
        TDMRelatorio &dm = CriarDM();
        // State and code are read before the updates are applied, because the audit row depends on
        // whether this is a new report.
        const bool inserindo = dm.TabRelatorio.State() == TDataSetState::Insert;
        const int codigo = dm.TabRelatorio.FieldByName(CampoCodigo).AsInteger();
        Connection &c = DMConexao->DBPostgres;
        c.StartTransaction();
        try {
            GravaHistoricoRegistro(dm.TabRelatorio, Modulo, Tabela, codigo, 0,
                                   inserindo ? TTipoAlteracao::Insercao : TTipoAlteracao::Alteracao);
            dm.TabRelatorio.ApplyUpdates();
            c.Commit();
        } catch (...) {
            c.Rollback();
            throw;
        }
        dm.TabCampo.CheckBrowseMode();
        // Once saved, the old child rows must not be put back by a later cancel.
        CopiaFilhos() = {};
        // Set before the list is refreshed: if that fails, the error is reported but the report
        // still counts as saved.
        gravou = true;
        VaiParaCodigo(ListaChamada, codigo);
        ExibeAlerta(u"Operação realizada com sucesso!"_s, TTipoAlerta::TAPressioneESC);
    });
    return gravou;
}

// Undoes an open register in one of two ways. For a new report the child rows already stored are
// deleted; for an existing one they are replaced by the kept copy. In both cases the copy is
// cleared at the end.
void RelatorioCancelar()
{
    RotinaDefinicao(u"RelatorioCancelar"_s, [] {
        TDMRelatorio &dm = CriarDM();
        // Taken before Cancel, which drops the inserted row and its code with it.
        const int codigo = dm.TabRelatorio.Active() ? dm.TabRelatorio.FieldByName(CampoCodigo).AsInteger() : 0;
        if (dm.TabCampo.State() == TDataSetState::Edit || dm.TabCampo.State() == TDataSetState::Insert)
            dm.TabCampo.Cancel();
        // Insert state is what marks a report as new, so it has to be tested before TabRelatorio
        // is cancelled.
        if (dm.TabRelatorio.State() == TDataSetState::Insert) {
            Connection &c = DMConexao->DBPostgres;
            c.StartTransaction();
            try {
                ExcluirFilhos(codigo);
                c.Commit();
            } catch (...) {
                c.Rollback();
                throw;
            }
            dm.TabRelatorio.Cancel();
            AtualizaSequencia(Tabela, CampoCodigo, codigo);
        } else {
            dm.TabRelatorio.Cancel();
            dm.TabRelatorio.CancelUpdates();
            RestauraFilhos(codigo);
        }
        CopiaFilhos() = {};
        ExibeAlerta(u"Operação Cancelada Com Sucesso!"_s, TTipoAlerta::TAPressioneESC);
    });
}

namespace {
// Positions 0, 1, 2... in the grid's order, so that a move swaps with the row beside it even
// where deleted rows left gaps. Returns the current row's position.
int NumeraPosicoesCampos(DataSet &ds)
{
    // Ties are settled by the key, so positions 0, 3, 3 become 0, 1, 2. The "is distinct from"
    // test skips rows already right and still catches a null position, which a plain "<>" would
    // miss.
    ExecutaComando(u"update relatoriocampo r set posicao = n.nova from (select codrelatoriocampo, "
                   "row_number() over (order by posicao, codrelatoriocampo) - 1 as nova from relatoriocampo "
                   "where codrelatorio = :codrelatorio) n "
                   "where r.codrelatoriocampo = n.codrelatoriocampo and r.posicao is distinct from n.nova"_s,
                   {{u"codrelatorio"_s, ds.FieldByName(u"codrelatorio"_s).Value()}});
    // RecNo counts from 1 and positions from 0. The row number is used because the open dataset
    // still shows the positions from before the update; it holds only while the grid is sorted by
    // posicao and then by key.
    return ds.RecNo() - 1;
}
} // namespace

// Swaps the chosen field with the one above. For the third row the position is 2: the field at 1
// moves to 2, then the chosen one moves to 1. The first row stays where it is.
void SobeCampo(DataSource *Lista)
{
    if (DataSet *atual = DataSetDaLista(Lista); atual && atual->Active())
        atual->CheckBrowseMode();
    DataSet *ds = CampoEscolhido(Lista);
    if (!ds || ds->RecNo() <= 1)
        return;
    const int codigo = ds->FieldByName(u"codrelatoriocampo"_s).AsInteger();
    const int posicao = NumeraPosicoesCampos(*ds);
    ExecutaComando(u"update relatoriocampo set posicao = posicao + 1 where codrelatorio = :codrelatorio "
                   "and posicao = :posicao - 1"_s,
                   {{u"codrelatorio"_s, ds->FieldByName(u"codrelatorio"_s).Value()}, {u"posicao"_s, posicao}});
    // Addressed by key, because at this moment two rows share the same position and a test on
    // posicao would move both.
    ExecutaComando(u"update relatoriocampo set posicao = posicao - 1 where codrelatoriocampo = :codrelatoriocampo"_s,
                   {{u"codrelatoriocampo"_s, codigo}});
    ds->Refresh();
    ds->Locate(u"codrelatoriocampo"_s, codigo);
}

// The mirror of SobeCampo: the field below moves up one place, then the chosen one moves down by
// its key. The last row stays where it is.
void DesceCampo(DataSource *Lista)
{
    RotinaDefinicao(u"DesceCampo"_s, [&] {
        if (DataSet *atual = DataSetDaLista(Lista); atual && atual->Active())
            atual->CheckBrowseMode();
        DataSet *ds = CampoEscolhido(Lista);
        if (!ds || ds->RecNo() >= ds->RecordCount())
            return;
        const int codigo = ds->FieldByName(u"codrelatoriocampo"_s).AsInteger();
        const int posicao = NumeraPosicoesCampos(*ds);
        ExecutaComando(u"update relatoriocampo set posicao = posicao - 1 where codrelatorio = :codrelatorio "
                       "and posicao = :posicao + 1"_s,
                       {{u"codrelatorio"_s, ds->FieldByName(u"codrelatorio"_s).Value()}, {u"posicao"_s, posicao}});
        ExecutaComando(u"update relatoriocampo set posicao = posicao + 1 where codrelatoriocampo = :codrelatoriocampo"_s,
                       {{u"codrelatoriocampo"_s, codigo}});
        ds->Refresh();
        ds->Locate(u"codrelatoriocampo"_s, codigo);
    });
}

namespace {
// Sets the mark on all field rows of the report in one statement. The code comes from the
// dataset's parameter and not from a field, so it is known even when the list has no rows.
void MarcaTodosRelatorio(DataSource *Lista, bool visivel)
{
    DataSet *ds = DataSetDaLista(Lista);
    if (!ds || !ds->Active())
        return;
    ds->CheckBrowseMode();
    ExecutaComando(u"update relatoriocampo set visivel = :visivel where codrelatorio = :codrelatorio"_s,
                   {{u"visivel"_s, visivel}, {u"codrelatorio"_s, ds->ParamByName(u"codrelatorio"_s).Value()}});
    ds->Refresh();
}
} // namespace

void MarcarTodos(DataSource *Lista)
{
    MarcaTodosRelatorio(Lista, true);
}

void DesmarcarTodos(DataSource *Lista)
{
    RotinaDefinicao(u"DesmarcarTodos"_s, [&] { MarcaTodosRelatorio(Lista, false); });
}

void ExcluirNaoMarcados(DataSource *Lista)
{
    RotinaDefinicao(u"ExcluirNaoMarcados"_s, [&] {
        DataSet *ds = DataSetDaLista(Lista);
        if (!ds || !ds->Active())
            return;
        ds->CheckBrowseMode();
        // Rows whose visivel is null are kept, since in SQL null = false is not true.
        ExecutaComando(u"delete from relatoriocampo where codrelatorio = :codrelatorio and visivel = false"_s,
                       {{u"codrelatorio"_s, ds->ParamByName(u"codrelatorio"_s).Value()}});
        ds->Refresh();
    });
}

} // namespace ModuloRelatorio

// The lambdas capture nothing, so they remain valid after this call, and registering them does not
// create the data module; that waits for the first routine that calls CriarDM.
void RegistraRotinasRelatorio()
{
    RegistraEntradasRelatorio(
        [](const QString &modulo, TDBGridC *grid) { ModuloRelatorio::ChamaListaRelatorio(modulo, grid); },
        [](TDBGridC *grid, const QString &modulo, const QString &texto, const QString &filtro) {
            ModuloRelatorio::ImprimirGrid(grid, modulo, texto, filtro);
        });
}
