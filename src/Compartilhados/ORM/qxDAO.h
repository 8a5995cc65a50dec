/*
 * Puts a typed, chainable interface for entity class T over the untyped base class, which builds
 * and runs the SQL. Conditions and order gather in the object through chained calls until a find
 * uses them up, and the rows found land in one list that First, Itens and the JSON methods read.
 * The methods here mostly convert arguments, cast the base's objects back to T or copy them for
 * the caller. Paging and change tracking combine several base calls whose order matters.
 */
#pragma once

#include "DTO.AtualizacaoApp.h"
#include "DTO.PageResult.h"
#include "Json/jsonbr.h"
#include "qxDAOClasse.h"
#include "qxFuncoesTexto.h"
#include "qxInterface.h"

#include <algorithm>
#include <memory>

// The generic data-access object of the entity class T (a described class with a constructor
// without arguments). Create it with New() and keep it for one short sequence of operations;
// the controllers make one per question.
template<class T>
class TqxDAO final : public iqxDAO<T>, private TqxDAOClasse
{
public:
    // On MySQL with CriaConMy the object works on a copy of the connection of its own
    // (connected here; Exception when it cannot be).
    TqxDAO(Connection *aConnection, bool CriaConMy)
        : TqxDAOClasse(T::ClasseEstatica(), std::make_unique<TObjectList<T>>(), aConnection, CriaConMy)
    {
    }
    // Chained methods return a plain reference, which does not keep the object alive. A chain
    // started on New() must finish in the same expression, or the shared pointer must be held
    // while the reference or Itens() is in use.
    static std::shared_ptr<TqxDAO> New(Connection *aConnection, bool CriaConMy = false)
    {
        return std::make_shared<TqxDAO>(aConnection, CriaConMy);
    }

    // The base name is spelled out because an unqualified call would find this override and
    // recurse without end.
    bool IsPg() const override { return TqxDAOClasse::IsPg(); }
    Connection *Conn() const override { return TqxDAOClasse::Conn(); }

    // The cast holds because the constructor gave the base T's own class description, from which
    // the object is created. With an empty list the result is a newly created T, so callers cannot
    // use null to detect "not found".
    std::unique_ptr<T> First() const override
    {
        return std::unique_ptr<T>(static_cast<T *>(FirstObjeto().release()));
    }
    // The reference belongs to this object and ends with it; ItensCopia gives objects that outlive
    // it.
    TObjectList<T> &Itens() const override { return static_cast<TObjectList<T> &>(Lista()); }
    std::unique_ptr<TObjectList<T>> ItensCopia() const override
    {
        auto copia = std::make_unique<TObjectList<T>>();
        CopiaItens(*copia);
        return copia;
    }
    QString FirstJson() const override
    {
        const std::unique_ptr<T> primeiro = First();
        return TJsonBr::ObjectToJsonString(primeiro.get(), false);
    }
    QString FirstGzip() const override { return CompactarTexto(FirstJson()); }
    QString ItensJson() const override { return TJsonBr::ObjectListToJsonString(&Itens(), false); }
    QString ItensGzip() const override { return CompactarTexto(ItensJson()); }

    // Adds nothing on PostgreSQL, or when the entity has no such column.
    TqxDAO &AddEmpresaID(int aValue) override { return Faz([&] { AddEmpresaIDClasse(aValue); }); }
    TqxDAO &AddWhere(const TCampoValor &aCampos) override { return AddWhere(TCamposValor{aCampos}); }
    TqxDAO &AddWhere(const TCamposValor &aCampos) override
    {
        return Faz([&] { AddWhereClasse(aCampos, tAddAnd); });
    }
    TqxDAO &AddWhere(const QString &aCampo, const QString &aValue, TCVWhere aTipoWhere) override
    {
        return AddWhere(NovoCampoValor(aCampo, aValue, aTipoWhere));
    }
    TqxDAO &AddWhere(const QString &aCampo, qint32 aValue, TCVWhere aTipoWhere) override
    {
        return AddWhere(NovoCampoValor(aCampo, aValue, aTipoWhere));
    }
    TqxDAO &AddWhere(const QString &aCampo, double aValue, TCVWhere aTipoWhere) override
    {
        return AddWhere(NovoCampoValor(aCampo, aValue, aTipoWhere));
    }
    TqxDAO &AddWhere(const QString &aCampo, const QDate &aValue, TCVWhere aTipoWhere) override
    {
        return AddWhere(NovoCampoValor(aCampo, aValue, aTipoWhere));
    }
    TqxDAO &AddWhere(const QString &aCampo, TDateTime aValue, TCVWhere aTipoWhere) override
    {
        return AddWhere(NovoCampoValor(aCampo, aValue, aTipoWhere));
    }
    TqxDAO &AddWhere(const QString &aCampo, bool aValue, TCVWhere aTipoWhere) override
    {
        return AddWhere(NovoCampoValor(aCampo, aValue, aTipoWhere));
    }
    // Without this deletion a string literal would pick the bool overload, since pointer to bool
    // is a built-in conversion and ranks above the one to QString. The condition would then
    // compare with true.
    TqxDAO &AddWhere(const QString &, const char *, TCVWhere) = delete;
    TqxDAO &AddWhereIn(const QString &aCampo, const QStringList &aValues) override
    {
        return AddWhere(NovoCampoValor(aCampo, aValues, twIn));
    }
    TqxDAO &AddWhereIn(const QString &aCampo, const QList<qint32> &aValues) override
    {
        return AddWhere(NovoCampoValor(aCampo, aValues, twIn));
    }
    TqxDAO &AddWhereNotIn(const QString &aCampo, const QStringList &aValues) override
    {
        return AddWhere(NovoCampoValor(aCampo, aValues, twNotIn));
    }
    TqxDAO &AddWhereNotIn(const QString &aCampo, const QList<qint32> &aValues) override
    {
        return AddWhere(NovoCampoValor(aCampo, aValues, twNotIn));
    }
    // The group is put in parentheses and joined to earlier conditions with "and": after a
    // condition a, the group b, c reads a and (b or c).
    TqxDAO &AddWhereOr(const TCamposValor &aCampos) override
    {
        return Faz([&] { AddWhereClasse(aCampos, tAddOr); });
    }
    TqxDAO &AddWhereIsNull(const QString &aCampo) override { return AddWhere(NovoCampoValorNulo(aCampo)); }
    TqxDAO &AddWhereIsNotNull(const QString &aCampo) override { return AddWhere(NovoCampoValorNaoNulo(aCampo)); }
    TqxDAO &AddWhereUpdateAt(const QString &aValue) override
    {
        return Faz([&] { AddWhereUpdateAtClasse(aValue); });
    }

    // Replaces an earlier order instead of adding to it; several columns go in one list.
    TqxDAO &Order(const TCamposOrder &aCampos) override { return Faz([&] { OrderClasse(aCampos); }); }
    TqxDAO &Order(const TCampoOrder &aCampos) override { return Order(TCamposOrder{aCampos}); }
    TqxDAO &Order(const QString &aCampo) override { return Order(NovoCampoOrder(aCampo, tcoCrescente, true)); }
    // Starts a new select and drops the conditions and order gathered so far, so call it before
    // AddWhere and Order. CamposAgrupado does the same.
    TqxDAO &Campos(const QStringList &aCampos) override { return Faz([&] { CamposClasse(aCampos); }); }
    TqxDAO &CamposAgrupado(const TCamposAgrupado &aCampos) override
    {
        return Faz([&] { CamposAgrupadoClasse(aCampos); });
    }

    // A Limit of 0 reads all rows. The conditions are used up, even when the query fails.
    TqxDAO &Find(int Limit = 0) override { return Faz([&] { FindClasse(Limit); }); }
    TqxDAO &FindOffset(int Limit, int Offset) override { return Faz([&] { FindOffsetClasse(Limit, Offset); }); }
    // Keeps conditions and order, so a find with the same filter can follow.
    int Count() override { return CountClasse(); }
    // The field belongs to the dataset that stays open in this object, so read it before the next
    // operation.
    Field *FindField(const QString &aField) override { return FindFieldClasse(aField); }
    void ExecuteQuery(const QString &aQuery) override { ExecuteQueryClasse(aQuery); }

    std::unique_ptr<TPageResult<T>> FindPage(int Limit, int Offset) override;

    // aValue is changed as well: after the write it is read again from the database.
    void InsertOrUpdate(T &aValue, int Empresa_Id = 0) override { InsertOrUpdateClasse(aValue, Empresa_Id); }
    TqxDAO &Insert(bool IgnoreAutoInc, TObjectList<T> &Lista, int Empresa_Id = 0) override
    {
        return Faz([&] { InsertClasse(IgnoreAutoInc, Lista, Empresa_Id); });
    }
    TqxDAO &InsertSemPkERetorno(const T &Item) override { return Faz([&] { InsertSemPkERetornoClasse(Item); }); }
    // Updates and deletes take their conditions from the arguments. Conditions gathered with
    // AddWhere do not narrow them and remain for the next read.
    TqxDAO &Update(const T &aValue) override { return Faz([&] { UpdateClasse(aValue); }); }
    TqxDAO &Update(const QStringList &aCampos, const T &aValue) override
    {
        return Faz([&] { UpdateClasse(aCampos, aValue); });
    }
    TqxDAO &Update(const TCamposValor &aCampos, const TCamposValor &aChaves) override
    {
        return Faz([&] { UpdateClasse(aCampos, aChaves); });
    }
    TqxDAO &Delete(const QString &aField, int aValue, int Empresa_Id = 0) override
    {
        return Faz([&] { DeleteClasse(aField, aValue, Empresa_Id); });
    }
    TqxDAO &Delete(const TCamposValor &aCampos, int Empresa_Id = 0) override
    {
        return Faz([&] { DeleteClasse(aCampos, Empresa_Id); });
    }
    // Fills a list of its own; Itens() and the database stay untouched.
    std::unique_ptr<TObjectList<T>> LoadFromExcel(const QString &aFileName,
                                                  const QMap<QString, QString> &aMapFields) override
    {
        auto lista = std::make_unique<TObjectList<T>>();
        LoadFromExcelClasse(aFileName, aMapFields, *lista);
        return lista;
    }

    QString UltimoUpdateData(int Empresa_Id) override { return UltimoUpdateDataClasse(Empresa_Id); }
    QString UltimoUpdate(int Empresa_Id) override { return CompactarTexto(UltimoUpdateDataClasse(Empresa_Id)); }
    // The base already returns this text compressed, unlike UltimoUpdateDataClasse, so it is not
    // compressed again.
    QString UltimoUpdateCl(const QString &CnpjEmitente) override { return UltimoUpdateClClasse(CnpjEmitente); }
    TqxDAO &FindUpdate(TAtualizacaoApp<T> &att) override;

private:
    // Lets the base's void methods be chained. f runs before the return, so lambdas may capture
    // the caller's arguments by reference.
    template<class F>
    TqxDAO &Faz(F &&f)
    {
        f();
        return *this;
    }
};

template<class T>
std::unique_ptr<TPageResult<T>> TqxDAO<T>::FindPage(int Limit, int Offset)
{
    // FindOffsetClasse takes a limit of 0 as "no limit" and would drop the offset, so the limit is
    // at least 1: FindPage(0, -5) reads one row from offset 0.
    Limit = std::max(Limit, 1);
    Offset = std::max(Offset, 0);
    auto pagina = std::make_unique<TPageResult<T>>();
    pagina->Limit = Limit;
    pagina->Offset = Offset;
    int total = 0;
    try {
        // The count comes first because it keeps the conditions, while FindOffsetClasse clears
        // them. The two early exits never reach that clearing and call LimpaCondicoes themselves.
        total = CountClasse();
    } catch (...) {
        LimpaCondicoes();
        throw;
    }
    pagina->TotalItems = total;
    pagina->HasNextPage = false;
    if (total == 0) {
        LimpaCondicoes();
        return pagina;
    }
    FindOffsetClasse(Limit, Offset);
    pagina->SetItems(ItensCopia());
    // With 25 rows and Limit 10, Offset 10 gives 10 + 10 < 25, so another page follows; Offset 20
    // gives 5 + 20 = 25, so none does.
    pagina->HasNextPage = pagina->Items->Count() + Offset < total;
    return pagina;
}

template<class T>
TqxDAO<T> &TqxDAO<T>::FindUpdate(TAtualizacaoApp<T> &att)
{
    // Totals are computed for page 1 alone. On later pages att keeps what the caller put there,
    // and DataInicio and Empresa_id must stay the same for the pages to fit together.
    if (att.Pagina == 1) {
        const TContagemAtualizacao contagem = ContaAtualizacoes(att.DataInicio, att.Empresa_id);
        att.QtdRegistros = contagem.QtdRegistros;
        att.QtdPagina = contagem.QtdPagina;
        att.MaxDate = contagem.MaxDate;
    }
    auto dados = std::make_unique<TObjectList<T>>();
    PaginaAtualizacao(att.Pagina, att.DataInicio, att.Empresa_id, *dados);
    att.Dados = std::move(dados);
    return *this;
}
