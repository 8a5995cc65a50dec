#pragma once

#include "DTO.MdfeAverbacao.h"
#include "qxInterface.h"

#include <memory>

// TMdfeAverbacao through the main connection: each operation uses a data-access object of its own.
// Results are new objects the caller owns; database failures are thrown.
namespace ControllerMdfeAverbacao {

std::shared_ptr<iqxDAO<TMdfeAverbacao>> DAO();
// The rows of that codseguromdfe, in key order; an empty list when there is none.
std::unique_ptr<TObjectList<TMdfeAverbacao>> ListarPorSeguro(qint32 codseguromdfe);

} // namespace ControllerMdfeAverbacao
