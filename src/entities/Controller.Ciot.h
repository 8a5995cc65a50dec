#pragma once

#include "DTO.Ciot.h"
#include "qxInterface.h"

#include <memory>

// TCiot through the main connection: each operation uses a data-access object of its own.
// Results are new objects the caller owns; database failures are thrown.
namespace ControllerCiot {

std::shared_ptr<iqxDAO<TCiot>> DAO();
// The row of that codciot; a blank entity (key 0) when there is none.
std::unique_ptr<TCiot> Obter(qint32 codciot);
// The rows of one document ("MDFe" and its codmdfe), in key order.
std::unique_ptr<TObjectList<TCiot>> ListarPorDocumento(const QString &tipoDocumento, qint32 codDocumento);
// The document's current row: "Encerrado" above "Retificado" above "Gerado" above any other
// status, the later of equal rank winning; null when the document has none.
std::unique_ptr<TCiot> ObterAtualPorDocumento(const QString &tipoDocumento, qint32 codDocumento);
// The rows of one document holding the CIOT number (trimmed; compared by the column's 16
// characters), in key order. Rows of other documents never.
std::unique_ptr<TObjectList<TCiot>> ListarPorNumero(const QString &tipoDocumento, qint32 codDocumento,
                                                    const QString &numeroCiot);
// The document's row of the CIOT number: "Gerado" above "Retificado" above "Encerrado" above
// any other status, the later of equal rank winning; null when there is none.
std::unique_ptr<TCiot> ObterPorNumero(const QString &tipoDocumento, qint32 codDocumento, const QString &numeroCiot);
// Inserts the entity (its new key is read back into it) or updates its row.
void Gravar(TCiot &entidade);

// The choice among rows in the order given, by the ranks of the statuses (first = highest);
// null for an empty list. The chosen row is taken out of the list.
std::unique_ptr<TCiot> EscolhePorStatus(TObjectList<TCiot> &linhas, const QStringList &ordemStatus);

} // namespace ControllerCiot
