#pragma once

#include "DTO.MdfeInfPag.h"
#include "qxInterface.h"

#include <memory>

// TMdfeInfPag through the main connection: each operation uses a data-access object of its own.
// Results are new objects the caller owns; database failures are thrown.
namespace ControllerMdfeInfPag {

std::shared_ptr<iqxDAO<TMdfeInfPag>> DAO();
// The rows of that codmdfe, in key order; an empty list when there is none.
std::unique_ptr<TObjectList<TMdfeInfPag>> Listar(qint32 codmdfe);

} // namespace ControllerMdfeInfPag
