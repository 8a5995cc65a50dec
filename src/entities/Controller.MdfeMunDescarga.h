#pragma once

#include "DTO.MdfeMunDescarga.h"
#include "qxInterface.h"

#include <memory>

// TMdfeMunDescarga through the main connection: each operation uses a data-access object of its own.
// Results are new objects the caller owns; database failures are thrown.
namespace ControllerMdfeMunDescarga {

std::shared_ptr<iqxDAO<TMdfeMunDescarga>> DAO();
// The rows of that codmdfe, in key order; an empty list when there is none.
std::unique_ptr<TObjectList<TMdfeMunDescarga>> Listar(qint32 codmdfe);

} // namespace ControllerMdfeMunDescarga
