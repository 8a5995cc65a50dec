#pragma once

#include "DTO.Nfe.h"
#include "qxInterface.h"

#include <memory>

// TNfe through the main connection: each operation uses a data-access object of its own.
// Results are new objects the caller owns; database failures are thrown.
namespace ControllerNfe {

std::shared_ptr<iqxDAO<TNfe>> DAO();
// The NF-e row of the sale; without one, a blank entity that still names the sale (Codvenda
// set, Codnfe 0).
std::unique_ptr<TNfe> Obter(qint32 codvenda);

} // namespace ControllerNfe
