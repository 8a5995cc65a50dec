#pragma once

#include "DTO.MdfeComp.h"
#include "qxInterface.h"

#include <memory>

// TMdfeComp through the main connection: each operation uses a data-access object of its own.
// Results are new objects the caller owns; database failures are thrown.
namespace ControllerMdfeComp {

std::shared_ptr<iqxDAO<TMdfeComp>> DAO();
// The rows of that codmdfe_infpag, in key order; an empty list when there is none.
std::unique_ptr<TObjectList<TMdfeComp>> ListarPorInfPag(qint32 codmdfe_infpag);

} // namespace ControllerMdfeComp
