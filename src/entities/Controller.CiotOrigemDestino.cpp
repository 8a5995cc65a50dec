/*
 * Keeps the TCiotOrigemDestino legs of a CIOT: they are listed in travel order, saved one by one
 * and deleted together by codciot.
 */
#include "Controller.CiotOrigemDestino.h"

#include "uControllerBase.h"

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace ControllerCiotOrigemDestino {

std::shared_ptr<iqxDAO<TCiotOrigemDestino>> DAO()
{
    return ControllerBase::DAO<TCiotOrigemDestino>();
}

std::unique_ptr<TObjectList<TCiotOrigemDestino>> ListarPorCiot(qint32 codciot)
{
    std::unique_ptr<TObjectList<TCiotOrigemDestino>> lidos =
        ControllerBase::ListarPor<TCiotOrigemDestino>(u"codciot"_s, codciot);
    std::vector<std::unique_ptr<TCiotOrigemDestino>> itens;
    while (!lidos->IsEmpty())
        itens.push_back(lidos->Extract(0));
    // Stability matters: legs read with Ordem 2, 1, 1 come out as second, third, first, so the two
    // equal ones keep their key order.
    std::stable_sort(itens.begin(), itens.end(), [](const auto &a, const auto &b) { return a->Ordem < b->Ordem; });
    for (auto &item : itens)
        lidos->Add(std::move(item));
    return lidos;
}

void Salvar(TCiotOrigemDestino &trecho)
{
    ControllerBase::Gravar(trecho);
}

void ExcluirPorCiot(qint32 codciot)
{
    DAO()->Delete(u"codciot"_s, codciot, 0);
}

} // namespace ControllerCiotOrigemDestino
