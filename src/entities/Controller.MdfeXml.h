#pragma once

#include "DTO.MdfeXml.h"
#include "qxInterface.h"

#include <memory>

// TMdfeXml through the main connection: each operation uses a data-access object of its own.
// Results are new objects the caller owns; database failures are thrown.
namespace ControllerMdfeXml {

std::shared_ptr<iqxDAO<TMdfeXml>> DAO();
// The first XML-status row of the manifest; a blank entity (Codxmlmdfe 0) when there is none.
std::unique_ptr<TMdfeXml> Obter(qint32 codmdfe);
// Inserts the entity (its new key is read back into it) or updates its row.
void Gravar(TMdfeXml &entidade);
// Sets the status of every XML-status row of the manifest, without reading them; nothing
// when it has none.
void AtualizarStatus(qint32 codmdfe, const QString &status);

} // namespace ControllerMdfeXml
