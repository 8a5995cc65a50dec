#pragma once

#include "DTO.Configuracao2.h"
#include "qxInterface.h"

#include <memory>

// TConfiguracao2 through the main connection: each operation uses a data-access object of its own.
// Results are new objects the caller owns; database failures are thrown.
namespace ControllerConfiguracao2 {

std::shared_ptr<iqxDAO<TConfiguracao2>> DAO();
// pdv_alerta_tela_cheia of the first row; False when there is none or anything fails.
bool ObterAlertaTelaCheia();

} // namespace ControllerConfiguracao2
