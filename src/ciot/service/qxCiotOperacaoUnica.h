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

// The rows that hold the operation of a CIOT number, for every routine that acts on a CIOT by
// its number (route, access data, the rows an answer is written to): only the rows of the
// document worked on holding the number (trimmed), in key order; the program's own rows, and
// only when it has none, unless soPrograma, the rows recorded as external ("Externo"). None for
// a blank number. Database failures are thrown.
std::unique_ptr<TObjectList<TCiot>> LinhasDaOperacaoCiot(const QString &tipoDocumento, qint32 codDocumento,
                                                         const QString &numeroCiot, bool soPrograma = false);
// The one of those rows that stands for the operation: "Gerado" above "Retificado" above
// "Encerrado" above any other status, the later of equal rank winning; none when there is none.
std::unique_ptr<TCiot> LinhaDaOperacaoCiot(const QString &tipoDocumento, qint32 codDocumento,
                                           const QString &numeroCiot, bool soPrograma = false);
// Whether the row records a CIOT the program did not declare (the external-CIOT screen's).
bool LinhaExternaCiot(const TCiot &ciot);
// Why an operation on the CIOT number was not sent: the document holds no CIOT of the program
// with it.
QString MensagemNumeroForaDoDocumentoCiot(const QString &tipoDocumento, const QString &numeroCiot);

// The session lock of the manifest the CIOT operations and the MDF-e exchanges share; false
// for a document that is not a manifest.
bool DocumentoComTravaCiot(const QString &tipoDocumento, qint32 codDocumento);
// Tries the lock, then again every 100 ms up to esperaMs, calling aoAguardar (when given) and
// handling pending events but the user's between tries so the waiting window keeps painting.
bool AguardarTravaCiot(TravaSessao &trava, int esperaMs, const std::function<void()> &aoAguardar = {});
// Why an action on a manifest another workstation is working on did not run.
QString MensagemTravaCiot();
