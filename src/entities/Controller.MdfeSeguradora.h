#pragma once

#include "DTO.MdfeSeguradora.h"
#include "qxInterface.h"

#include <memory>

// TMdfeSeguradora through the main connection: each operation uses a data-access object of its own.
// Results are new objects the caller owns; database failures are thrown.
namespace ControllerMdfeSeguradora {

std::shared_ptr<iqxDAO<TMdfeSeguradora>> DAO();
// The row whose codseguradora is the value; a blank entity (key 0) when there is none.
std::unique_ptr<TMdfeSeguradora> Obter(qint32 codseguradora);

} // namespace ControllerMdfeSeguradora
