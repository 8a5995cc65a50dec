#pragma once

#include "DTO.MdfeCondutorRel.h"
#include "qxInterface.h"

#include <memory>

// TMdfeCondutorRel through the main connection: each operation uses a data-access object of its own.
// Results are new objects the caller owns; database failures are thrown.
namespace ControllerMdfeCondutorRel {

std::shared_ptr<iqxDAO<TMdfeCondutorRel>> DAO();
// The rows of that codmdfe, in key order; an empty list when there is none.
std::unique_ptr<TObjectList<TMdfeCondutorRel>> Listar(qint32 codmdfe);
// Inserts the entity (its new key is read back into it) or updates its row.
void Gravar(TMdfeCondutorRel &entidade);

} // namespace ControllerMdfeCondutorRel
