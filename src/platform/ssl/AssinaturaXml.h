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
