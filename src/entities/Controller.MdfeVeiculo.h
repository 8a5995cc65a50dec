#pragma once

#include "DTO.MdfeVeiculo.h"
#include "qxInterface.h"

#include <memory>

// TMdfeVeiculo through the main connection: each operation uses a data-access object of its own.
// Results are new objects the caller owns; database failures are thrown.
namespace ControllerMdfeVeiculo {

std::shared_ptr<iqxDAO<TMdfeVeiculo>> DAO();
// The row whose codveiculomdfe is the value; a blank entity (key 0) when there is none.
std::unique_ptr<TMdfeVeiculo> Obter(qint32 codveiculomdfe);

} // namespace ControllerMdfeVeiculo
