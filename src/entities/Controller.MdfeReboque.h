#pragma once

#include "DTO.MdfeReboque.h"
#include "qxInterface.h"

#include <memory>

// TMdfeReboque through the main connection: each operation uses a data-access object of its own.
// Results are new objects the caller owns; database failures are thrown.
namespace ControllerMdfeReboque {

std::shared_ptr<iqxDAO<TMdfeReboque>> DAO();
// The rows of that codmdfe, in key order; an empty list when there is none.
std::unique_ptr<TObjectList<TMdfeReboque>> Listar(qint32 codmdfe);

} // namespace ControllerMdfeReboque
