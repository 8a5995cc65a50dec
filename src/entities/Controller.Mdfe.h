#pragma once

#include "DTO.Mdfe.h"
#include "qxInterface.h"

#include <memory>

// TMdfe through the main connection: each operation uses a data-access object of its own.
// Results are new objects the caller owns; database failures are thrown.
namespace ControllerMdfe {

std::shared_ptr<iqxDAO<TMdfe>> DAO();
// The row whose codmdfe is the value; a blank entity (key 0) when there is none.
std::unique_ptr<TMdfe> Obter(qint32 codmdfe);
// Inserts the entity (its new key is read back into it) or updates its row.
void Gravar(TMdfe &entidade);

} // namespace ControllerMdfe
