#pragma once

#include "DTO.MdfeInstituicaoPagamento.h"
#include "qxInterface.h"

#include <memory>

// TMdfeInstituicaoPagamento through the main connection: each operation uses a data-access object of its own.
// Results are new objects the caller owns; database failures are thrown.
namespace ControllerMdfeInstituicaoPagamento {

std::shared_ptr<iqxDAO<TMdfeInstituicaoPagamento>> DAO();
// The row whose codinstituicaopagamento is the value; a blank entity (key 0) when there is none.
std::unique_ptr<TMdfeInstituicaoPagamento> Obter(qint32 codinstituicaopagamento);

} // namespace ControllerMdfeInstituicaoPagamento
