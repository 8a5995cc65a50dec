/*
 * Runs a register from its TDescritorCadastro. TModuloRegistro owns the data module, opens the
 * screens and passes the work on records to the ModuloCadastro routines through m_base. Its
 * methods get their data through DM(), which makes the data module on demand and replaces it when
 * the connection has changed. The list and search screens send their buttons back to the same
 * module with their own data source. Screens point into the data module, so it must not be
 * released while one of them is open.
 */
#include "cFuncoesModuloCadastro.h"

#include "DBGridC.h"
#include "DBLookupComboBoxC.h"
#include "UFuncoesFormulariosPadrao.h"
#include "uCadastroPadrao.h"

#include "Exception.h"
#include "db/Connection.h"
#include "uDMConexao.h"
#include "uLiberaMemoria.h"
#include "uModulos.h"
#include "util/Respondedor.h"

using namespace Qt::StringLiterals;

// Picks the wording of the descriptor's message set. There is no default label, so a compiler can
// warn about a set added later; a value outside the enum gives empty text.
QString MsgNadaAlterar(TConjuntoMensagens conjunto)
{
    switch (conjunto) {
    case TConjuntoMensagens::A: return u"Não existe informação a ser alterada!"_s;
    case TConjuntoMensagens::B: return u"Não Existe Informação A Ser Alterada!"_s;
    case TConjuntoMensagens::C: return u"Não existe informação a ser alterada."_s;
    }
    return QString();
}

QString MsgNadaExcluir(TConjuntoMensagens conjunto)
{
    switch (conjunto) {
    case TConjuntoMensagens::A: return u"Não existe informação a ser excluída!"_s;
    case TConjuntoMensagens::B: return u"Não Existe Informação A Ser Excluída!"_s;
    case TConjuntoMensagens::C: return u"Não existe informação a ser excluída."_s;
    }
    return QString();
}

QString MsgConfirmaExcluir(TConjuntoMensagens conjunto)
{
    switch (conjunto) {
    // Sets A and C share the same question.
    case TConjuntoMensagens::A:
    case TConjuntoMensagens::C: return u"Deseja excluir o registro selecionado?"_s;
    case TConjuntoMensagens::B: return u"Deseja Excluir O Registro Selecionado?"_s;
    }
    return QString();
}

QString MsgFalhaExcluir(TConjuntoMensagens conjunto)
{
    switch (conjunto) {
    case TConjuntoMensagens::A: return u"Não foi possível excluir o registro selecionado!"_s;
    case TConjuntoMensagens::B: return u"Não Foi Possível Excluir o Registro Selecionado!"_s;
    case TConjuntoMensagens::C: return u"Não foi possível excluir o registro selecionado."_s;
    }
    return QString();
}

TDMCadastro::TDMCadastro(Connection *conexao)
    : QLista(conexao), Tab(conexao), QPesquisa(conexao), QListaLoockup(conexao), QHistoricoRegistro(conexao),
      m_conexao(conexao)
{
    DSLista.SetDataSet(&QLista);
    DSListaLoockup.SetDataSet(&QListaLoockup);
}

// The sources let go of their queries before any member is destroyed, so the order in which the
// members go does not matter.
TDMCadastro::~TDMCadastro()
{
    DSLista.SetDataSet(nullptr);
    DSListaLoockup.SetDataSet(nullptr);
}

TModuloRegistro::TModuloRegistro(TDescritorCadastro descritor) : m_d(std::move(descritor))
{
    m_base.Modulo = m_d.Modulo;
    m_base.Tabela = m_d.Tabela;
    m_base.CampoCodigo = m_d.CampoCodigo;
    m_base.MsgNadaAlterar = MsgNadaAlterar(m_d.Mensagens);
    m_base.MsgNadaExcluir = MsgNadaExcluir(m_d.Mensagens);
    m_base.MsgConfirmaExcluir = MsgConfirmaExcluir(m_d.Mensagens);
    // A text of the module's own wins over the one from the message set.
    m_base.MsgFalhaExcluir = m_d.MsgFalhaExcluir.isEmpty() ? MsgFalhaExcluir(m_d.Mensagens) : m_d.MsgFalhaExcluir;
    m_base.HistoricoExclusao = m_d.AuditaExclusao;
    // The checks run from left to right and stop at the first that fails: the key, then the
    // duplicates, then the module's own check if it has one. The lambda keeps this, so the module
    // must stay at the same address for as long as m_base is used.
    m_base.VerificaCadastro = [this](TFCadastroPadrao &tela) {
        return VerificaChaveAlterada(tela) && VerificaDuplicadosPorFiltro(tela)
            && (!m_d.VerificaCadastro || m_d.VerificaCadastro(tela));
    };
}

TModuloRegistro::~TModuloRegistro() = default;

// Throws without a main connection. The reference returned holds only until LiberaDM or a later
// call that finds another connection, so fetch it again instead of storing it.
TDMCadastro &TModuloRegistro::DM()
{
    if (!DMConexao)
        throw Exception(u"A conexão principal com o banco de dados não foi criada."_s);
    Connection *conexao = &DMConexao->DBPostgres;
    // A data module whose connection is gone (its queries were let go) is made again.
    if (!m_dm || m_dm->Tab.GetConnection() != conexao) {
        // Cleared before the old data module goes, so m_base never points at a destroyed table,
        // even if the creation below throws. After such a failure m_dm is empty and the next call
        // tries again.
        m_base.TabCadastro = nullptr;
        m_dm.reset();
        if (!m_d.CriaDM)
            throw Exception(u"O módulo %1 não tem módulo de dados."_s.arg(m_d.Modulo));
        m_dm = m_d.CriaDM(conexao);
        m_base.TabCadastro = &m_dm->Tab;
    }
    return *m_dm;
}

void TModuloRegistro::CriarDM()
{
    DM();
}

// The pointer in m_base goes first because the table belongs to the data module. The next DM()
// call builds a new one.
void TModuloRegistro::LiberaDM()
{
    m_base.TabCadastro = nullptr;
    m_dm.reset();
}

void TModuloRegistro::Novo(DataSource *Lista)
{
    ChamaRotinaModulo(
        m_d.Modulo, m_d.Tabela, u"Novo"_s,
        [&] {
            CriarDM();
            // The callback fills the starting values before it opens the form, so they are on
            // screen when the user begins and can be changed there.
            ModuloCadastro::Novo(m_base, Lista, [&](DataSource *lista) {
                if (m_d.PadroesNovo)
                    m_d.PadroesNovo(DM().Tab);
                ChamaCadastro(lista);
            });
        },
        false);
}

void TModuloRegistro::Alterar(DataSource *Lista)
{
    ChamaRotinaModulo(
        m_d.Modulo, m_d.Tabela, u"Alterar"_s,
        [&] {
            CriarDM();
            ModuloCadastro::Alterar(m_base, Lista, [&](DataSource *lista) { ChamaCadastro(lista); });
        },
        false);
}

// Finds the record in the module's own list and then edits it as if it had been chosen there. The
// flag carries the result out, so the edit starts after the first routine has ended and runs in
// its own. A code that is not found opens nothing and shows no message here.
void TModuloRegistro::Alterar(int Codigo)
{
    bool achou = false;
    ChamaRotinaModulo(
        m_d.Modulo, m_d.Tabela, u"Alterar"_s,
        [&] {
            DataSet &lista = DM().QLista;
            // Refresh reads the rows again, so a record added since the list was opened can be
            // found.
            if (lista.Active())
                lista.Refresh();
            else
                lista.Open();
            achou = lista.Locate(m_d.CampoCodigo, Codigo);
        },
        false);
    if (achou)
        Alterar(&DM().DSLista);
}

// Only the creation of the data module runs inside the routine. If that fails, criado stays false
// and nothing is deleted.
void TModuloRegistro::Excluir(DataSource *Lista)
{
    bool criado = false;
    ChamaRotinaModulo(
        m_d.Modulo, m_d.Tabela, u"CriarDM"_s,
        [&] {
            CriarDM();
            criado = true;
        },
        false);
    if (criado)
        ModuloCadastro::Excluir(m_base, Lista);
}

void TModuloRegistro::ChamaCadastro(DataSource *Lista)
{
    ChamaRotinaModulo(m_d.Modulo, m_d.Tabela, u"ChamaCadastro"_s, [&] {
        CriarDM();
        if (!m_d.CriaCadastro)
            throw Exception(u"O módulo %1 não tem tela de cadastro."_s.arg(m_d.Modulo));
        std::unique_ptr<TFCadastroPadrao> tela = m_d.CriaCadastro(*this);
        // Set before exec, which returns only once the form is closed; the form is destroyed right
        // after.
        tela->ListaChamada = Lista;
        tela->exec();
    });
}

void TModuloRegistro::ChamaHistorico(DataSource *Lista)
{
    ChamaRotinaModulo(
        m_d.Modulo, m_d.Tabela, u"ChamaHistorico"_s,
        [&] {
            // An empty CampoHistorico means that the register keeps no history screen, so the call
            // ends quietly.
            if (m_d.CampoHistorico.isEmpty())
                return;
            const std::optional<int> codigo = CodigoParaHistorico(Lista, ModuloCadastro::Escolha(m_base, {}));
            if (!codigo)
                return;
            TFHistoricoRegistro tela(*this);
            tela.modulo = m_d.Modulo;
            tela.CodigoSelecionado = *codigo;
            tela.exec();
        },
        false);
}

bool TModuloRegistro::Gravar(TFCadastroPadrao &Tela, bool FecharCadastro)
{
    return ModuloCadastro::Gravar(m_base, Tela, FecharCadastro);
}

void TModuloRegistro::Cancelar(TFCadastroPadrao &Tela)
{
    ModuloCadastro::Cancelar(m_base, Tela);
}

void TModuloRegistro::Lista(TDBLookupComboBoxC &Combo)
{
    ChamaRotinaModulo(
        m_d.Modulo, m_d.Tabela, u"Lista"_s,
        [&] {
            DataSet &lookup = DM().QListaLoockup;
            // The order is set before the query is opened or refreshed; an empty OrdemLookup
            // leaves the query's order alone.
            if (!m_d.OrdemLookup.isEmpty())
                lookup.SetIndexFieldNames(m_d.OrdemLookup);
            // An open lookup is read again so that the combo also offers records saved since the
            // last call.
            if (lookup.Active())
                lookup.Refresh();
            else
                lookup.Open();
            Combo.SetListSource(&DM().DSListaLoockup);
            Combo.SetListField(m_d.CampoLookup);
            Combo.SetKeyField(m_d.CampoCodigo);
            // Under PeloCampo the combo follows its bound field and is disabled when that is
            // read-only; a combo without a field stays enabled. Other settings leave the enabled
            // state as it was.
            if (m_d.HabilitaLookup == THabilitaLookup::PeloCampo) {
                const TField *campo = Combo.Field();
                Combo.setEnabled(!campo || !campo->ReadOnly());
            }
        },
        false);
}

void TModuloRegistro::ChamaLista()
{
    ChamaRotinaModulo(m_d.Modulo, m_d.Tabela, u"ChamaLista"_s, [&] {
        CriarDM();
        if (m_d.TituloLista.isEmpty())
            throw Exception(u"O módulo %1 não tem lista."_s.arg(m_d.Modulo));
        // A module without a list factory gets the standard screen. MostraPesquisa makes the same
        // choice for the search.
        std::unique_ptr<TFListaRegistro> tela =
            m_d.CriaLista ? m_d.CriaLista(*this) : std::make_unique<TFListaRegistro>(*this);
        tela->Modulo = m_d.Modulo;
        tela->exec();
    });
}

// Shows the search modally and returns the code the screen holds once it has closed. It opens no
// routine of its own; the three Pesquisa overloads call it inside theirs.
int TModuloRegistro::MostraPesquisa(DataSource *Lista)
{
    std::unique_ptr<TFPesquisaRegistro> tela =
        m_d.CriaPesquisa ? m_d.CriaPesquisa(*this) : std::make_unique<TFPesquisaRegistro>(*this);
    tela->ListaChamada = Lista;
    tela->CampoCodigo = m_d.CampoCodigo;
    tela->Modulo = m_d.Modulo;
    tela->exec();
    return tela->codigo;
}

void TModuloRegistro::Pesquisa(DataSource *Lista)
{
    ChamaRotinaModulo(m_d.Modulo, m_d.Tabela, u"Pesquisa"_s, [&] {
        CriarDM();
        const int codigo = MostraPesquisa(Lista);
        // With a list, the chosen code is passed on to it; without one, the code is dropped.
        if (Lista)
            PesquisaPadrao(m_d.CampoCodigo, codigo, *Lista);
    });
}

void TModuloRegistro::Pesquisa(TDBLookupComboBoxC &Combo)
{
    ChamaRotinaModulo(m_d.Modulo, m_d.Tabela, u"Pesquisa"_s, [&] {
        CriarDM();
        // A combo bound to a read-only field does not open the search, since a choice could not be
        // stored. An unbound combo skips this test.
        if (!Combo.DataField().isEmpty() && Combo.GetDataSource()) {
            const TField *campo = Combo.Field();
            if (campo && campo->ReadOnly())
                return;
        }
        PesquisaPadrao(MostraPesquisa(nullptr), Combo);
    });
}

int TModuloRegistro::Pesquisa()
{
    // Stays 0 when the routine ends before the search returns. The toll-tag selector takes 0 or
    // less as nothing chosen.
    int codigo = 0;
    ChamaRotinaModulo(m_d.Modulo, m_d.Tabela, u"Pesquisa"_s, [&] {
        CriarDM();
        codigo = MostraPesquisa(nullptr);
    });
    return codigo;
}

// Returns true when the save may go on. A null or unchanged key passes without a query. If key 7
// was changed to 9, the table is searched for 9, and a row found there shows an alert and stops
// the save.
bool TModuloRegistro::VerificaChaveAlterada(TFCadastroPadrao &Tela)
{
    DataSet *tab = Tela.DSTabela()->GetDataSet();
    if (!tab)
        return true;
    const TField &chave = tab->FieldByName(m_d.CampoCodigo);
    if (chave.IsNull() || chave.Value() == chave.OldValue())
        return true;
    // The standard check compares a key with itself; a typed key is checked against the others.
    Query &q = DMConexao->QExecutaComando;
    // The query is shared through DMConexao, so it is closed before it gets new SQL; its earlier
    // result is lost.
    q.Close();
    // Table and column names cannot be parameters and are put into the text from the descriptor;
    // the typed value is bound. The parameter is an integer, so this check needs an integer key.
    q.SetSQL(u"select %1 from %2 where %1 = :p_valor"_s.arg(m_d.CampoCodigo, m_d.Tabela));
    q.ParamByName(u"p_valor"_s).SetDataType(FieldType::Integer);
    q.ParamByName(u"p_valor"_s).SetValue(chave.Value());
    q.Open();
    if (q.IsEmpty())
        return true;
    ExibeAlerta(chave.DisplayLabel() + u' ' + chave.AsString() + u" já Informado no "_s + chave.DisplayLabel() + u' '
                    + q.FieldAt(0).AsString(),
                TTipoAlerta::TAPressioneESC);
    return false;
}

bool TModuloRegistro::VerificaDuplicadosPorFiltro(TFCadastroPadrao &Tela)
{
    DataSet *tab = Tela.DSTabela()->GetDataSet();
    if (!tab)
        return true;
    for (const TDuplicadoPorFiltro &d : m_d.DuplicadosPorFiltro) {
        const TField &valor = tab->FieldByName(d.Campo);
        // Blank values are not compared, so several records may leave the field empty.
        if (valor.IsNull() || valor.AsString().isEmpty())
            continue;
        // The record's own key goes along with the value and the filter field. The first duplicate
        // ends the loop, so later pairs are not tested.
        if (!TestaCampoDuplicado(m_d.Tabela, &tab->FieldByName(d.CampoFiltro), tab->FieldByName(m_d.CampoCodigo),
                                 valor))
            return false;
    }
    return true;
}

// The module is kept by reference and must outlive the form. The object name joins a prefix and
// the suffix, so "ApoliceSeguro" gives "FCadastroApoliceSeguro".
TFCadastroRegistro::TFCadastroRegistro(TModuloRegistro &Modulo, const QString &Titulo, QWidget *parent)
    : TFCadastroModulo(Modulo.Base(), parent), m_modulo(Modulo)
{
    setObjectName(u"FCadastro"_s + Modulo.Descritor().Sufixo);
    setWindowTitle(Titulo);
}

TFListaRegistro::TFListaRegistro(TModuloRegistro &Modulo, QWidget *parent) : TFListaPadrao(parent), m_modulo(Modulo)
{
    setObjectName(u"FLista"_s + Modulo.Descritor().Sufixo);
    setWindowTitle(Modulo.Descritor().TituloLista);
    // DM() creates the data module here if there is none yet.
    DGLista()->SetDataSource(&Modulo.DM().DSLista);
}

// Read from the grid, so the buttons act on the rows the user is looking at.
DataSource *TFListaRegistro::FonteLista() const
{
    return DGLista()->GetDataSource();
}

// The base handler runs before the module's action here and in the other button handlers of the
// list and search screens.
void TFListaRegistro::BtnNovoClick()
{
    TFListaPadrao::BtnNovoClick();
    m_modulo.Novo(FonteLista());
}

void TFListaRegistro::BtnAlterarClick()
{
    TFListaPadrao::BtnAlterarClick();
    m_modulo.Alterar(FonteLista());
}

void TFListaRegistro::BtnApagarClick()
{
    TFListaPadrao::BtnApagarClick();
    m_modulo.Excluir(FonteLista());
}

void TFListaRegistro::BtnPesquisaClick()
{
    TFListaPadrao::BtnPesquisaClick();
    m_modulo.Pesquisa(FonteLista());
}

void TFListaRegistro::BtnHistoricoClick()
{
    TFListaPadrao::BtnHistoricoClick();
    m_modulo.ChamaHistorico(FonteLista());
}

TFPesquisaRegistro::TFPesquisaRegistro(TModuloRegistro &Modulo, QWidget *parent)
    : TFPesquisaPadrao(parent), m_modulo(Modulo)
{
    setObjectName(u"FPesquisa"_s + Modulo.Descritor().Sufixo);
    setWindowTitle(Modulo.Descritor().TituloPesquisa);
    DSPesquisa()->SetDataSet(&Modulo.DM().QPesquisa);
}

// The query belongs to the data module and lives on after this screen, so the screen's source is
// detached before it is destroyed.
TFPesquisaRegistro::~TFPesquisaRegistro()
{
    DSPesquisa()->SetDataSet(nullptr);
}

void TFPesquisaRegistro::BtnNovoClick()
{
    TFPesquisaPadrao::BtnNovoClick();
    m_modulo.Novo(DSPesquisa());
}

void TFPesquisaRegistro::BtnAlterarClick()
{
    TFPesquisaPadrao::BtnAlterarClick();
    m_modulo.Alterar(DSPesquisa());
}

TFHistoricoRegistro::TFHistoricoRegistro(TModuloRegistro &Modulo, QWidget *parent) : TFHistoricoPadrao(parent)
{
    setObjectName(u"FHistorico"_s + Modulo.Descritor().Sufixo);
    setWindowTitle(Modulo.Descritor().TituloHistorico);
    // The query is lent by the data module and given back in the destructor.
    dsHistoricoRegistro()->SetDataSet(&Modulo.DM().QHistoricoRegistro);
}

TFHistoricoRegistro::~TFHistoricoRegistro()
{
    dsHistoricoRegistro()->SetDataSet(nullptr);
}
