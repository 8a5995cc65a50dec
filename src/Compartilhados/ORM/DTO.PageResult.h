#pragma once

#include "qxEntidade.h"

#include <memory>

// One page of entities of T with the numbers a pager needs; written and read as JSON with the
// keys "items", "limit", "offset", "total_items" and "has_next_page".
#define QX_PROPS_TPageResult(P)                                                               \
    P(Items, Lista(T), Campo(QStringLiteral("items"), QStringLiteral("items")))               \
    P(Limit, Integer, Campo(QStringLiteral("limit"), QStringLiteral("limit")))                \
    P(Offset, Integer, Campo(QStringLiteral("offset"), QStringLiteral("offset")))             \
    P(TotalItems, Integer, Campo(QStringLiteral("total_items"), QStringLiteral("total_items"))) \
    P(HasNextPage, Boolean, Campo(QStringLiteral("has_next_page"), QStringLiteral("has_next_page")))

template<class T>
class TPageResult : public TqxEntidade
{
    QX_PROPRIEDADES(TPageResult, QX_PROPS_TPageResult)

public:
    TPageResult() { Items = std::make_unique<TObjectList<T>>(); }

    // Takes the list and frees the one held before; giving back the list already held
    // changes nothing.
    void SetItems(std::unique_ptr<TObjectList<T>> lista)
    {
        if (lista.get() == Items.get()) {
            (void)lista.release();
            return;
        }
        Items = std::move(lista);
    }
};

// The descriptor of each instantiation, named after its item class.
template<class T>
const TqxClasse &TPageResult<T>::ClasseEstatica()
{
    static const TqxClasse classe = [] {
        using QxEsta = TPageResult<T>;
        TqxConstrutorClasse<QxEsta> construtor(QStringLiteral("DTO.PageResult"),
                                               QStringLiteral("TPageResult<") + T::ClasseEstatica().QualifiedName() + u'>');
        QX_PROPS_TPageResult(QX_PROP_)
        return construtor.Constroi();
    }();
    return classe;
}
