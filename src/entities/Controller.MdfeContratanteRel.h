#pragma once

#include "DTO.MdfeContratanteRel.h"
#include "qxInterface.h"

#include <memory>

// TMdfeContratanteRel through the main connection: each operation uses a data-access object of its own.
// Results are new objects the caller owns; database failures are thrown.
namespace ControllerMdfeContratanteRel {

std::shared_ptr<iqxDAO<TMdfeContratanteRel>> DAO();
// The rows of that codmdfe, in key order; an empty list when there is none.
std::unique_ptr<TObjectList<TMdfeContratanteRel>> Listar(qint32 codmdfe);

} // namespace ControllerMdfeContratanteRel
