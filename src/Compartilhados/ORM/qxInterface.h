#pragma once

#include "DTO.CampoAgrupado.h"
#include "DTO.CampoOrder.h"
#include "DTO.CampoValor.h"
#include "DTO.PageResult.h"
#include "qxReflexao.h"

#include "util/DateTime.h"

#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

class Connection;
class Field;
template<class T>
class TAtualizacaoApp;

// The one interface through which the system reads and writes the entities of class T. Most
// operations return the interface itself, so a caller writes conditions, ordering, query and
// result in one expression:
//
//   auto dao = TqxDAO<TCidade>::New(conexao);
//   dao->AddWhere(u"uf"_s, u"SP"_s, twIgual).Order(u"nome"_s).Find(0);
//   for (TCidade *c : dao->Itens()) ...
//
// Conditions on names the entity does not map vanish without notice. Database failures are
// thrown as Exception (EDatabaseError for the writing operations). "Not found" is no error:
// an empty result, a blank First(), a count of 0, a null FindField().
template<class T>
class iqxDAO
{
public:
    virtual ~iqxDAO() = default;

    virtual bool IsPg() const = 0;
    virtual Connection *Conn() const = 0;

    // ---- results of the last read ----
    // A new entity with the first row's values; a blank one without rows.
    virtual std::unique_ptr<T> First() const = 0;
    // First() as JSON without class names, and that JSON compressed (CompactarTexto).
    virtual QString FirstJson() const = 0;
    virtual QString FirstGzip() const = 0;
    // The object's own list: valid until the next reading operation or the object's end.
    virtual TObjectList<T> &Itens() const = 0;
    // A new list of copies, owned by the caller.
    virtual std::unique_ptr<TObjectList<T>> ItensCopia() const = 0;
    // Itens() as a JSON array without class names, and that JSON compressed.
    virtual QString ItensJson() const = 0;
    virtual QString ItensGzip() const = 0;

    // ---- conditions ----
    // MySQL only: the rows of the company (nothing for an entity without empresa_id).
    virtual iqxDAO &AddEmpresaID(int aValue) = 0;
    virtual iqxDAO &AddWhere(const TCampoValor &aCampos) = 0;
    virtual iqxDAO &AddWhere(const TCamposValor &aCampos) = 0;
    virtual iqxDAO &AddWhere(const QString &aCampo, const QString &aValue, TCVWhere aTipoWhere) = 0;
    virtual iqxDAO &AddWhere(const QString &aCampo, qint32 aValue, TCVWhere aTipoWhere) = 0;
    virtual iqxDAO &AddWhere(const QString &aCampo, double aValue, TCVWhere aTipoWhere) = 0;
    virtual iqxDAO &AddWhere(const QString &aCampo, const QDate &aValue, TCVWhere aTipoWhere) = 0;
    virtual iqxDAO &AddWhere(const QString &aCampo, TDateTime aValue, TCVWhere aTipoWhere) = 0;
    virtual iqxDAO &AddWhere(const QString &aCampo, bool aValue, TCVWhere aTipoWhere) = 0;
    // A bare character literal would become a Boolean: pass a QString.
    iqxDAO &AddWhere(const QString &, const char *, TCVWhere) = delete;
    virtual iqxDAO &AddWhereIn(const QString &aCampo, const QStringList &aValues) = 0;
    virtual iqxDAO &AddWhereIn(const QString &aCampo, const QList<qint32> &aValues) = 0;
    virtual iqxDAO &AddWhereNotIn(const QString &aCampo, const QStringList &aValues) = 0;
    virtual iqxDAO &AddWhereNotIn(const QString &aCampo, const QList<qint32> &aValues) = 0;
    // The conditions joined by " or ", kept together against the other conditions.
    virtual iqxDAO &AddWhereOr(const TCamposValor &aCampos) = 0;
    virtual iqxDAO &AddWhereIsNull(const QString &aCampo) = 0;
    virtual iqxDAO &AddWhereIsNotNull(const QString &aCampo) = 0;
    // Rows changed after aValue; "todos" (exactly) or a blank text add nothing.
    virtual iqxDAO &AddWhereUpdateAt(const QString &aValue) = 0;

    // ---- ordering and select shape ----
    // A second Order replaces the first.
    virtual iqxDAO &Order(const TCamposOrder &aCampos) = 0;
    virtual iqxDAO &Order(const TCampoOrder &aCampos) = 0;
    virtual iqxDAO &Order(const QString &aCampo) = 0;
    // Select only these columns (before the conditions of the query: it clears them).
    virtual iqxDAO &Campos(const QStringList &aCampos) = 0;
    virtual iqxDAO &CamposAgrupado(const TCamposAgrupado &aCampos) = 0;

    // ---- reading ----
    // Every row (Limit 0 or below) or the first Limit rows into Itens().
    virtual iqxDAO &Find(int Limit = 0) = 0;
    virtual iqxDAO &FindOffset(int Limit, int Offset) = 0;
    // One page of the rows the conditions select, with their total: a limit below 1 reads 1
    // row, a negative offset starts at 0. The caller owns the page.
    virtual std::unique_ptr<TPageResult<T>> FindPage(int Limit, int Offset) = 0;
    // The number of rows the conditions select; the conditions stay for the next query.
    virtual int Count() = 0;
    // The column of the first row's result; valid until the next operation. Null when none.
    virtual Field *FindField(const QString &aField) = 0;
    virtual void ExecuteQuery(const QString &aQuery) = 0;

    // ---- writing ----
    // Inserts or updates the entity and reads it back: its key, defaults and joined columns.
    virtual void InsertOrUpdate(T &aValue, int Empresa_Id = 0) = 0;
    // One INSERT of every entity; keys are not read back.
    virtual iqxDAO &Insert(bool IgnoreAutoInc, TObjectList<T> &Lista, int Empresa_Id = 0) = 0;
    // PostgreSQL only: inserts or edits the row without writing its key or reading it back.
    virtual iqxDAO &InsertSemPkERetorno(const T &Item) = 0;
    virtual iqxDAO &Update(const T &aValue) = 0;
    virtual iqxDAO &Update(const QStringList &aCampos, const T &aValue) = 0;
    // Sets aCampos in every row that matches all of aChaves.
    virtual iqxDAO &Update(const TCamposValor &aCampos, const TCamposValor &aChaves) = 0;
    virtual iqxDAO &Delete(const QString &aField, int aValue, int Empresa_Id = 0) = 0;
    virtual iqxDAO &Delete(const TCamposValor &aCampos, int Empresa_Id = 0) = 0;
    // aMapFields: property name -> column title. Throws when the file cannot be read.
    virtual std::unique_ptr<TObjectList<T>> LoadFromExcel(const QString &aFileName,
                                                          const QMap<QString, QString> &aMapFields) = 0;

    // ---- change tracking ----
    virtual QString UltimoUpdateData(int Empresa_Id) = 0;
    virtual QString UltimoUpdate(int Empresa_Id) = 0;
    virtual QString UltimoUpdateCl(const QString &CnpjEmitente) = 0;
    // Fills att.Dados with page att.Pagina of the rows changed after att.DataInicio. Page 1
    // also sets QtdRegistros, QtdPagina and MaxDate, the newest change: the caller's next
    // DataInicio. DataInicio itself stays, so every page of the set reads the same rows.
    virtual iqxDAO &FindUpdate(TAtualizacaoApp<T> &att) = 0;
};
