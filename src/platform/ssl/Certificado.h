#pragma once

#include "Exception.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <memory>

// A failure of the certificate, signing or transport layer. Upper layers may have the
// facade raise their own classes instead (TDFeSSL::SetLancadorErro).
class ESSLException : public Exception
{
public:
    using Exception::Exception;
};

// The certificate has no private key that matches it.
class ESSLSemChavePrivada : public ESSLException
{
public:
    using ESSLException::ESSLException;
};

// What the program shows and checks of a certificate.
struct TDadosCertificado
{
    QString NumeroSerie;      // hexadecimal, upper case, no separators
    QString Subject;          // "CN=..., O=..." (RFC 2253 order)
    QString RazaoSocial;      // the common name without the ":CNPJ" (":CPF") suffix
    QString CNPJ;             // from the ICP-Brasil extension, else from the common name
    QString CPF;              // a person's (e-CPF), likewise
    QString Emissor;          // issuer's common name
    QDateTime DataInicio;     // UTC
    QDateTime DataVencimento; // UTC
};

// A certificate with its private key and chain, loaded from a PKCS#12 file. Older files
// (RC2/3DES) open too: the legacy algorithms are loaded once for the process.
class TCertificado
{
public:
    // Throws ESSLException "Senha do certificado inválida ou arquivo PFX corrompido." for
    // a wrong password or bad bytes, ESSLSemChavePrivada "Certificado sem chave privada."
    // when the file has no key for its certificate.
    static std::unique_ptr<TCertificado> DePfx(const QByteArray &pfx, const QByteArray &senha);
    ~TCertificado();
    TCertificado(const TCertificado &) = delete;
    TCertificado &operator=(const TCertificado &) = delete;

    const TDadosCertificado &Dados() const { return m_dados; }
    bool Vencido(const QDateTime &agora = QDateTime::currentDateTimeUtc()) const;

    QByteArray CertificadoDer() const;
    QByteArray CertificadoPem() const;   // the certificate, then its chain
    // The private key as unencrypted PEM, for handing to the TLS layer in memory only.
    QByteArray ChavePrivadaPem() const;

    // Signature of the bytes with the private key (PKCS#1 v1.5) over the digest named
    // ("SHA1", "SHA256", ...), and the digest alone. Throw ESSLException.
    QByteArray Assinar(const QByteArray &dados, const char *digest) const;
    static QByteArray Digest(const QByteArray &dados, const char *digest);

    // For the signing layer: the EVP_PKEY and X509 behind this certificate (borrowed).
    void *ChaveNativa() const;
    void *X509Nativo() const;

private:
    TCertificado();
    struct Private;
    std::unique_ptr<Private> d;
    TDadosCertificado m_dados;
};

// What a certificate alone says (DER bytes, as a signature carries it). Throws ESSLException
// when the bytes are not one X.509 certificate.
TDadosCertificado DadosDoCertificadoDer(const QByteArray &der);

// Whether the certificate signs for the issuer of that document: a CNPJ (14 letters and digits)
// by its root, the first 8, so any establishment of the company; a CPF (11 digits) whole, by the
// person's own certificate (e-CPF). No certificate signs for anything else.
bool CertificadoDoEmitente(const TDadosCertificado &Certificado, const QString &Documento);

// Why the certificate (DER) is not one to trust for signatures at that moment (UTC): it is a
// CA, its key usage does not allow signing, or no chain goes from it to a CA of arquivoCA (a PEM
// file; empty: the system's roots) with every certificate valid then. Empty when it is one.
QString MotivoCertificadoNaoConfiavel(const QByteArray &der, const QString &arquivoCA, const QDateTime &momento);

// Loads the default and legacy algorithm providers once. Safe to call from any thread.
void CarregarProvedoresOpenSSL();
// The text of OpenSSL's error queue (emptied), for messages.
QString MensagemOpenSSL();
