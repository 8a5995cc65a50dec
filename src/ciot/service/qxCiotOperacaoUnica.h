#pragma once

#include "DTO.Ciot.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

class TravaSessao;

// One operation per manifest and contractor document, however many rows, screens or
// workstations: a generation looks again, under the manifest's session lock, for the row that
// already stands for the contractor's operation.

// The one owner of the rule: the database's functions of the same names decide, and its check of
// one live row per document and contractor calls them too, so the program and the database
// count the same rows. Database failures are thrown.

// Whether the row stands for an operation its provider holds or may hold: "Gerado" or
// "Retificado", or "Pendente"/"Erro" whose declaration may have left (an operation identifier,
// a number, or declared by the older code); never a row recorded as external. A row not stored
// yet is judged on what it holds.
bool LinhaVivaCiot(const TCiot &ciot);
// Whether the stored row was written before operation identifiers were kept and may have been
// declared with the identifier the older code used (eFrete and Pamcard: "MDFe-<manifest>"; the
// agency: the one its stored declaration holds).
bool DeclaradaAntesDosIdentificadoresCiot(const TCiot &ciot);
// The row of the document that holds the operation of the contractor (CPF/CNPJ digits), or
// none: a live row in force first (the latest); else the row `preferida` when it is a live
// pending one; else the latest live pending one. A row is the contractor's written on it
// (cnpjcpf_contratante); the upgrade wrote it on the rows of the older code, once.
std::unique_ptr<TCiot> OperacaoVivaCiot(const QString &tipoDocumento, qint32 codDocumento, const QString &contratante,
                                        qint32 preferida);
// One contractor of a manifest as the generation pre-check sees it.
struct TCiotContratanteValidacao
{
    qint32 CodContratante = 0; // 0: the issuing company contracting itself
    QString Nome;
    QString CnpjCpf; // digits
    bool TemCiotAtivo = false;
    QString NumeroCiotAtivo;
};
// The manifest's contractors, in the order of its contractor rows, or the issuing company
// contracting itself when it has none. False, with the pre-check's words in motivo, when the
// manifest is missing, cancelled or closed (the attempts that may be at a provider named), or
// the company cannot be identified. Database failures are thrown.
bool ContratantesDoManifestoCiot(qint32 codMdfe, QList<TCiotContratanteValidacao> &contratantes,
                                 QString &motivo);
// The manifest's attempts without a number whose operation may be at the provider, of a
// contractor not among `contratantes` (any contractor when null), as lines for the user with
// what to do; empty when none.
QString TentativasForaDoManifestoCiot(qint32 codMdfe, const QList<TCiotContratanteValidacao> *contratantes);

// What stands in the way of another operation for a contractor on a document.
struct TImpedimentoCiot
{
    enum class TTipo {
        Nenhum,    // nothing of the document's rows
        Documento, // the manifest's state or contractors (Motivo: the pre-check's words)
        EmVigor,   // its CIOT in force (Linha), the program's before one recorded as external
        Tentativa, // its attempt that may have been declared (Linha)
    };
    TTipo Tipo = TTipo::Nenhum;
    QString Motivo;
    std::unique_ptr<TCiot> Linha;
    // The contractor is not one of the manifest's: a generation declares nothing for it (a CIOT
    // made elsewhere may still name it).
    bool ForaDoManifesto = false;
};
// Whether the contractor (CPF/CNPJ, any punctuation; empty: the document alone) may get another
// operation on the document now: for a manifest, its state (missing, cancelled, closed) and
// whether the contractor is one of its contractors; then the row that stands in the way of the
// contractor's operation (ciot_ocupante_do_contratante, the definition the database's check
// uses). The generation pre-check, a generation under the manifest's lock (which sends an attempt
// again) and the recording of an external CIOT under it (which refuses it) ask this alone.
// Database failures are thrown.
TImpedimentoCiot ImpedimentoDoContratanteCiot(const QString &tipoDocumento, qint32 codDocumento,
                                              const QString &contratante);
// Why the contractor gets no other CIOT: it names the contractor, its CIOT and the CIOT's state,
// and says what was not done (naoFeito, e.g. "nenhuma nova operação foi declarada") and how to
// get another (comoOutro).
QString MensagemContratanteComCiot(const QString &contratante, const TCiot &emVigor, const QString &naoFeito,
                                   const QString &comoOutro);
// Why a contractor not on the manifest gets no operation on it; naoFeito says what was not done.
QString MensagemContratanteForaDoManifestoCiot(const QString &contratante, const QString &naoFeito);
// Records a CIOT made in another system (the row the external-CIOT screen built) under the
// manifest's session lock, waited for up to esperaMs, after ImpedimentoDoContratanteCiot for the
// contractor the row names (the document alone when it names none). False, with the reason in
// motivo, when another workstation keeps the manifest or anything stands in the way (an attempt
// that may have been declared included); nothing is written then. Database failures are thrown.
bool RegistrarCiotExterno(TCiot &ciot, int esperaMs, QString &motivo);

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
// The manifest's lock, waited for up to esperaMs (TqxMDFe::AguardarOutraEstacao) in front of the
// screen that started it, saying it waits to do acao ("gerar o CIOT"), calling aoAguardar (when
// given) between tries; desistiu (when given) tells whether the clerk gave up.
bool AguardarTravaCiot(TravaSessao &trava, int esperaMs, const QString &acao,
                       const std::function<void()> &aoAguardar = {}, bool *desistiu = nullptr);
// Why an action on a manifest another workstation is working on did not run; naoFeito says what
// was not done ("Nada foi enviado" by default).
QString MensagemTravaCiot(const QString &naoFeito = QStringLiteral("Nada foi enviado"));
