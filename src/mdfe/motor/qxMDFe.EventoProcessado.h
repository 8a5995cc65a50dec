#pragma once

#include "motor/qxMDFe.h"
#include "ssl/Certificado.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Processed events (procEventoMDFe) of the MDF-e engine, read from their parsed document: every
// field from the elements the signatures cover, never from comments, processing instructions or
// other unsigned text.
namespace EventoProcessado {

// A processed event as read, and why it is not the authority's registration of its event (empty
// when it is): its answer registered it (135 or 136) and names the event's key, type and sequence.
struct TLido
{
    TEventoRegistrado Registro; // IdDigitos empty when the event has no identifier
    QString Motivo;
    // The event (eventoMDFe) and the answer (retEventoMDFe), each alone in a processed event of
    // the MDF-e namespace, as their signatures are checked; whether each carries a signature.
    QByteArray Evento, Resposta;
    bool EventoAssinado = false, RespostaAssinada = false;
};

// Why a text holds no processed event as the authority registers one.
inline const QString kSemResposta =
    QStringLiteral("ele não traz o evento com a resposta da SEFAZ que o registrou (código 135 ou 136)");

// Every processed event of the XML text, in document order; none when the text is not one XML
// document (a document type declaration included).
QList<TLido> Lidos(const QString &texto);

// Every event the situation answer shows registered, in its order, each as the processed
// document the authority keeps.
QList<TEventoRegistrado> RegistradosNaSituacao(const QString &situacao);

// The document's text as XML reads it (canonical, comments and processing instructions kept):
// two texts are the same document when these are equal. Empty when the text is not XML.
QByteArray Canonico(const QString &texto);

// Why the signer's certificate does not sign for the key's issuer (CertificadoDoEmitente), as the
// clerk reads it after "o evento nele foi assinado por"; empty when it does.
QString AssinanteDeOutroEmitente(const TDadosCertificado &assinante, const QString &chave);

} // namespace EventoProcessado
