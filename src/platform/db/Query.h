#pragma once

#include "Field.h"
#include "Param.h"

#include <QHash>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <memory_resource>
#include <optional>
#include <vector>

class AnaliseSql;
class Connection;

// A statement with named ":name" parameters on a Connection. Open() runs it and reads every
// row into memory; the rows are then read in order through the cursor and the fields.
// Changing the statement closes the query and finds its parameters again, keeping the values
// of those whose names stay. A query is used by one thread at a time; it may move to another
// thread between runs (it then runs on that thread's handle of the connection).
class Query
{
public:
    explicit Query(Connection *conexao = nullptr);
    virtual ~Query();
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    // Borrowed: the connection must outlive the query, or tell it when it goes (it does).
    Connection *GetConnection() const { return m_conexao; }
    void SetConnection(Connection *conexao);

    // The statement as lines; SQLText() gives each line followed by a line break.
    const QStringList &SQL() const { return m_sql; }
    QString SQLText() const;
    void SetSQL(const QString &texto);
    void SetSQL(const QStringList &linhas);
    void AddSQL(const QString &linha);
    void ClearSQL();

    Params &GetParams() { return m_params; }
    const Params &GetParams() const { return m_params; }
    int ParamCount() const { return m_params.Count(); }
    // Throws Exception when the statement has no such parameter.
    Param &ParamByName(const QString &nome) { return m_params.ParamByName(nome); }
    [[nodiscard]] Param *FindParam(const QString &nome) { return m_params.FindParam(nome); }

    // Keeps the statement prepared on the server between runs (re-prepared only when the
    // text or the thread changes). Off: a statement with parameters is prepared for each run.
    bool AutoPrepare() const { return m_autoPrepara; }
    void SetAutoPrepare(bool ligado);

    // Run the statement. Failures throw EDatabaseError with the server's text, after the
    // connection's error hook saw them. An empty statement throws Exception. A statement that
    // begins or ends a transaction is the connection's StartTransaction, Commit or Rollback
    // (see Connection) and gives no rows.
    void Open();
    void ExecSQL();
    void Close();
    bool Active() const { return m_ativa; }
    int RowsAffected() const { return m_linhasAfetadas; }
    // The key the server generated for the last INSERT (MySQL's LAST_INSERT_ID); null when none.
    const QVariant &LastInsertId() const { return m_ultimoId; }

    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    // 1-based; 0 when there is no row.
    int RecNo() const { return m_atual + 1; }
    void SetRecNo(int numero);
    int RecordCount() const { return int(m_linhas.size()); }
    bool IsEmpty() const { return m_linhas.empty(); }

    // Fields of the open result, in the statement's order. A repeated column name gets "_1",
    // "_2" ... appended, as a field name must be unique.
    int FieldCount() const { return int(m_campos.size()); }
    Field &FieldAt(int indice) { return *m_campos.at(std::size_t(indice)); }
    // Found without case; nullptr when there is none.
    [[nodiscard]] Field *FindField(const QString &nome) const;
    // Throws Exception when there is no such field.
    Field &FieldByName(const QString &nome) const;

    // Editing, for the datasets built on this class. The plain query is read-only: Edit,
    // Append and ApplyUpdates throw Exception; it holds no pending change to cancel.
    virtual void Edit();
    virtual void Append();
    virtual void ApplyUpdates();
    virtual bool UpdatesPending() const { return false; }
    virtual void CancelUpdates() {}

    // Nested: controls attached to the query stop following it until the last Enable.
    void DisableControls() { ++m_controlesDesligados; }
    void EnableControls();
    bool ControlsDisabled() const { return m_controlesDesligados > 0; }

protected:
    // A row's values. The rows read by Open() lie in the query's blocks (m_blocos); a row made
    // otherwise, or copied, has its own.
    using Linha = std::pmr::vector<QVariant>;

    // The value of a column on the current row; null without one. A subclass that answers
    // otherwise overrides it and sets m_valorProprio, so that fields ask it. The value stays
    // where it is until the row or the query changes.
    virtual const QVariant &ValorDoCampo(int indice) const;
    // The current row's stored value of a column; null without a row.
    const QVariant &ValorDaLinhaAtual(int indice) const
    {
        // A negative row number turns into a large unsigned one.
        if (std::size_t(m_atual) >= m_linhas.size())
            return Nulo();
        return m_linhas[std::size_t(m_atual)][std::size_t(indice)];
    }
    static const QVariant &Nulo();
    // Called after the statement or connection changed, before anything else happens.
    virtual void AoMudarComando() {}
    // Called at the end of Open(), the rows read; and at the start of Close().
    virtual void AoAbrir() {}
    virtual void AoFechar() {}

    // Where Open() puts the rows' values: released in one go when the query closes, after the
    // rows (declared before them, so it also outlives them).
    std::optional<std::pmr::monotonic_buffer_resource> m_blocos;
    std::vector<Linha> m_linhas;
    std::vector<std::unique_ptr<Field>> m_campos;
    int m_atual = -1;
    bool m_eof = true;
    bool m_bof = true;
    bool m_valorProprio = false;

private:
    friend class Connection;
    friend class Field;

    void MudouSQL();
    void DescartaQsql();
    const AnaliseSql &Analise();
    QSqlQuery &Executa();
    bool ExecutaComLiterais(QSqlQuery &q);
    void DesalocaPg(QSqlQuery &q);
    void AnotaResultado(QSqlQuery &q);
    void LeCampos(const QSqlQuery &q);
    void LeLinhas(QSqlQuery &q);
    // From the connection (with its lock held).
    void SoltaHandle(const QString &nomeHandle);
    void ConexaoLiberada();

    Connection *m_conexao = nullptr;
    QStringList m_sql;
    Params m_params;
    std::unique_ptr<AnaliseSql> m_analise;
    QHash<QString, int> m_indiceCampos;
    bool m_autoPrepara = false;
    std::optional<QSqlQuery> m_qsql;
    QString m_handleDoQsql;
    std::uint64_t m_threadDoQsql = 0;
    bool m_preparado = false;
    QString m_nomePreparadoPg;
    QString m_assinaturaPg;
    bool m_ativa = false;
    int m_linhasAfetadas = -1;
    QVariant m_ultimoId;
    int m_controlesDesligados = 0;
};

// Makes the queries that the data layer keeps for itself (the query pool and wrapper), so
// an editable dataset can take the plain query's place. Default: a plain Query.
using FabricaDeQuery = std::function<std::unique_ptr<Query>(Connection *conexao)>;
std::unique_ptr<Query> CriaQuery(Connection *conexao);
// Returns the factory that was in force; an empty one restores the default.
FabricaDeQuery DefineFabricaDeQuery(FabricaDeQuery fabrica);

// Inline: a row-by-row read of every field of a large result spends much of its time here.
inline const QVariant &Field::Value() const
{
    return m_query.m_valorProprio ? m_query.ValorDoCampo(m_indice) : m_query.ValorDaLinhaAtual(m_indice);
}
