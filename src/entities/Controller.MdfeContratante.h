#pragma once

#include "DTO.MdfeContratante.h"
#include "qxInterface.h"

#include <memory>

// TMdfeContratante through the main connection: each operation uses a data-access object of its own.
// Results are new objects the caller owns; database failures are thrown.
namespace ControllerMdfeContratante {

std::shared_ptr<iqxDAO<TMdfeContratante>> DAO();
// The row whose codcontratante is the value; a blank entity (key 0) when there is none.
std::unique_ptr<TMdfeContratante> Obter(qint32 codcontratante);

} // namespace ControllerMdfeContratante
