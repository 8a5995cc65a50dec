#pragma once

#include "uCadastroPadrao.h"
#include "uListaBasicoPadrao.h"
#include "uRegistroEscolhido.h"

#include "db/DataSet.h"
#include "db/DataSource.h"
#include "db/Query.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <span>
#include <utility>

class Connection;
class QWidget;
class TFCadastroFilho;
class TFListaFilho;
class TModuloFilho;

// The queries of one child register, on the main connection: the edit query Tab (one row by
// the key and parent parameters, cached, the key drawn from the server default on append), the
// list QLista (the parent's rows, shown through DSLista) and QDeletaTodos (every row of one
// parent). A member derives it to add its lookup queries.
class TDMFilho
{
public:
    explicit TDMFilho(Connection *conexao);
    virtual ~TDMFilho();
    TDMFilho(const TDMFilho &) = delete;
    TDMFilho &operator=(const TDMFilho &) = delete;

    DataSet Tab;
    DataSet QLista;
    DataSource DSLista;
    Query QDeletaTodos;
};

// What makes one child register: its four names, its queries and screens, and its hooks.
struct TDescritorFilho
{
    QString Modulo;      // error log and audit rows ("Mdfe InfPrazo")
    QString Tabela;      // "mdfe_infPrazo"
    QString CampoCodigo; // "codmdfe_infprazo"
    QString CampoPai;    // "codmdfe_infpag"
    // The parent's table when the parent is not the manifest itself ("mdfe_infpag"): its row
    // names the manifest by codmdfe.
    QString TabelaPai;
    // Fills the queries; the base sets QDeletaTodos from the names.
    std::function<std::unique_ptr<TDMFilho>(Connection *)> CriaDM;
    std::function<std::unique_ptr<TFCadastroFilho>(TModuloFilho &)> CriaCadastro;
    // Empty: the plain list.
    std::function<std::unique_ptr<TFListaFilho>(TModuloFilho &)> CriaLista;
    // Rows a parent may hold (0: no limit) and the message when it is reached.
    int Limite = 0;
    QString MsgLimite;
    bool AuditaExclusao = true;
    // Rows are only added and deleted: the list hides Alterar, and F2 or a double click does
    // nothing.
    bool SemAlteracao = false;
    // Own checks after the required fields, before the duplicate check (they tell the user).
    std::function<bool(TFCadastroFilho &Tela)> VerificaCadastro;
    // After a deletion or a delete-all of the parent's rows (totals).
    std::function<void(int CodigoPai)> AposExcluir;
    // Rows hanging below one row being deleted: removed inside the deletion's transaction
    // (throws to undo it), then told the deletion was committed.
    std::function<void(qint64 Chave)> ApagaDependentes;
    std::function<void(qint64 Chave)> DependentesApagados;
};

// The routines of one child register. Each creates the data module when missing (but
// LiberaLista, Gravar and Cancelar), logs its failures under the member's names and never
// throws. Main thread only.
class TModuloFilho
{
public:
    explicit TModuloFilho(TDescritorFilho descritor);
    virtual ~TModuloFilho();
    TModuloFilho(const TModuloFilho &) = delete;
    TModuloFilho &operator=(const TModuloFilho &) = delete;

    const TDescritorFilho &Descritor() const { return m_d; }
    const QString &Modulo() const { return m_d.Modulo; }
    const QString &Tabela() const { return m_d.Tabela; }
    const QString &CampoCodigo() const { return m_d.CampoCodigo; }
    const QString &CampoPai() const { return m_d.CampoPai; }

    void CriarDM();
    // The data module, created when missing or made for another main connection. Throws what
    // creating it throws.
    TDMFilho &DM();
    bool TemDM() const { return m_dm != nullptr; }
    // Frees the screens and the data module (the program's end, a test's).
    void LiberaDM();

    // Frees the list shown before, then shows a new one filling `Pai`.
    void ChamaLista(QWidget &Pai, int CodigoPai, DataSource *DSPai);
    void LiberaLista();
    TFListaFilho *Lista() const { return m_lista.get(); }
    // The register screen while it exists.
    TFCadastroFilho *Cadastro() const { return m_cadastro.get(); }

    virtual void Novo(DataSource *ListaChamada, int CodigoPai);
    virtual void Alterar(DataSource *ListaChamada, int CodigoPai);
    // Shows the register screen (created when missing) modally, then frees it.
    void ChamaCadastro(DataSource *ListaChamada, int CodigoPai);
    // Required fields, own checks, duplicates, then the standard save, under the manifest's
    // routine (GravaNoManifesto), after Antes when given (the member's own writes of the save).
    // True when saved.
    bool Gravar(TFCadastroFilho &Tela, bool FecharCadastro, const std::function<void()> &Antes = {});
    void Cancelar(TFCadastroFilho &Tela);
    // Asks, deletes the list's current row with its audit row and puts the list on the row before.
    // A deleted key is never drawn again.
    void Excluir(DataSource *ListaChamada, int CodigoPai);
    // Deletes every row of the parent. False (logged, then the deletion message) on failure.
    bool ExcluirTodos(int CodigoPai);
    // The deletion of ExcluirTodos inside the caller's transaction; throws.
    void ApagaTodos(int CodigoPai);
    // The member's work after a deletion, once it is committed.
    void AposExcluirTodos(int CodigoPai);
    // The manifest whose rows these are; 0 when the parent is not stored.
    int ManifestoDoPai(int CodigoPai);

    // Age under the routine of the manifest whose rows these are (ManifestoDoPai); false when it
    // refused and Age did not run.
    bool GravaNoManifesto(int CodigoPai, const QString &Acao, const std::function<void()> &Age);

protected:
    // Creates the register screen when missing.
    TFCadastroFilho &CriaCadastro();
    // The edit query on the key and parent, open.
    // The key is a copy: a field's value goes when its dataset closes.
    void AbreTab(QVariant Chave, int CodigoPai);
    // How the list names its rows and asks for one (MsgVazia when it has none).
    TEscolhaNaLista Escolha(const QString &MsgVazia) const;

private:
    TDescritorFilho m_d;
    std::unique_ptr<TDMFilho> m_dm;
    std::unique_ptr<TFListaFilho> m_lista;
    std::unique_ptr<TFCadastroFilho> m_cadastro;
};

// The small modal register of one child row: Confirmar saves and closes, Cancelar cancels.
class TFCadastroFilho : public TFCadastroBasicoPadrao
{
    Q_OBJECT

public:
    TFCadastroFilho(TModuloFilho &Modulo, const QString &Titulo, QWidget *parent = nullptr);
    ~TFCadastroFilho() override;

    TModuloFilho &ModuloFilho() const { return m_modulo; }

    void BtnConfirmarClick() override;
    void BtnCancelarClick() override;

private:
    TModuloFilho &m_modulo;
};

// The list of a parent's child rows, embedded in a panel of the parent's screen.
class TFListaFilho : public TFListaBasicoPadrao
{
    Q_OBJECT

public:
    explicit TFListaFilho(TModuloFilho &Modulo, QWidget *parent = nullptr);
    ~TFListaFilho() override;

    TModuloFilho &ModuloFilho() const { return m_modulo; }

    void BtnNovoClick() override;
    void BtnAlterarClick() override;
    void BtnApagarClick() override;

private:
    TModuloFilho &m_modulo;
};

// Gives the columns (field, caption) of a list their captions and makes them read-only: joined
// from other tables, or shown only.
void ColunasSoLeitura(DataSet &Lista, std::span<const std::pair<QString, QString>> Colunas);

// Calls `Marcado` on each row of `Lista` whose `Campo` tick is set, from the first; the cursor
// is put back and the controls enabled again, also when it throws.
void PercorreMarcados(DataSet &Lista, const QString &Campo, const std::function<void()> &Marcado);

// While a new row is inserted: whether the calling list already shows `Valor` in `Campo`. The
// list's controls are disabled and its cursor put back, also when this throws.
bool ValorNaListaChamada(DataSource *ListaChamada, const QString &Campo, const QVariant &Valor);
// The same with the list's text of `Campo` tested by `Igual`.
bool ValorNaListaChamada(DataSource *ListaChamada, const QString &Campo,
                         const std::function<bool(const QString &)> &Igual);
