#pragma once

#include "DTO.MdfeUfPercurso.h"
#include "qxInterface.h"

#include <memory>

// TMdfeUfPercurso through the main connection: each operation uses a data-access object of its own.
// Results are new objects the caller owns; database failures are thrown.
namespace ControllerMdfeUfPercurso {

std::shared_ptr<iqxDAO<TMdfeUfPercurso>> DAO();
// The rows of that codmdfe, in key order; an empty list when there is none.
std::unique_ptr<TObjectList<TMdfeUfPercurso>> Listar(qint32 codmdfe);

} // namespace ControllerMdfeUfPercurso
