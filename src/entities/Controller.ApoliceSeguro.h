#pragma once

#include "DTO.ApoliceSeguro.h"
#include "qxInterface.h"

#include <memory>

// TApoliceSeguro through the main connection: each operation uses a data-access object of its own.
// Results are new objects the caller owns; database failures are thrown.
namespace ControllerApoliceSeguro {

std::shared_ptr<iqxDAO<TApoliceSeguro>> DAO();
// The row whose codapolice is the value; a blank entity (key 0) when there is none.
std::unique_ptr<TApoliceSeguro> Obter(qint32 codapolice);

} // namespace ControllerApoliceSeguro
