/*
 * Carries out the new, edit, save, cancel and delete actions of a register module from the
 * TModuloCadastro that describes it, and ties them to the buttons of a register screen. New and
 * edit reopen the module's query on a key, put it in insert or edit state and hand over to the
 * caller's screen, whose buttons then come back to Gravar and Cancelar over that same query.
 * Deletion reopens the query too, but applies the change at once and then moves the list. Because
 * these routines share TabCadastro, new, edit and delete discard whatever row it held before.
 */
#include "cFuncoesModuloPadrao.h"

#include "UFuncoesFormulariosPadrao.h"
#include "uCadastro.h"
#include "uRegistroEscolhido.h"

#include "Exception.h"
#include "db/Connection.h"
#include "db/DataSource.h"
#include "uLiberaMemoria.h"
#include "uModulos.h"
#include "util/Respondedor.h"
#include "util/uLogErro.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace {
// A module without a query ends in an exception that the calling routine can report, instead of a
// null pointer being used.
DataSet &Cadastro(const TModuloCadastro &m)
{
    if (!m.TabCadastro)
        throw Exception(u"O módulo %1 não tem consulta de cadastro."_s.arg(m.Modulo));
    return *m.TabCadastro;
}

// The key is a copy: a field's value goes when its dataset closes.
void AbreNaChave(const TModuloCadastro &m, QVariant chave)
{
    DataSet &cad = Cadastro(m);
    // Closed first so that the Open below runs the query again with the new key and does not keep
    // the previous row.
    cad.Close();
    Param &p = cad.ParamByName(m.CampoCodigo);
    p.SetDataType(FieldType::Integer);
    p.SetValue(chave);
    cad.Open();
}

// Deletes the row with its audit entry in one transaction. No AtualizaSequencia: a deleted key
// given back would hand its audit rows to the next record.
void ExcluiRegistro(const TModuloCadastro &Modulo, const QVariant &Chave)
{
    // The record is read again by key because the list may be stale: another user can have deleted
    // the row since it was loaded, and the empty result is then reported.
    AbreNaChave(Modulo, Chave);
    DataSet &cad = Cadastro(Modulo);
    if (cad.IsEmpty())
        throw Exception(u"O registro selecionado não existe mais."_s);
    Connection *conexao = cad.GetConnection();
    conexao->StartTransaction();
    try {
        // The audit row comes before Delete, while the record's fields can still be read, and
        // inside the transaction, so neither stays without the other.
        if (Modulo.HistoricoExclusao)
            GravaHistoricoRegistro(cad, Modulo.Modulo, Modulo.Tabela, cad.FieldByName(Modulo.CampoCodigo).AsInteger(),
                                   0, TTipoAlteracao::Exclusao);
        cad.Delete();
        cad.ApplyUpdates();
        conexao->Commit();
    } catch (...) {
        // The rollback undoes the database side and CancelUpdates drops the deletion still cached
        // in the query. DesfazTransacao swallows its own failure, so the throw below passes on the
        // original exception.
        ModuloCadastro::DesfazTransacao(conexao);
        cad.CancelUpdates();
        throw;
    }
}
} // namespace

namespace ModuloCadastro {

TEscolhaNaLista Escolha(const TModuloCadastro &Modulo, const QString &MsgVazia)
{
    return {Modulo.CampoCodigo, MsgVazia, u"Selecione um registro na lista."_s, {}};
}

void Novo(const TModuloCadastro &Modulo, DataSource *Lista, const TChamaCadastro &ChamaCadastro)
{
    ChamaRotinaModulo(Modulo.Modulo, Modulo.Tabela, u"Novo"_s, [&] {
        // Key 0 is meant to match no row: the query opens empty and just supplies the columns for
        // the Append.
        AbreNaChave(Modulo, 0);
        Cadastro(Modulo).Append();
        ChamaCadastro(Lista);
    });
}

void Alterar(const TModuloCadastro &Modulo, DataSource *Lista, const TChamaCadastro &ChamaCadastro)
{
    ChamaRotinaModulo(Modulo.Modulo, Modulo.Tabela, u"Alterar"_s, [&] {
        DataSet *lista = RegistroEscolhido(Lista, ModuloCadastro::Escolha(Modulo, Modulo.MsgNadaAlterar));
        if (!lista)
            return;
        AbreNaChave(Modulo, lista->FieldByName(Modulo.CampoCodigo).Value());
        Cadastro(Modulo).Edit();
        ChamaCadastro(Lista);
    });
}

// A refused check leaves the lambda early with gravou still false, so the caller gets the same
// answer for a refusal as for a failed save. The module's own check comes last and can count on
// the required fields being filled and the duplicate check having passed.
bool Gravar(const TModuloCadastro &Modulo, TFCadastroPadrao &Tela, bool Fechar)
{
    bool gravou = false;
    ChamaRotinaModulo(
        Modulo.Modulo, Modulo.Tabela, u"Gravar"_s,
        [&] {
            if (!VerificaCamposObrigatorios(Tela))
                return;
            if (!VerificaRegistroExistente(Modulo.Tabela, Modulo.CampoCodigo, Modulo.CampoFiltro, Tela))
                return;
            if (Modulo.VerificaCadastro && !Modulo.VerificaCadastro(Tela))
                return;
            gravou = TCadastro::GravaCadastro(Tela.ListaChamada, Modulo.Modulo, Modulo.Tabela, Cadastro(Modulo),
                                              Modulo.CampoCodigo, &Tela, Fechar);
        },
        false);
    return gravou;
}

void Cancelar(const TModuloCadastro &Modulo, TFCadastroPadrao &Tela)
{
    ChamaRotinaModulo(
        Modulo.Modulo, Modulo.Tabela, u"Cancelar"_s,
        [&] {
            // CancelarCadastro catches its own failures, so the screen still closes when the key
            // could not be given back.
            TCadastro::CancelarCadastro(Modulo.Modulo, Modulo.Tabela, Cadastro(Modulo), Modulo.CampoCodigo);
            Tela.Fecha();
        },
        false);
}

// Choosing, asking, deleting and moving the list are separate steps, so that a failure in one is
// reported as what it is. The pointer lista stays null when no record was chosen or the choice
// failed, and nothing is asked then.
void Excluir(const TModuloCadastro &Modulo, DataSource *Lista, const QString &Funcao)
{
    DataSet *lista = nullptr;
    ChamaRotinaModulo(
        Modulo.Modulo, Modulo.Tabela, Funcao,
        [&] { lista = RegistroEscolhido(Lista, Escolha(Modulo, Modulo.MsgNadaExcluir)); }, false);
    if (!lista)
        return;
    if (!ExibeAlerta(Modulo.MsgConfirmaExcluir, TTipoAlerta::TASimNao))
        return;
    // Without a query the connection is null; ExcluiRegistro then throws inside ExecutaExclusao,
    // which reports it like other failures.
    Connection *conexao = Modulo.TabCadastro ? Modulo.TabCadastro->GetConnection() : nullptr;
    const bool excluiu =
        ExecutaExclusao(conexao, Modulo.Modulo, Modulo.Tabela, Funcao, Modulo.MsgFalhaExcluir,
                        [&] { ExcluiRegistro(Modulo, lista->FieldByName(Modulo.CampoCodigo).Value()); });
    // The row is gone: a list that cannot follow is reported as such, not as a failed deletion.
    if (excluiu)
        ChamaRotinaModulo(
            Modulo.Modulo, Modulo.Tabela, Funcao, [&] { PosicionaAposExclusao(*lista, Modulo.CampoCodigo); },
            false);
    LiberaMemoria();
}

void DesfazTransacao(Connection *Conexao)
{
    try {
        Conexao->Rollback();
    } catch (...) {
        // the first failure is the one to report
    }
}

bool ExecutaExclusao(Connection *Conexao, const QString &Modulo, const QString &Tabela, const QString &Funcao,
                     const QString &MsgFalha, const std::function<void()> &Exclui)
{
    // Optional because the hook needs a connection, and because it has to be released before the
    // end of the function.
    std::optional<Connection::ErrosDoChamador> erros;
    if (Conexao)
        erros.emplace(*Conexao);
    QString falha;
    QString mensagem = MsgFalha;
    try {
        Exclui();
        return true;
    } catch (const EResultadoIncerto &e) {
        // The change may have been made: "not deleted" would not be known.
        falha = e.Message();
        mensagem = falha;
    } catch (...) {
        falha = MensagemExcecao(std::current_exception());
    }
    if (erros) {
        // Adds just the reports the text does not contain yet. With a failure "A" and reports "A"
        // and "B", the log gets "A" and "B" on two lines.
        for (const QString &relato : erros->TomaRelatos()) {
            if (!falha.contains(relato))
                falha += u"\r\n"_s + relato;
        }
    }
    // Released before the log and the alert, so the connection's own handler is back in place when
    // they run.
    erros.reset();
    GravaLogErro(Modulo, Tabela, Funcao, falha, false, false);
    ExibeAlerta(mensagem, TTipoAlerta::TAPressioneESC);
    return false;
}

void PosicionaAposExclusao(DataSet &Lista, const QString &CampoCodigo)
{
    // The deletion went through another dataset, so the list still holds the deleted row here. If
    // that is its one row there is no neighbour to move to, and a refresh is enough.
    if (Lista.IsEmpty() || Lista.RecordCount() == 1) {
        Lista.Refresh();
        return;
    }
    // With keys 10, 20 and 30 and the list on 20, Prior gives 10, and after the refresh Locate
    // finds 10 again. On 10, the first row, Next gives 20.
    if (Lista.RecNo() > 1)
        Lista.Prior();
    else
        Lista.Next();
    // Taken as a copy before Refresh, which reloads the rows the field reads from.
    const QVariant chave = Lista.FieldByName(CampoCodigo).Value();
    Lista.Refresh();
    Lista.Locate(CampoCodigo, chave);
}
} // namespace ModuloCadastro

TFCadastroModulo::TFCadastroModulo(const TModuloCadastro &Modulo, QWidget *parent)
    : TFCadastroPadrao(parent), m_modulo(Modulo)
{
    DSTabela()->SetDataSet(Modulo.TabCadastro);
}

TFCadastroModulo::~TFCadastroModulo()
{
    // The query is borrowed and outlives the screen, so the data source lets go of it first.
    DSTabela()->SetDataSet(nullptr);
}

void TFCadastroModulo::FormShow()
{
    TFCadastroPadrao::FormShow();
    HabilitaBotoesNavegacao(true);
}

void TFCadastroModulo::BtnConfirmarClick()
{
    TFCadastroPadrao::BtnConfirmarClick();
    ModuloCadastro::Gravar(m_modulo, *this, true);
}

void TFCadastroModulo::BtnCancelarClick()
{
    TFCadastroPadrao::BtnCancelarClick();
    ModuloCadastro::Cancelar(m_modulo, *this);
}

void TFCadastroModulo::BtnPrimeiroClick()
{
    // Focus leaves the current control before the save. The result of Gravar is not tested: after
    // a refused save the record is still being edited, and the base step moves only from a
    // browsing record. The other three navigation clicks follow the same order.
    TiraFoco();
    ModuloCadastro::Gravar(m_modulo, *this, false);
    TFCadastroPadrao::BtnPrimeiroClick();
}

void TFCadastroModulo::BtnAnteriorClick()
{
    TiraFoco();
    ModuloCadastro::Gravar(m_modulo, *this, false);
    TFCadastroPadrao::BtnAnteriorClick();
}

void TFCadastroModulo::BtnProximoClick()
{
    TiraFoco();
    ModuloCadastro::Gravar(m_modulo, *this, false);
    TFCadastroPadrao::BtnProximoClick();
}

void TFCadastroModulo::BtnUltimoClick()
{
    TiraFoco();
    ModuloCadastro::Gravar(m_modulo, *this, false);
    TFCadastroPadrao::BtnUltimoClick();
}
