#pragma once

#include "DTO.MdfeAutXml.h"
#include "qxInterface.h"

#include <memory>

// TMdfeAutXml through the main connection: each operation uses a data-access object of its own.
// Results are new objects the caller owns; database failures are thrown.
namespace ControllerMdfeAutXml {

std::shared_ptr<iqxDAO<TMdfeAutXml>> DAO();
// The rows of that codmdfe, in key order; an empty list when there is none.
std::unique_ptr<TObjectList<TMdfeAutXml>> Listar(qint32 codmdfe);

} // namespace ControllerMdfeAutXml
