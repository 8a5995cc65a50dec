#pragma once

#include "DTO.ModeloSerie.h"
#include "qxInterface.h"

#include <memory>

// TModeloSerie through the main connection: each operation uses a data-access object of its own.
// Results are new objects the caller owns; database failures are thrown.
namespace ControllerModeloSerie {

std::shared_ptr<iqxDAO<TModeloSerie>> DAO();
// The row whose codmodeloserie is the value; a blank entity (key 0) when there is none.
std::unique_ptr<TModeloSerie> Obter(qint32 codmodeloserie);

} // namespace ControllerModeloSerie
