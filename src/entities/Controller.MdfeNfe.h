#pragma once

#include "DTO.MdfeNfe.h"
#include "qxInterface.h"

#include <memory>

// TMdfeNfe through the main connection: each operation uses a data-access object of its own.
// Results are new objects the caller owns; database failures are thrown.
namespace ControllerMdfeNfe {

std::shared_ptr<iqxDAO<TMdfeNfe>> DAO();
// The rows of that codmdfe, in key order; an empty list when there is none.
std::unique_ptr<TObjectList<TMdfeNfe>> Listar(qint32 codmdfe);
// The rows of the manifest listed under that unloading city, in key order.
std::unique_ptr<TObjectList<TMdfeNfe>> ListarPorCidade(qint32 codmdfe, qint32 codcidade);

} // namespace ControllerMdfeNfe
