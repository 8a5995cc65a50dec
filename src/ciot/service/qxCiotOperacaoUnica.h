#pragma once

#include "DTO.Ciot.h"

#include <QString>

#include <functional>
#include <memory>

class TravaSessao;

// One operation per manifest and contractor document, however many rows, screens or
// workstations: a generation looks again, under the manifest's session lock, for the row that
// already stands for the contractor's operation.

// The row of the document that stands for the operation of the contractor (CPF/CNPJ digits),
// or none. A "Gerado" or "Retificado" row comes first (the contractor has its CIOT); else the
// row `preferida` when it is a "Pendente"/"Erro" row that may have been declared; else the
// latest such row. A row without cnpjcpf_contratante was written by the older code, which
// declared one operation per manifest: when it may be pending it stands for every contractor of
// the manifest; when it is in force it is the contractor's whose document it names as
// responsible, or the only contractor document of the manifest. Database failures are thrown.
std::unique_ptr<TCiot> OperacaoVivaCiot(const QString &tipoDocumento, qint32 codDocumento, const QString &contratante,
                                        qint32 preferida);

// The session lock of the manifest the CIOT operations and the MDF-e exchanges share; false
// for a document that is not a manifest.
bool DocumentoComTravaCiot(const QString &tipoDocumento, qint32 codDocumento);
// Tries the lock, then again every 100 ms up to esperaMs, calling aoAguardar (when given) and
// handling pending events but the user's between tries so the waiting window keeps painting.
bool AguardarTravaCiot(TravaSessao &trava, int esperaMs, const std::function<void()> &aoAguardar = {});
// Why an action on a manifest another workstation is working on did not run.
QString MensagemTravaCiot();
