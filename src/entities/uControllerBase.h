#pragma once

#include "uDM1.h"

#include "db/Connection.h"
#include "qxDAO.h"
#include "qxRTTIHelper.h"

#include <memory>

// What every controller does: a new data-access object on the main connection per question,
// the rows ordered by the table's key so that "the first" row is always the same one.
namespace ControllerBase {

template<class T>
std::shared_ptr<iqxDAO<T>> DAO()
{
    return TqxDAO<T>::New(TDM1::GetConn(), true);
}

// The key columns of T on the object's dialect, ascending; empty when T has no key there.
template<class T>
TCamposOrder OrdemDaChave(const iqxDAO<T> &dao)
{
    TCamposOrder ordem;
    for (const TqxPropriedade *p : T::ClasseEstatica().Propriedades()) {
        if (IsPK(*p, dao.IsPg()) && !IsIgnore(*p, dao.IsPg()))
            ordem.append(TCampoOrder(dao.IsPg() ? GetNomeCampoPg(*p) : GetNomeCampoMy(*p), tcoCrescente));
    }
    return ordem;
}

// The rows matching every condition, in key order.
template<class T>
std::shared_ptr<iqxDAO<T>> Busca(const TCamposValor &condicoes, int limite)
{
    std::shared_ptr<iqxDAO<T>> dao = DAO<T>();
    if (!condicoes.isEmpty())
        dao->AddWhere(condicoes);
    const TCamposOrder ordem = OrdemDaChave(*dao);
    if (!ordem.isEmpty())
        dao->Order(ordem);
    dao->Find(limite);
    return dao;
}

// The first row whose column equals the value; a new blank entity when there is none.
template<class T>
std::unique_ptr<T> ObterPor(const QString &coluna, qint32 valor, int limite = 0)
{
    return Busca<T>({NovoCampoValor(coluna, valor, twIgual)}, limite)->First();
}

// Copies of the rows matching every condition; an empty list when there is none.
template<class T>
std::unique_ptr<TObjectList<T>> ListarPor(const TCamposValor &condicoes)
{
    return Busca<T>(condicoes, 0)->ItensCopia();
}

template<class T>
std::unique_ptr<TObjectList<T>> ListarPor(const QString &coluna, qint32 valor)
{
    return ListarPor<T>({NovoCampoValor(coluna, valor, twIgual)});
}

// Inserts the entity (new key read back into it) or updates its row.
template<class T>
void Gravar(T &entidade)
{
    DAO<T>()->InsertOrUpdate(entidade, 0);
}

} // namespace ControllerBase
