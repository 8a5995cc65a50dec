#pragma once

#include "Certificado.h"

#include <QByteArray>
#include <QString>

#include <optional>

// XML-DSig of fiscal documents: enveloped signature, C14N 1.0, RSA-SHA1, SHA-1 digest,
// the signed element found by its identifier attribute, the certificate in KeyInfo.
//
// Signs the first element named infElemento (local name; the root when empty). The
// Signature goes as the last child of the first element named docElemento (the root when
// empty); an empty Signature skeleton already there is filled instead. The result keeps
// the input's bytes as libxml2 wrote them, unindented, with an XML declaration only when
// the input had one. Throws ESSLException with the reason.
QByteArray AssinarXml(const QByteArray &xml, const TCertificado &certificado,
                      const QString &docElemento, const QString &infElemento,
                      const QString &atributoId = QStringLiteral("Id"));

// Whose a verified signature is: the certificate it carries, whose key checked it.
struct TAssinante
{
    QByteArray CertificadoDer;
    TDadosCertificado Dados;
    QString Id; // the identifier of the element it covers
};

// Checks every Signature of the document (or the one whose Reference points at the element
// named infElemento) with the key of its own X509Certificate, read as one X.509 certificate;
// whether that certificate is one to trust is the caller's question, asked of the signer
// returned (the first signature's when no element is named). Nothing, with the reason in
// mensagem, when a digest or the signature does not match, none is found or the key checked is
// not the certificate's.
std::optional<TAssinante> VerificarAssinaturaXml(const QByteArray &xml, QString &mensagem,
                                                 const QString &infElemento = {},
                                                 const QString &atributoId = QStringLiteral("Id"));

// Where a peer signs the elements of its answers: the element whose own child is the Signature,
// its child the signature covers (named by its Id, the part that is read) and that child's child
// giving the moment of signing (an ISO date-time).
struct TAssinaturaDeResposta
{
    QString Elemento;
    QString Assinado;
    QString Momento;
};

enum class TConferenciaAssinatura { SemAssinatura, Confere, NaoConfere };

// Checks, in place in the document, the peer's signature of every element named onde.Elemento
// (local name) that holds one: the only one inside it, its own child; one Reference, "#" + the Id of its child
// onde.Assinado, with no transforms but enveloped-signature and C14N 1.0 (inclusive or
// exclusive, without comments), SignedInfo canonicalised the same way, RSA-SHA1 or RSA-SHA256
// over a SHA-1 or SHA-256 digest; the digest and the signature value with the key of the
// certificate it carries; and that certificate: one for signing (not a CA, its key usage, when
// given, allowing signatures) that chains to the CAs of arquivoCA (a PEM file; empty: the
// system's roots), every certificate of the chain valid at the moment the signed part gives
// (now when it gives none). No revocation is checked. SemAssinatura when no such element holds a
// signature; NaoConfere, with why in mensagem, when one does not pass.
TConferenciaAssinatura ConferirAssinaturaDeResposta(const QByteArray &xml, const TAssinaturaDeResposta &onde,
                                                    const QString &arquivoCA, QString &mensagem);
