#pragma once

#include "DTO.MdfeCondutor.h"
#include "qxInterface.h"

#include <memory>

// TMdfeCondutor through the main connection: each operation uses a data-access object of its own.
// Results are new objects the caller owns; database failures are thrown.
namespace ControllerMdfeCondutor {

std::shared_ptr<iqxDAO<TMdfeCondutor>> DAO();
// The row whose codcondutor is the value; a blank entity (key 0) when there is none.
std::unique_ptr<TMdfeCondutor> Obter(qint32 codcondutor);

} // namespace ControllerMdfeCondutor
