#pragma once

#include "DTO.MdfeConfiguracao.h"
#include "qxInterface.h"

#include <memory>

// TMdfeConfiguracao through the main connection: each operation uses a data-access object of its own.
// Results are new objects the caller owns; database failures are thrown.
namespace ControllerMdfeConfiguracao {

std::shared_ptr<iqxDAO<TMdfeConfiguracao>> DAO();
// The first configuration row; with an identifier above 0, of that company where the table
// has a company column (never on PostgreSQL). A blank entity when the table is empty.
std::unique_ptr<TMdfeConfiguracao> Obter(qint32 empresaId);

} // namespace ControllerMdfeConfiguracao
