#pragma once

#include "DTO.CiotOrigemDestino.h"
#include "qxInterface.h"

#include <memory>

// TCiotOrigemDestino through the main connection: each operation uses a data-access object of
// its own. Database failures are thrown.
namespace ControllerCiotOrigemDestino {

std::shared_ptr<iqxDAO<TCiotOrigemDestino>> DAO();
// Copies of the legs of one CIOT, by Ordem ascending (rows of equal Ordem in key order); an
// empty list when it has none. The caller owns the list.
std::unique_ptr<TObjectList<TCiotOrigemDestino>> ListarPorCiot(qint32 codciot);
// Inserts the leg (its new key is read back into it) or updates it.
void Salvar(TCiotOrigemDestino &trecho);
// Deletes every leg of the CIOT; nothing when it has none.
void ExcluirPorCiot(qint32 codciot);

} // namespace ControllerCiotOrigemDestino
