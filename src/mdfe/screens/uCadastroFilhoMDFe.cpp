/*
 * Runs the list and edit screens of a manifest's child tables from one shared module, with a
 * descriptor supplying table, key, parent column and optional hooks. The list's buttons call Novo,
 * Alterar and Excluir; the first two open one row in Tab and show the edit screen, whose confirm
 * button comes back through Gravar. Saving and single deletion find the manifest behind the parent
 * and write under its routine. Screens use the data module's sources, so the data module has to be
 * created before them and destroyed after them.
 */
#include "uCadastroFilhoMDFe.h"

#include "DBGridC.h"
#include "UFuncoesFormulariosPadrao.h"
#include "cFuncoesModuloMDFe.h"
#include "cFuncoesModuloPadrao.h"
#include "uCadastro.h"

#include "Exception.h"
#include "db/Connection.h"
#include "uDMConexao.h"
#include "uLiberaMemoria.h"
#include "uModulos.h"
#include "util/Respondedor.h"
#include "util/uLogErro.h"

using namespace Qt::StringLiterals;

namespace {
const QString kMsgFalhaExcluirFilho = u"Não Foi Possível Excluir O Registro Selecionado!"_s;

// Gives null for a missing list, a source without dataset and a closed dataset alike, so callers
// test once.
DataSet *ListaFilhoAberta(DataSource *lista)
{
    DataSet *ds = lista ? lista->GetDataSet() : nullptr;
    return ds && ds->Active() ? ds : nullptr;
}

// Walks the rows from the first until `Linha` answers true (then true); the cursor is put back
// and the controls enabled again, also when it throws.
bool PercorreLinhasFilho(DataSet &Lista, const std::function<bool()> &Linha)
{
    // RecNo is taken here, before First moves the cursor. Being a destructor, the restoring runs
    // on an early return and on an exception too.
    struct Restaura
    {
        DataSet &lista;
        int posicao;
        ~Restaura()
        {
            // An exception leaving a destructor during unwinding would end the program, so a
            // failed reposition is swallowed and the controls are still enabled.
            try {
                // An empty list has no row to return to.
                if (posicao > 0)
                    lista.SetRecNo(posicao);
            } catch (...) {
                // the list keeps the cursor where it is
            }
            lista.EnableControls();
        }
    } restaura{Lista, Lista.RecNo()};
    Lista.DisableControls();
    for (Lista.First(); !Lista.Eof(); Lista.Next())
        if (Linha())
            return true;
    return false;
}
} // namespace

void ColunasSoLeitura(DataSet &Lista, std::span<const std::pair<QString, QString>> Colunas)
{
    for (const auto &[campo, titulo] : Colunas) {
        TFieldOptions &o = Lista.FieldOptions(campo);
        o.displayLabel = titulo;
        o.readOnly = true;
    }
}

// Calls Marcado once per ticked row, with the cursor on that row, so the callback can read the
// other fields from Lista. A closed list is passed over.
void PercorreMarcados(DataSet &Lista, const QString &Campo, const std::function<void()> &Marcado)
{
    if (!Lista.Active())
        return;
    Lista.CheckBrowseMode();
    PercorreLinhasFilho(Lista, [&] {
        const TField &marcador = Lista.FieldByName(Campo);
        // A null marker counts as not ticked. Returning false below keeps the walk going to the
        // last row.
        if (!marcador.IsNull() && marcador.AsBoolean())
            Marcado();
        return false;
    });
}

TDMFilho::TDMFilho(Connection *conexao) : Tab(conexao), QLista(conexao), QDeletaTodos(conexao)
{
    DSLista.SetDataSet(&QLista);
}

TDMFilho::~TDMFilho()
{
    DSLista.SetDataSet(nullptr);
}

TModuloFilho::TModuloFilho(TDescritorFilho descritor) : m_d(std::move(descritor))
{ }

TModuloFilho::~TModuloFilho()
{
    // The screens borrow the data module's sources: they go first.
    m_cadastro.reset();
    m_lista.reset();
    m_dm.reset();
}

// Creates the data module on first use and throws without a main connection, so methods that need
// the connection call this first.
TDMFilho &TModuloFilho::DM()
{
    if (!DMConexao)
        throw Exception(u"A conexão com o banco de dados não foi criada."_s);
    // Made again for a new main connection, unless its screens are still shown.
    if (m_dm && m_dm->Tab.GetConnection() != &DMConexao->DBPostgres && !m_lista && !m_cadastro)
        m_dm.reset();
    if (!m_dm) {
        auto dm = m_d.CriaDM ? m_d.CriaDM(&DMConexao->DBPostgres) : std::make_unique<TDMFilho>(&DMConexao->DBPostgres);
        // The parent column also names the parameter: table mdfe_infPrazo with parent
        // codmdfe_infpag gives "delete from mdfe_infPrazo where codmdfe_infpag = :codmdfe_infpag".
        // The module is stored in m_dm only afterwards, so a failure on the way leaves nothing
        // half made.
        dm->QDeletaTodos.SetSQL(u"delete from %1 where %2 = :%2"_s.arg(m_d.Tabela, m_d.CampoPai));
        m_dm = std::move(dm);
    }
    return *m_dm;
}

void TModuloFilho::CriarDM()
{
    ChamaRotinaModulo(
        m_d.Modulo, m_d.Tabela, u"CriarDM"_s, [this] { DM(); }, false);
}

void TModuloFilho::LiberaDM()
{
    m_cadastro.reset();
    m_lista.reset();
    m_dm.reset();
}

// The former list is destroyed before the next is built. Source, parent code and parent column are
// set before MostraEm, so the screen has them when it is shown.
void TModuloFilho::ChamaLista(QWidget &Pai, int CodigoPai, DataSource *DSPai)
{
    ChamaRotinaModulo(
        m_d.Modulo, m_d.Tabela, u"ChamaLista"_s,
        [&] {
            TDMFilho &dm = DM();
            m_lista.reset();
            m_lista = m_d.CriaLista ? m_d.CriaLista(*this) : std::make_unique<TFListaFilho>(*this);
            m_lista->DGLista()->SetDataSource(&dm.DSLista);
            m_lista->CodigoPai = CodigoPai;
            m_lista->CampoPai = m_d.CampoPai;
            m_lista->DSPai = DSPai;
            m_lista->MostraEm(Pai);
        },
        false);
}

void TModuloFilho::LiberaLista()
{
    ChamaRotinaModulo(
        m_d.Modulo, m_d.Tabela, u"LiberaLista"_s,
        [this] {
            // Moved out first, so m_lista is already empty while the screen is being destroyed.
            std::unique_ptr<TFListaFilho> lista = std::move(m_lista);
            lista.reset();
        },
        false);
}

TEscolhaNaLista TModuloFilho::Escolha(const QString &MsgVazia) const
{
    return {m_d.CampoCodigo, MsgVazia, u"Selecione um registro na lista."_s, {}};
}

// Opens Tab on a single row of the given parent. The SQL of Tab must therefore have two
// parameters, named like the key column and the parent column. Novo passes key 0 to open it before
// appending.
void TModuloFilho::AbreTab(QVariant Chave, int CodigoPai)
{
    DataSet &tab = DM().Tab;
    tab.Close();
    Param &chave = tab.ParamByName(m_d.CampoCodigo);
    chave.SetDataType(FieldType::Integer);
    chave.SetValue(Chave);
    Param &pai = tab.ParamByName(m_d.CampoPai);
    pai.SetDataType(FieldType::Integer);
    pai.SetValue(CodigoPai);
    tab.Open();
}

TFCadastroFilho &TModuloFilho::CriaCadastro()
{
    // Within one showing the same screen is handed out again; ChamaCadastro destroys it
    // afterwards.
    if (!m_cadastro) {
        if (!m_d.CriaCadastro)
            throw Exception(u"O módulo %1 não tem tela de cadastro."_s.arg(m_d.Modulo));
        m_cadastro = m_d.CriaCadastro(*this);
    }
    return *m_cadastro;
}

// Finds the manifest a parent code belongs to. Without TabelaPai the parent is the manifest
// itself; a deeper child, such as an instalment under a payment group, looks up codmdfe in the
// parent's table. Answers 0 when the parent row is not stored. Uses the main connection directly,
// so it must exist by then.
int TModuloFilho::ManifestoDoPai(int CodigoPai)
{
    if (m_d.TabelaPai.isEmpty())
        return CodigoPai;
    Query q(&DMConexao->DBPostgres);
    q.SetSQL(u"select codmdfe from %1 where %2 = :pai"_s.arg(m_d.TabelaPai, m_d.CampoPai));
    q.ParamByName(u"pai"_s).SetAsInteger(CodigoPai);
    q.Open();
    const int manifesto = q.IsEmpty() ? 0 : q.FieldAt(0).AsInteger();
    q.Close();
    return manifesto;
}

// Runs the write of a row under the manifest's routine; directly when the parent is not stored
// (nothing of a manifest to write over).
bool TModuloFilho::GravaNoManifesto(int CodigoPai, const QString &Acao, const std::function<void()> &Age)
{
    // Here the result is the manifest routine's own; the direct way below answers true unless Age
    // throws.
    if (const int manifesto = ManifestoDoPai(CodigoPai); manifesto > 0)
        return cFuncoesModuloMDFe::GravaNoManifesto(manifesto, Acao, Age);
    Age();
    return true;
}

void TModuloFilho::Novo(DataSource *ListaChamada, int CodigoPai)
{
    ChamaRotinaModulo(m_d.Modulo, m_d.Tabela, u"Novo"_s, [&] {
        DM();
        if (const int manifesto = ManifestoDoPai(CodigoPai); manifesto > 0)
            cFuncoesModuloMDFe::ManifestoMostrado(manifesto);
        // A Limite of 0 means no limit. With a Limite of 1, a list already holding one row gets
        // the message and no screen opens. The count comes from the list on screen, so without an
        // open list nothing is checked.
        if (m_d.Limite > 0) {
            DataSet *lista = ListaFilhoAberta(ListaChamada);
            if (lista && lista->RecordCount() >= m_d.Limite) {
                ExibeAlerta(m_d.MsgLimite, TTipoAlerta::TAPressioneESC);
                return;
            }
        }
        AbreTab(0, CodigoPai);
        DataSet &tab = DM().Tab;
        tab.Append();
        // Gravar later reads the parent from this field to find the manifest.
        tab.FieldByName(m_d.CampoPai).SetAsInteger(CodigoPai);
        ChamaCadastro(ListaChamada, CodigoPai);
    });
}

void TModuloFilho::Alterar(DataSource *ListaChamada, int CodigoPai)
{
    ChamaRotinaModulo(m_d.Modulo, m_d.Tabela, u"Alterar"_s, [&] {
        DM();
        DataSet *lista = RegistroEscolhido(ListaChamada, Escolha(u"Não Existe Informação A Ser Alterada!"_s));
        if (!lista)
            return;
        if (const int manifesto = ManifestoDoPai(CodigoPai); manifesto > 0)
            cFuncoesModuloMDFe::ManifestoMostrado(manifesto);
        // The row is read again from the database rather than copied from the list, which may be
        // out of date; an empty result means that it was deleted meanwhile.
        AbreTab(lista->FieldByName(m_d.CampoCodigo).Value(), CodigoPai);
        DataSet &tab = DM().Tab;
        if (tab.IsEmpty())
            throw Exception(u"O registro selecionado não existe mais."_s);
        tab.Edit();
        ChamaCadastro(ListaChamada, CodigoPai);
    });
}

void TModuloFilho::ChamaCadastro(DataSource *ListaChamada, int CodigoPai)
{
    // The screen lives for one showing: freed also when showing it fails, so no flag set for
    // it survives to the next one.
    struct Libera
    {
        std::unique_ptr<TFCadastroFilho> &tela;
        ~Libera()
        {
            tela.reset();
            LiberaMemoria();
        }
    } libera{m_cadastro};
    ChamaRotinaModulo(
        m_d.Modulo, m_d.Tabela, u"ChamaCadastro"_s,
        [&] {
            DM();
            TFCadastroFilho &tela = CriaCadastro();
            // Set before exec, which returns only once the screen is closed: saving from inside
            // the screen reads these values.
            tela.ListaChamada = ListaChamada;
            tela.CodigoPai = CodigoPai;
            tela.CampoPai = m_d.CampoPai;
            tela.exec();
        },
        false);
}

// Returns true only when GravaCadastro reported the row as stored; a failed check or an exception
// leaves it false. The checks run before the manifest's routine is entered, so a clerk correcting
// a field holds nothing up.
bool TModuloFilho::Gravar(TFCadastroFilho &Tela, bool FecharCadastro, const std::function<void()> &Antes)
{
    bool gravou = false;
    ChamaRotinaModulo(
        m_d.Modulo, m_d.Tabela, u"Gravar"_s,
        [&] {
            if (!m_dm)
                return;
            if (!VerificaCamposObrigatorios(Tela))
                return;
            if (m_d.VerificaCadastro && !m_d.VerificaCadastro(Tela))
                return;
            if (!VerificaRegistroExistente(m_d.Tabela, m_d.CampoCodigo, m_d.CampoPai, Tela))
                return;
            DataSet &tab = m_dm->Tab;
            // The row's own parent wins; the screen's CodigoPai serves when the column is absent
            // from Tab or still null.
            const TField *pai = tab.FindField(m_d.CampoPai);
            GravaNoManifesto(pai && !pai->IsNull() ? pai->AsInteger() : Tela.CodigoPai, u"gravar"_s, [&] {
                // Antes runs inside the manifest's routine just before the write, so what it
                // prepares belongs to the same turn.
                if (Antes)
                    Antes();
                gravou = TCadastro::GravaCadastro(Tela.ListaChamada, m_d.Modulo, m_d.Tabela, tab, m_d.CampoCodigo,
                                                  &Tela, FecharCadastro);
            });
        },
        false);
    return gravou;
}

void TModuloFilho::Cancelar(TFCadastroFilho &Tela)
{
    ChamaRotinaModulo(
        m_d.Modulo, m_d.Tabela, u"Cancelar"_s,
        [&] {
            // Without a data module there is no edit to undo, but the screen still has to close.
            if (m_dm)
                TCadastro::CancelarCadastro(m_d.Modulo, m_d.Tabela, m_dm->Tab, m_d.CampoCodigo);
            Tela.Fecha();
        },
        false);
}

void TModuloFilho::Excluir(DataSource *ListaChamada, int CodigoPai)
{
    // Declared outside the try because the repositioning at the end needs them after the handler.
    bool excluiu = false;
    DataSet *lista = nullptr;
    qint64 chave = 0;
    try {
        DM();
        lista = RegistroEscolhido(ListaChamada, Escolha(u"Não Existe Informação A Ser Excluída!"_s));
        if (!lista)
            return;
        // The question is about the manifest as the register shows it.
        const int manifesto = ManifestoDoPai(CodigoPai);
        if (manifesto > 0)
            cFuncoesModuloMDFe::ManifestoMostrado(manifesto);
        if (!ExibeAlerta(u"Deseja Excluir O Registro Selecionado?"_s, TTipoAlerta::TASimNao))
            return;
        // The key is copied before the manifest's routine starts, so what follows does not depend
        // on where the list's cursor stands.
        const QVariant codigo = lista->FieldByName(m_d.CampoCodigo).Value();
        GravaNoManifesto(CodigoPai, u"excluir"_s, [&] {
            excluiu = ModuloCadastro::ExecutaExclusao(
                &DMConexao->DBPostgres, m_d.Modulo, m_d.Tabela, u"Excluir"_s, kMsgFalhaExcluirFilho, [&] {
                    // Read again at the moment of deletion: another station may have removed the
                    // row while the question was open.
                    AbreTab(codigo, CodigoPai);
                    DataSet &tab = m_dm->Tab;
                    if (tab.IsEmpty())
                        throw Exception(u"O registro selecionado não existe mais."_s);
                    chave = tab.FieldByName(m_d.CampoCodigo).AsLargeInt();
                    Connection *conexao = tab.GetConnection();
                    conexao->StartTransaction();
                    try {
                        // Dependants go first and in the same transaction, so if deleting the row
                        // fails they come back with the rollback.
                        if (m_d.ApagaDependentes)
                            m_d.ApagaDependentes(chave);
                        // The history is taken from the row's fields, so it has to be written
                        // while Tab still stands on it.
                        if (m_d.AuditaExclusao)
                            GravaHistoricoRegistro(tab, m_d.Modulo, m_d.Tabela, int(chave), 0,
                                                   TTipoAlteracao::Exclusao);
                        tab.Delete();
                        tab.ApplyUpdates();
                        conexao->Commit();
                    } catch (...) {
                        // The rollback undoes the database side and CancelUpdates drops the
                        // deletion pending in Tab. Rethrowing lets ExecutaExclusao see the
                        // failure, so excluiu does not become true.
                        ModuloCadastro::DesfazTransacao(conexao);
                        tab.CancelUpdates();
                        throw;
                    }
                });
            // What follows the deletion (the totals) is written under the same lock; the row is
            // gone: its failure is reported as such, not as a failed deletion.
            if (excluiu)
                ChamaRotinaModulo(
                    m_d.Modulo, m_d.Tabela, u"Excluir"_s,
                    [&] {
                        if (m_d.DependentesApagados)
                            m_d.DependentesApagados(chave);
                        AposExcluirTodos(CodigoPai);
                    },
                    false);
        });
    } catch (...) {
        // Catches what fails outside the inner routines, such as making the data module or finding
        // the manifest.
        GravaLogErro(m_d.Modulo, m_d.Tabela, u"Excluir"_s, MensagemExcecao(std::current_exception()), false, false);
        ExibeAlerta(kMsgFalhaExcluirFilho, TTipoAlerta::TAPressioneESC);
    }
    // Done after the manifest's routine has ended, and only when a row really went; lista is not
    // null then, as a missing choice returned earlier.
    if (excluiu)
        ChamaRotinaModulo(
            m_d.Modulo, m_d.Tabela, u"Excluir"_s,
            [&] { ModuloCadastro::PosicionaAposExclusao(*lista, m_d.CampoCodigo); }, false);
    LiberaMemoria();
}

// Reports nothing itself: an exception goes to the caller, which decides on the message and on any
// transaction around it.
void TModuloFilho::ApagaTodos(int CodigoPai)
{
    TDMFilho &dm = DM();
    dm.QDeletaTodos.ParamByName(m_d.CampoPai).SetAsInteger(CodigoPai);
    dm.QDeletaTodos.ExecSQL();
}

void TModuloFilho::AposExcluirTodos(int CodigoPai)
{
    if (m_d.AposExcluir)
        m_d.AposExcluir(CodigoPai);
}

// Removes every row of the parent without asking the clerk. The hook runs after the delete, so
// totals it works out no longer include those rows.
bool TModuloFilho::ExcluirTodos(int CodigoPai)
{
    return ModuloCadastro::ExecutaExclusao(DMConexao ? &DMConexao->DBPostgres : nullptr, m_d.Modulo, m_d.Tabela,
                                           u"Excluir"_s, kMsgFalhaExcluirFilho, [&] {
                                               ApagaTodos(CodigoPai);
                                               AposExcluirTodos(CodigoPai);
                                           });
}

// Asking for DM() here creates the data module if needed, so the screen has its Tab from the
// start.
TFCadastroFilho::TFCadastroFilho(TModuloFilho &Modulo, const QString &Titulo, QWidget *parent)
    : TFCadastroBasicoPadrao(parent), m_modulo(Modulo)
{
    setWindowTitle(Titulo);
    DSTabela()->SetDataSet(&Modulo.DM().Tab);
}

// Tab belongs to the module and outlives the screen, so the link is cut before the source goes.
TFCadastroFilho::~TFCadastroFilho()
{
    DSTabela()->SetDataSet(nullptr);
}

void TFCadastroFilho::BtnConfirmarClick()
{
    TFCadastroBasicoPadrao::BtnConfirmarClick();
    m_modulo.Gravar(*this, true);
}

void TFCadastroFilho::BtnCancelarClick()
{
    TFCadastroBasicoPadrao::BtnCancelarClick();
    m_modulo.Cancelar(*this);
}

// For tables whose rows are only added or removed, the edit button is both hidden and disabled.
TFListaFilho::TFListaFilho(TModuloFilho &Modulo, QWidget *parent) : TFListaBasicoPadrao(parent), m_modulo(Modulo)
{
    if (Modulo.Descritor().SemAlteracao) {
        BtnAlterar()->setVisible(false);
        BtnAlterar()->setEnabled(false);
    }
}

TFListaFilho::~TFListaFilho()
{
    DGLista()->SetDataSource(nullptr);
}

void TFListaFilho::BtnNovoClick()
{
    TFListaBasicoPadrao::BtnNovoClick();
    m_modulo.Novo(DGLista()->GetDataSource(), CodigoPai);
}

void TFListaFilho::BtnAlterarClick()
{
    // Checked again here, so a call that does not come from the button cannot open the edit screen
    // either.
    if (m_modulo.Descritor().SemAlteracao)
        return;
    TFListaBasicoPadrao::BtnAlterarClick();
    m_modulo.Alterar(DGLista()->GetDataSource(), CodigoPai);
}

void TFListaFilho::BtnApagarClick()
{
    TFListaBasicoPadrao::BtnApagarClick();
    m_modulo.Excluir(DGLista()->GetDataSource(), CodigoPai);
}

// Tells whether a value already stands in the calling list. Blank values never match, so several
// rows may leave the field empty. The comparison is made on text: the number 5 matches a field
// that reads "5", but not one that reads "05".
bool ValorNaListaChamada(DataSource *ListaChamada, const QString &Campo, const QVariant &Valor)
{
    if (!Valor.isValid() || Valor.isNull() || Valor.toString().isEmpty())
        return false;
    const QString procurado = Valor.toString();
    return ValorNaListaChamada(ListaChamada, Campo, [&](const QString &texto) { return texto == procurado; });
}

// Stops at the first row that Igual accepts and puts the cursor back, so the clerk's chosen row
// stays. Without an open list the answer is false, which means not found there, not absent from
// the database.
bool ValorNaListaChamada(DataSource *ListaChamada, const QString &Campo,
                         const std::function<bool(const QString &)> &Igual)
{
    DataSet *lista = ListaFilhoAberta(ListaChamada);
    if (!lista)
        return false;
    return PercorreLinhasFilho(*lista, [&] { return Igual(lista->FieldByName(Campo).AsString()); });
}
