#pragma once

#include "DTO.Cidade.h"
#include "qxInterface.h"

#include <memory>

// TCidade through the main connection: each operation uses a data-access object of its own.
// Results are new objects the caller owns; database failures are thrown.
namespace ControllerCidade {

std::shared_ptr<iqxDAO<TCidade>> DAO();
// The row whose codcidade is the value; a blank entity (key 0) when there is none.
std::unique_ptr<TCidade> Obter(qint32 codcidade);

} // namespace ControllerCidade
