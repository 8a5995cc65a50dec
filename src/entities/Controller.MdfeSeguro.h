#pragma once

#include "DTO.MdfeSeguro.h"
#include "qxInterface.h"

#include <memory>

// TMdfeSeguro through the main connection: each operation uses a data-access object of its own.
// Results are new objects the caller owns; database failures are thrown.
namespace ControllerMdfeSeguro {

std::shared_ptr<iqxDAO<TMdfeSeguro>> DAO();
// The rows of that codmdfe, in key order; an empty list when there is none.
std::unique_ptr<TObjectList<TMdfeSeguro>> Listar(qint32 codmdfe);

} // namespace ControllerMdfeSeguro
