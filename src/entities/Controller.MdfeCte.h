#pragma once

#include "DTO.MdfeCte.h"
#include "qxInterface.h"

#include <memory>

// TMdfeCte through the main connection: each operation uses a data-access object of its own.
// Results are new objects the caller owns; database failures are thrown.
namespace ControllerMdfeCte {

std::shared_ptr<iqxDAO<TMdfeCte>> DAO();
// The rows of that codmdfe, in key order; an empty list when there is none.
std::unique_ptr<TObjectList<TMdfeCte>> Listar(qint32 codmdfe);
// The rows of the manifest listed under that unloading city, in key order.
std::unique_ptr<TObjectList<TMdfeCte>> ListarPorCidade(qint32 codmdfe, qint32 codcidade);

} // namespace ControllerMdfeCte
