#pragma once

#include "cFuncoesModuloPadrao.h"
#include "uHistoricoPadrao.h"
#include "uListaPadrao.h"
#include "uPesquisaPadrao.h"

#include "db/DataSet.h"
#include "db/DataSource.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class Connection;
class TDBLookupComboBoxC;
class TFCadastroPadrao;
class TFHistoricoRegistro;
class TFListaRegistro;
class TFPesquisaRegistro;
class TModuloRegistro;

// The texts a register shows for an empty list, the deletion question and a failed deletion.
enum class TConjuntoMensagens { A, B, C };

// How Lista enables the lookup combo it binds: not at all, or disabled while the combo's bound
// field is read-only (enabled when the combo is bound to no field).
enum class THabilitaLookup { Nenhuma, PeloCampo };

// A value checked for duplicates only among the rows sharing another field's value (a city's
// name within its state).
struct TDuplicadoPorFiltro
{
    QString Campo;
    QString CampoFiltro;
};

// The queries of a register module on the main connection. The member's data module sets their
// statements; the register query selects one row by a parameter named like the key.
class TDMCadastro
{
public:
    explicit TDMCadastro(Connection *conexao);
    virtual ~TDMCadastro();
    TDMCadastro(const TDMCadastro &) = delete;
    TDMCadastro &operator=(const TDMCadastro &) = delete;

    Connection *Conexao() const { return m_conexao; }

    DataSet QLista; // the list screen's rows (cached)
    DataSource DSLista;
    DataSet Tab;           // the record the register screen edits (cached)
    DataSet QPesquisa;     // the search screen's rows
    DataSet QListaLoockup; // the rows offered to other screens' lookup combos
    DataSource DSListaLoockup;
    DataSet QHistoricoRegistro; // audit rows of the history screen

private:
    Connection *m_conexao;
};

// What makes one register module: its names, its data module and screens, and the variants of
// the shared routines. One static instance per member.
struct TDescritorCadastro
{
    QString Sufixo;      // "Cidade": names the screens ("FCadastroCidade") and the data module
    QString Modulo;      // audit rows, error log, saved layouts ("Cidade")
    QString Tabela;      // "cidade"
    QString CampoCodigo; // "codcidade"
    QString CampoLookup; // the lookup combo's list field
    QString OrdemLookup; // the lookup rows' in-memory sort; empty keeps the query's order
    THabilitaLookup HabilitaLookup = THabilitaLookup::PeloCampo;
    // The history query's identifying column and its caption; empty: no history screen.
    QString CampoHistorico;
    QString RotuloHistorico;
    bool AuditaExclusao = true;
    TConjuntoMensagens Mensagens = TConjuntoMensagens::B;
    QString MsgFalhaExcluir; // in place of the set's text when not empty
    QList<TDuplicadoPorFiltro> DuplicadosPorFiltro;
    // Screen captions ("Lista Cidade" ...).
    QString TituloLista;
    QString TituloPesquisa;
    QString TituloHistorico;

    // The member's data module, on the connection given.
    std::function<std::unique_ptr<TDMCadastro>(Connection *conexao)> CriaDM;
    // The member's register screen; the module outlives it.
    std::function<std::unique_ptr<TFCadastroPadrao>(TModuloRegistro &modulo)> CriaCadastro;
    // The member's defaults on a new record, after the table's own (may be empty).
    std::function<void(DataSet &Tab)> PadroesNovo;
    // The member's own check before saving, after the standard ones; false stops the save
    // (it has told the user why). May be empty.
    std::function<bool(TFCadastroPadrao &Tela)> VerificaCadastro;
    // The member's list, search and history screens; empty: the standard ones of the module.
    std::function<std::unique_ptr<TFListaRegistro>(TModuloRegistro &modulo)> CriaLista;
    std::function<std::unique_ptr<TFPesquisaRegistro>(TModuloRegistro &modulo)> CriaPesquisa;
    std::function<std::unique_ptr<TFHistoricoRegistro>(TModuloRegistro &modulo)> CriaHistorico;
};

// The routines of one register module over its descriptor. Each catches its failures, writes
// them to the error log under its own name ("Novo", "Alterar" ...) with the module and table,
// and shows them; none throws. Main thread only.
class TModuloRegistro
{
public:
    explicit TModuloRegistro(TDescritorCadastro descritor);
    ~TModuloRegistro();
    TModuloRegistro(const TModuloRegistro &) = delete;
    TModuloRegistro &operator=(const TModuloRegistro &) = delete;

    const TDescritorCadastro &Descritor() const { return m_d; }
    // What the standard routines and the register screen read; its register query is the data
    // module's (set by CriarDM).
    const TModuloCadastro &Base() const { return m_base; }

    // The data module, made on first use and again when the main connection is a new one.
    // Throws when there is no main connection.
    TDMCadastro &DM();
    void CriarDM();
    // Frees the data module (tests, the end of the program).
    void LiberaDM();

    void Novo(DataSource *Lista);
    void Alterar(DataSource *Lista);
    // The register screen on the record with this code, from the module's own list.
    void Alterar(int Codigo);
    void Excluir(DataSource *Lista);
    void ChamaCadastro(DataSource *Lista);
    void ChamaHistorico(DataSource *Lista);
    // Checks and saves the register screen's record; true when saved.
    bool Gravar(TFCadastroPadrao &Tela, bool FecharCadastro);
    void Cancelar(TFCadastroPadrao &Tela);
    // Binds the combo to the lookup rows (opened, or refreshed when open).
    void Lista(TDBLookupComboBoxC &Combo);
    // The list screen, modally.
    void ChamaLista();
    // The search; a chosen record becomes the list's current one.
    void Pesquisa(DataSource *Lista);
    // The search for a lookup combo; a chosen code is written to its field and shown. Nothing
    // opens while the combo's bound field is read-only.
    void Pesquisa(TDBLookupComboBoxC &Combo);
    // The search without a calling list: the chosen code, 0 when none was chosen or it failed.
    int Pesquisa();

private:
    // The search screen shown modally; its chosen code.
    int MostraPesquisa(DataSource *Lista);
    bool VerificaChaveAlterada(TFCadastroPadrao &Tela);
    bool VerificaDuplicadosPorFiltro(TFCadastroPadrao &Tela);

    TDescritorCadastro m_d;
    TModuloCadastro m_base;
    std::unique_ptr<TDMCadastro> m_dm;
};

// A member's register screen: the standard one wired to its module, named "FCadastro" + suffix.
class TFCadastroRegistro : public TFCadastroModulo
{
    Q_OBJECT

public:
    TFCadastroRegistro(TModuloRegistro &Modulo, const QString &Titulo, QWidget *parent = nullptr);

    TModuloRegistro &Modulo() const { return m_modulo; }

private:
    TModuloRegistro &m_modulo;
};

// A member's list screen on its data module's list query, named "FLista" + suffix; its buttons
// call the module's routines with the grid's data source.
class TFListaRegistro : public TFListaPadrao
{
    Q_OBJECT

public:
    explicit TFListaRegistro(TModuloRegistro &Modulo, QWidget *parent = nullptr);

    TModuloRegistro &ModuloRegistro() const { return m_modulo; }
    DataSource *FonteLista() const;

    void BtnNovoClick() override;
    void BtnAlterarClick() override;
    void BtnApagarClick() override;
    void BtnPesquisaClick() override;
    void BtnHistoricoClick() override;

private:
    TModuloRegistro &m_modulo;
};

// A member's search screen on its data module's search query, named "FPesquisa" + suffix;
// Novo and Alterar open the register over the search grid.
class TFPesquisaRegistro : public TFPesquisaPadrao
{
    Q_OBJECT

public:
    explicit TFPesquisaRegistro(TModuloRegistro &Modulo, QWidget *parent = nullptr);
    ~TFPesquisaRegistro() override;

    void BtnNovoClick() override;
    void BtnAlterarClick() override;

private:
    TModuloRegistro &m_modulo;
};

// A member's history screen on its data module's history query, named "FHistorico" + suffix.
class TFHistoricoRegistro : public TFHistoricoPadrao
{
    Q_OBJECT

public:
    explicit TFHistoricoRegistro(TModuloRegistro &Modulo, QWidget *parent = nullptr);
    ~TFHistoricoRegistro() override;
};

// The texts of a message set.
QString MsgNadaAlterar(TConjuntoMensagens conjunto);
QString MsgNadaExcluir(TConjuntoMensagens conjunto);
QString MsgConfirmaExcluir(TConjuntoMensagens conjunto);
QString MsgFalhaExcluir(TConjuntoMensagens conjunto);
