#pragma once

#include "DTO.MdfePedagio.h"
#include "qxInterface.h"

#include <memory>

// TMdfePedagio through the main connection: each operation uses a data-access object of its own.
// Results are new objects the caller owns; database failures are thrown.
namespace ControllerMdfePedagio {

std::shared_ptr<iqxDAO<TMdfePedagio>> DAO();
// The rows of that codmdfe, in key order; an empty list when there is none.
std::unique_ptr<TObjectList<TMdfePedagio>> Listar(qint32 codmdfe);

} // namespace ControllerMdfePedagio
