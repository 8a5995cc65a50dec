#pragma once

#include "DTO.MdfeMunCarrega.h"
#include "qxInterface.h"

#include <memory>

// TMdfeMunCarrega through the main connection: each operation uses a data-access object of its own.
// Results are new objects the caller owns; database failures are thrown.
namespace ControllerMdfeMunCarrega {

std::shared_ptr<iqxDAO<TMdfeMunCarrega>> DAO();
// The rows of that codmdfe, in key order; an empty list when there is none.
std::unique_ptr<TObjectList<TMdfeMunCarrega>> Listar(qint32 codmdfe);

} // namespace ControllerMdfeMunCarrega
