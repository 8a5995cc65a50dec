#pragma once

#include "DataSetField.h"
#include "DataSetOrdenacao.h"
#include "Query.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class DataSource;
class TFiltroExpressao;

enum class TDataSetState { Inactive, Browse, Edit, Insert };

// What the dataset tells the data sources attached to it.
enum class TEventoDados {
    Estado,      // the state changed
    Registro,    // another record became current
    Campo,       // a field of the current record changed
    Conjunto,    // rows came, went or moved (open, refresh, post, delete, filter, sort)
    Atualiza,    // controls must write their pending text to the fields (before a post)
};

// Called around the dataset's operations. A Before... handler that throws stops the operation.
struct TDataSetEventos
{
    using Evento = std::function<void(DataSet &)>;
    Evento BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    Evento BeforeInsert, OnNewRecord, AfterInsert;
    Evento BeforeEdit, AfterEdit;
    Evento BeforePost, AfterPost, AfterCancel;
    Evento BeforeDelete, AfterDelete;
    Evento AfterScroll;
};

struct TLocateOptions
{
    bool caseInsensitive = false;
    bool partialKey = false;   // texts: the field begins with the value
};

// An editable query with cached updates. Open() reads every row; the rows are then browsed in
// view order (after the in-memory filter and sort), edited in an edit buffer (Edit, Append,
// Insert, Post, Cancel, Delete) and kept as pending changes until ApplyUpdates() writes them
// to the updating table as INSERT, UPDATE (only the changed columns) and DELETE by key, with
// bound values, in one transaction. Appending fills the table's server defaults (read from the
// catalogue: a nextval() default draws the key from its sequence) before OnNewRecord.
//
// Moving to another record posts a pending edit first. Fields and the cursor methods of Query
// read the same rows, so a DataSet can stand where a Query is expected.
class DataSet : public Query
{
public:
    explicit DataSet(Connection *conexao = nullptr);
    ~DataSet() override;

    TDataSetEventos &Eventos() { return m_eventos; }

    // Opening and closing. Open() and Refresh() throw EDatabaseError as Query::Open does.
    void Open();
    void Close();
    // Runs the statement again and returns to the record that was current (by its key when
    // the key is known, else by its number). A pending edit is posted first; pending cached
    // changes are dropped. When that record is gone, none is chosen (below); the cursor stays at
    // the same number.
    void Refresh();
    TDataSetState State() const;

    // Whether the current record stands for the user's choice. After a Refresh that lost the
    // record that was current, no record does until the cursor is put on one (First, Next,
    // SetRecNo, a Locate that finds one...) or Escolhe() is called (a control's user picked the
    // current record); lists ask for a row meanwhile. Opening or closing makes the current record
    // the chosen one again. The attached controls are told.
    bool SemEscolha() const { return m_semEscolha; }
    void Escolhe();
    // No record stands for the user's choice any more (the one chosen is known to be gone).
    void Desescolhe();

    // The cursor, in view order. Each move posts a pending edit first.
    void First();
    void Next();
    void Prior();
    void Last();
    void SetRecNo(int numero);
    // Moves to the first record whose fields (names separated by ";") hold the values, compared
    // by the fields' types. False, and the cursor stays, when none does.
    bool Locate(const QString &campos, const QVariantList &valores, TLocateOptions opcoes = {});
    bool Locate(const QString &campo, const QVariant &valor, TLocateOptions opcoes = {})
    {
        return Locate(campo, QVariantList{valor}, opcoes);
    }

    // Fields of the open dataset.
    // Query::FieldAt() and Query::FieldByName() give the same columns as plain Fields.
    TField &FieldAt(int indice) const { return *m_camposEditaveis.at(std::size_t(indice)); }
    [[nodiscard]] TField *FindField(const QString &nome) const;
    // Throws Exception when there is no such field.
    TField &FieldByName(const QString &nome) const;
    // The settings of a field by name (without case), kept while the dataset lives.
    TFieldOptions &FieldOptions(const QString &nome);

    // Editing. Edit() on an empty result appends instead. Post() throws Exception when a
    // required field is NULL, leaving the record in edit. Delete() removes the current record
    // (a record being appended is cancelled instead).
    void Edit() override;
    void Append() override;
    void Insert();
    void Post();
    void Cancel();
    void Delete();
    // Posts when editing or inserting.
    void CheckBrowseMode();

    // The table the cached changes are written to, and its key fields ("a;b"). Unset, the table
    // is the first one after FROM in the statement and the key its primary key in the catalogue.
    void SetUpdatingTable(const QString &tabela) { m_tabelaDeclarada = tabela; }
    QString UpdatingTable() const;
    void SetKeyFields(const QString &campos) { m_chavesDeclaradas = campos; }
    // The key fields in use; reads the catalogue when none were declared.
    QStringList KeyFields();

    // Writes the pending changes (posting a pending edit first) in one transaction. On success
    // the cache is committed: the records hold no pending change and their old values are the
    // stored ones. On failure the transaction is rolled back, every change stays pending and
    // the error is thrown (EDatabaseError from the server, Exception for a record the table no
    // longer holds or a table without key).
    void ApplyUpdates() override;
    // Nothing left to commit after ApplyUpdates(); kept for the callers that commit explicitly.
    void CommitUpdates() {}
    // Drops every pending change: edited records get their stored values back, appended ones go
    // and deleted ones come back. The database is not touched.
    void CancelUpdates() override;
    bool UpdatesPending() const override { return !m_pendentes.empty(); }

    // In-memory sort, "f1, f2 DESC" (kept as given); empty restores the query's order. Throws
    // Exception for a malformed text or an unknown field (the sort then stays as it was).
    const QString &IndexFieldNames() const { return m_indice; }
    void SetIndexFieldNames(const QString &texto);

    // In-memory filter (see TFiltroExpressao). The text is checked when filtering is on and the
    // dataset open; a text that fails throws Exception and the filter stays as it was.
    const QString &Filter() const { return m_filtro; }
    void SetFilter(const QString &texto);
    bool Filtered() const { return m_filtrado; }
    void SetFiltered(bool ligado);
    bool FilterCaseInsensitive() const { return m_filtroSemCaixa; }
    void SetFilterCaseInsensitive(bool semCaixa);

    // Nested: attached controls stop following the dataset until the last EnableControls(),
    // which tells them everything changed.
    void DisableControls();
    void EnableControls();

    // The value of a field on any row of the view (0-based), the edit buffer on the current row.
    QVariant ValorNaLinha(int linha, int campo) const;

    // Used by TField.
    void GravaValor(TField &campo, const QVariant &valor);
    QVariant ValorAntigo(int campo) const;

protected:
    const QVariant &ValorDoCampo(int indice) const override;
    void AoMudarComando() override;
    void AoAbrir() override;
    void AoFechar() override;

private:
    friend class DataSource;
    struct Catalogo;
    enum class Situacao { Inalterada, Modificada, Inserida, Excluida, Provisoria };
    struct InfoLinha
    {
        Situacao situacao = Situacao::Inalterada;
        Linha original;                 // stored values of an edited or deleted record
        std::vector<bool> atribuidos;   // columns set on an appended record
        double ordem = 0;               // place in the query's order
    };

    void Anexa(DataSource *fonte);
    void Desanexa(DataSource *fonte);
    void Notifica(TEventoDados evento, TField *campo = nullptr);
    void Dispara(const TDataSetEventos::Evento &evento);
    void ExigeAberto() const;
    void Limpa();
    void PreparaLinhas();
    // Filters and (unless told not to, for a view already in order) sorts the rows again.
    void Reorganiza(std::optional<int> idAtual, bool ordena = true);
    void AplicaFiltro();
    void AplicaNovoFiltro();
    template<typename T>
    void MudaFiltro(T &membro, const T &valor);
    [[nodiscard]] std::unique_ptr<TFiltroExpressao> CompilaFiltro() const;
    void Ordena();
    [[nodiscard]] std::optional<int> PosicaoDoId(int id) const;
    void MoveCursor(const std::function<void()> &movimento);
    void NovoRegistro(int posicao);
    void DescartaNovo();
    static bool MesmoValor(FieldType tipo, const QVariant &a, const QVariant &b);
    [[nodiscard]] Linha *LinhaDoId(int id);
    void RemoveLinhaDoId(int id);
    void PreencheDefaults();
    void EncerraEdicao();
    void Registra(int id);
    const Catalogo &CatalogoDaTabela();
    struct ChaveGerada
    {
        Linha *linha;
        int campo;
        QVariant valor;
    };
    void EscreveAlteracao(int id, Linha *atual, Connection &conexao, std::vector<ChaveGerada> &geradas);
    void EscreveInsercao(const InfoLinha &info, Linha &atual, Connection &conexao, std::vector<ChaveGerada> &geradas);
    void EscreveAtualizacao(const InfoLinha &info, const Linha &atual, Connection &conexao);
    void EscreveExclusao(const InfoLinha &info, Connection &conexao);
    struct Vinculo;
    static void PreparaComando(Query &comando, const QString &sql, const std::vector<Vinculo> &vinculos);
    QString CondicaoDaChave(const Linha &valores, std::vector<Vinculo> &vinculos);
    QString RegistroSumiu() const;
    void ConfirmaCache();

    TDataSetEventos m_eventos;
    std::map<QString, TFieldOptions> m_opcoes;
    std::vector<std::unique_ptr<TField>> m_camposEditaveis;
    std::vector<DataSource *> m_fontes;
    int m_controlesDesligados = 0;

    TDataSetState m_estado = TDataSetState::Inactive;
    std::vector<int> m_ids;                 // row ids, parallel to m_linhas (the view)
    std::vector<Linha> m_ocultas;           // rows the filter hides
    std::vector<int> m_idsOcultas;
    std::vector<InfoLinha> m_info;          // by row id
    std::vector<int> m_pendentes;           // ids in order of their first change
    Linha m_buffer;
    std::vector<bool> m_bufferAtribuidos;
    int m_atualAntesDeInserir = -1;

    QString m_indice;
    QList<TChaveOrdenacao> m_chaves;
    QString m_filtro;
    bool m_filtrado = false;
    bool m_filtroSemCaixa = false;
    std::unique_ptr<TFiltroExpressao> m_expressao;

    bool m_semEscolha = false;

    QString m_tabelaDeclarada;
    QString m_chavesDeclaradas;
    std::unique_ptr<Catalogo> m_catalogo;
};
