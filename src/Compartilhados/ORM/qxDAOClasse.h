#pragma once

#include "DTO.CampoAgrupado.h"
#include "DTO.CampoOrder.h"
#include "DTO.CampoValor.h"
#include "qxParam.h"
#include "qxRTTILinhas.h"
#include "qxSQL.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class Connection;
class Field;
class Query;
class TqxQuery;

// The data-access object of one entity class, without the class's type: TqxDAO<T> (qxDAO.h)
// puts the typed interface on it. It accumulates conditions and an ordering, renders the
// statements through the SQL builder, runs them on queries borrowed from the pool (or its own
// query) and maps the rows into entities. Used by one thread at a time.
//
// Conditions, orderings and groupings are consumed by the reading operations: Find, FindOffset,
// FindPage and FindField clear them after their query (also when it fails; FindField only when
// it succeeds); Campos and CamposAgrupado clear them first; Count keeps them.
class TqxDAOClasse
{
public:
    // lista: the owning result list, of the entity class. Throws when the MySQL copy of the
    // connection (CriaConMy) cannot connect.
    TqxDAOClasse(const TqxClasse &classe, std::unique_ptr<TqxListaObjetos> lista, Connection *aConnection,
                 bool CriaConMy);
    virtual ~TqxDAOClasse();
    TqxDAOClasse(const TqxDAOClasse &) = delete;
    TqxDAOClasse &operator=(const TqxDAOClasse &) = delete;

    // Data rows (after the titles) a spreadsheet import reads at most; a larger sheet is refused
    // before any entity is made.
    static constexpr int LinhasMaximasPlanilha = 100000;

    bool IsPg() const { return !m_mysql; }
    Connection *Conn() const;

protected:
    // ---- conditions, ordering, select shape ----
    void AddEmpresaIDClasse(int aValue);
    void AddWhereClasse(const TCamposValor &aCampos, TTipoAddWhere aTipo);
    void OrderClasse(const TCamposOrder &aCampos);
    void CamposClasse(const QStringList &aCampos);
    void CamposAgrupadoClasse(const TCamposAgrupado &aCampos);
    void AddWhereUpdateAtClasse(const QString &aValue);

    // ---- reading ----
    // Failures reach the caller as a plain Exception with the same message.
    void FindClasse(int Limit);
    void FindOffsetClasse(int Limit, int Offset);
    int CountClasse();
    // The field of the open result; valid until the next operation. Null when there is none.
    Field *FindFieldClasse(const QString &aField);
    void ExecuteQueryClasse(const QString &aQuery);
    // A new entity holding a copy of the first row's values (blank without rows).
    std::unique_ptr<TqxObjeto> FirstObjeto() const;
    // Copies of every entity of the result, appended to destino.
    void CopiaItens(TqxListaObjetos &destino) const;
    TqxListaObjetos &Lista() const { return *m_lista; }

    // ---- writing ----
    void InsertOrUpdateClasse(TqxObjeto &aValue, int Empresa_Id);
    void InsertClasse(bool IgnoreAutoInc, TqxListaObjetos &Lista, int Empresa_Id);
    void InsertSemPkERetornoClasse(const TqxObjeto &Item);
    void UpdateClasse(const TqxObjeto &aValue);
    void UpdateClasse(const QStringList &aCampos, const TqxObjeto &aValue);
    void UpdateClasse(const TCamposValor &aCampos, const TCamposValor &aChaves);
    void DeleteClasse(const QString &aField, int aValue, int Empresa_Id);
    void DeleteClasse(const TCamposValor &aCampos, int Empresa_Id);
    void LoadFromExcelClasse(const QString &aFileName, const QMap<QString, QString> &aMapFields,
                             TqxListaObjetos &destino) const;

    // ---- change tracking ----
    // "yyyy-mm-dd hh:nn:ss" of the newest updated_at (1899-12-30 00:00:00 without rows).
    QString UltimoUpdateDataClasse(int Empresa_Id);
    QString UltimoUpdateClClasse(const QString &CnpjEmitente);
    // One page (from 1) of the rows changed after DataInicio into destino; page 1 also gives
    // the number of rows and pages and the newest change.
    struct TContagemAtualizacao
    {
        int QtdRegistros = 0;
        int QtdPagina = 0;
        TDateTime MaxDate;
    };
    void PaginaAtualizacao(int Pagina, TDateTime DataInicio, int Empresa_id, TqxListaObjetos &destino);
    TContagemAtualizacao ContaAtualizacoes(TDateTime DataInicio, int Empresa_id);

    const TqxRTTILinhas &Rtti() const { return m_rtti; }
    // Drops the conditions and the ordering.
    void LimpaCondicoes() { LimpaFiltros(); }

private:
    void PreparaSelect();
    void AdicionaWhere(const QString &texto);
    QString MontaSQL() const;
    void LimpaFiltros();
    // Every statement text of the own query goes through here.
    void DefineTexto(const QString &texto);
    // A select shape chosen by the caller: the statement without WHERE, the conditions cleared.
    void NovaForma(const QString &select);
    void ExecutaComando(const QString &texto, const TqxParams &params) const;
    void GravaPg(TqxObjeto &aValue);
    void GravaMySql(TqxObjeto &aValue, int Empresa_Id);
    // True when the entity's key was 0 and a key was drawn from its sequence.
    bool GeraChavePg(TqxObjeto &aValue) const;
    void AvancaSequencia(const TqxObjeto &aValue) const;
    void ReleItem(TqxObjeto &aValue) const;
    QStringList ColunasChave() const;
    QString NomeTabela() const;
    TDateTime LeDataDoTexto(const QString &campo);
    void CondicoesDeAtualizacao(TDateTime DataInicio, int Empresa_id);

    std::unique_ptr<TqxQuery> m_query;
    bool m_mysql;
    std::unique_ptr<TqxListaObjetos> m_lista;
    TqxSQLClasse m_sql;
    TqxRTTILinhas m_rtti;
    QString m_where;
    QString m_order;
    TqxParams m_params;
    // The statement FindField replaced, put back by the next operation that needs the select.
    std::optional<QStringList> m_textoAntesDeFindField;
};
