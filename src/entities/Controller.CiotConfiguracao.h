#pragma once

#include "DTO.CiotConfiguracao.h"
#include "qxInterface.h"

#include <memory>

// TCiotConfiguracao through the main connection: each operation uses a data-access object of
// its own. Database failures are thrown.
namespace ControllerCiotConfiguracao {

std::shared_ptr<iqxDAO<TCiotConfiguracao>> DAO();
// The first configuration row in key order, for any company (the argument is not used);
// null when the table is empty. The caller owns it.
[[nodiscard]] std::unique_ptr<TCiotConfiguracao> Obter(qint32 empresaId);
// Inserts the row (its new key is read back into it) or updates it.
void Salvar(TCiotConfiguracao &configuracao);

} // namespace ControllerCiotConfiguracao
