#pragma once

#include "DTO.MdfeXml.h"
#include "qxInterface.h"

#include <QString>

#include <memory>

// TMdfeXml through the main connection: each operation uses a data-access object of its own.
// Results are new objects the caller owns; database failures are thrown.
namespace ControllerMdfeXml {

std::shared_ptr<iqxDAO<TMdfeXml>> DAO();
// The manifest's status row, its first XML-status row by key (CodigoDaLinha); a blank entity
// (Codxmlmdfe 0) when there is none.
std::unique_ptr<TMdfeXml> Obter(qint32 codmdfe);
// The key of the manifest's status row, 0 when it has none: the database's one answer, which the
// list joins by SqlLinhaDoManifesto and every reader of the status takes.
qint32 CodigoDaLinha(qint32 codmdfe);
// The SQL expression of that key for the manifest code expression `codmdfe` (a column or a
// parameter); null when it has none.
QString SqlLinhaDoManifesto(const QString &codmdfe);
// Inserts the entity (its new key is read back into it) or updates its row.
void Gravar(TMdfeXml &entidade);
// Sets the status of every XML-status row of the manifest, without reading them; nothing
// when it has none.
void AtualizarStatus(qint32 codmdfe, const QString &status);

} // namespace ControllerMdfeXml
