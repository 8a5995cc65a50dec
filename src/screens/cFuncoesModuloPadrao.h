#pragma once

#include "uCadastroPadrao.h"
#include "uRegistroEscolhido.h"

#include <QString>

#include <functional>

class Connection;
class DataSet;
class DataSource;

// What a register module gives the standard routines: its names, its register query (selecting
// one row by a parameter named like the key field, cached, the key drawn from the table's
// sequence on insert) and its messages. The query is borrowed.
struct TModuloCadastro
{
    QString Modulo;      // "Cidade"
    QString Tabela;      // "cidade"
    QString CampoCodigo; // "codcidade"
    QString CampoFiltro; // for the duplicate check; may be empty
    DataSet *TabCadastro = nullptr;
    QString MsgNadaAlterar = QStringLiteral("Não Existe Informação A Ser Alterada!");
    QString MsgNadaExcluir = QStringLiteral("Não Existe Informação A Ser Excluída!");
    QString MsgConfirmaExcluir = QStringLiteral("Deseja Excluir O Registro Selecionado?");
    QString MsgFalhaExcluir = QStringLiteral("Não Foi Possível Excluir o Registro Selecionado!");
    // Whether a deletion writes its audit row.
    bool HistoricoExclusao = true;
    // A module's own checks after the duplicate check (it tells the user); false stops the save.
    std::function<bool(TFCadastroPadrao &Tela)> VerificaCadastro;
};

// Shows the module's register screen modally over the list (ListaChamada), then trims the
// working set.
using TChamaCadastro = std::function<void(DataSource *Lista)>;

// The module routines. Each logs its failures under its own name ("Novo", "Alterar",
// "Gravar", "Cancelar", "Excluir") and never throws.
namespace ModuloCadastro {
// How a module's list names its rows and asks for one (MsgVazia when it has none).
TEscolhaNaLista Escolha(const TModuloCadastro &Modulo, const QString &MsgVazia);
// An empty register query with a new row appended (its key drawn), then the register screen.
void Novo(const TModuloCadastro &Modulo, DataSource *Lista, const TChamaCadastro &ChamaCadastro);
// The list's chosen record, read again (RegistroEscolhido), in edit mode, then the register
// screen; Excluir acts on the chosen record read again likewise.
void Alterar(const TModuloCadastro &Modulo, DataSource *Lista, const TChamaCadastro &ChamaCadastro);
// Required fields, duplicates, then the standard save. True when saved.
bool Gravar(const TModuloCadastro &Modulo, TFCadastroPadrao &Tela, bool Fechar);
// The standard cancel, then closes the screen.
void Cancelar(const TModuloCadastro &Modulo, TFCadastroPadrao &Tela);
// Asks, then deletes the list's current record with its audit row in one transaction and
// puts the list on the record before it. A deleted key is never given back to the sequence.
// A failed deletion is logged only and the clerk reads MsgFalhaExcluir (ExecutaExclusao).
// Ends the caller's transaction after a failure. A failed rollback is reported by the connection
// (the action's one log entry takes it) and never hides the failure that led to it.
void DesfazTransacao(Connection *Conexao);

// `Funcao` names the routine in the error log.
void Excluir(const TModuloCadastro &Modulo, DataSource *Lista, const QString &Funcao = QStringLiteral("Excluir"));
// Runs a deletion the way a register's Excluir reports its failure: what Conexao (may be null)
// reports meanwhile is taken from its error hook (Connection::ErrosDoChamador), so no window
// shows it; a failure is written to the error log once, under Funcao, with those reports, and
// the clerk reads MsgFalha, or, when the change may have been made after all
// (EResultadoIncerto), what to check. Reports of a deletion that ran to its end are logged once
// by the connection's handler. True when Exclui ran to its end. Never throws.
bool ExecutaExclusao(Connection *Conexao, const QString &Modulo, const QString &Tabela, const QString &Funcao,
                     const QString &MsgFalha, const std::function<void()> &Exclui);
// After the list's current row was deleted: the list refreshed on the row before it (or the
// one after, for the first).
void PosicionaAposExclusao(DataSet &Lista, const QString &CampoCodigo);

// Creates the screen, sets its calling list, shows it modally, frees it and trims memory.
template<typename TTela>
void ChamaCadastro(DataSource *Lista)
{
    TTela tela;
    tela.ListaChamada = Lista;
    tela.exec();
}
} // namespace ModuloCadastro

// A module's register screen wired to its module: Confirmar saves and closes, Cancelar
// cancels, a navigation click saves first (without closing) and moves only when the record is
// then browsing.
class TFCadastroModulo : public TFCadastroPadrao
{
    Q_OBJECT

public:
    // The module is borrowed and must outlive the screen. DSTabela shows its register query.
    explicit TFCadastroModulo(const TModuloCadastro &Modulo, QWidget *parent = nullptr);
    ~TFCadastroModulo() override;

    void FormShow() override;
    void BtnConfirmarClick() override;
    void BtnCancelarClick() override;
    void BtnPrimeiroClick() override;
    void BtnAnteriorClick() override;
    void BtnProximoClick() override;
    void BtnUltimoClick() override;

private:
    const TModuloCadastro &m_modulo;
};
