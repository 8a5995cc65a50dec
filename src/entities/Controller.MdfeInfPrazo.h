#pragma once

#include "DTO.MdfeInfPrazo.h"
#include "qxInterface.h"

#include <memory>

// TMdfeInfPrazo through the main connection: each operation uses a data-access object of its own.
// Results are new objects the caller owns; database failures are thrown.
namespace ControllerMdfeInfPrazo {

std::shared_ptr<iqxDAO<TMdfeInfPrazo>> DAO();
// The rows of that codmdfe_infpag, in key order; an empty list when there is none.
std::unique_ptr<TObjectList<TMdfeInfPrazo>> ListarPorInfPag(qint32 codmdfe_infpag);

} // namespace ControllerMdfeInfPrazo
