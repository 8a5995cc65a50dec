#pragma once

#include "DTO.EmitenteDFe.h"
#include "qxInterface.h"

#include <memory>

// TEmitenteDFe through the main connection: each operation uses a data-access object of its own.
// Results are new objects the caller owns; database failures are thrown.
namespace ControllerEmitenteDFe {

std::shared_ptr<iqxDAO<TEmitenteDFe>> DAO();
// The issuing company (on MySQL, of that company; on PostgreSQL the database holds one). With
// several accountant rows the first one read is kept. A blank entity when there is none.
std::unique_ptr<TEmitenteDFe> Obter(qint32 empresaId);

} // namespace ControllerEmitenteDFe
