#pragma once

#include "AssinaturaXml.h"
#include "Certificado.h"
#include "TipoHash.h"
#include "http/HttpCliente.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

enum TSSLLib { libNone, libOpenSSL, libCapicom, libCapicomSoap, libWinCrypt, libCustom };
enum TSSLCryptLib { cryNone, cryOpenSSL, cryCapicom, cryWinCrypt, cryCNGCrypt };
enum TSSLHttpLib { httpNone, httpWinINet, httpWinHttp, httpOpenSSL, httpIndy };
enum TSSLXmlSignLib { xsNone, xsXmlSec, xsMsXml, xsMsXmlCapicom, xsLibXml2 };
enum TSSLType { LT_all, LT_SSLv2, LT_SSLv3, LT_TLSv1, LT_TLSv1_1, LT_TLSv1_2, LT_TLSv1_3, LT_SSHv2 };

// The signing, certificate and transport facade of the fiscal-document components. Every
// back end of the settings maps to the same Linux work: OpenSSL for certificates and hashes,
// xmlsec1 for XML signatures, libcurl for HTTPS; the back-end values are kept so the
// settings read back as set.
//
// The certificate comes, in this order, from DadosPFX, ArquivoPFX, URLPFX (downloaded) or
// NumeroSerie (the certificate store); it is loaded on first use and again after any of
// those settings or the password change.
class TDFeSSL
{
public:
    enum class TErro { Certificado, SemChavePrivada, Assinatura, Validacao };
    // Lets the owner raise its own exception class for certificate, signing and validation
    // failures. It must throw; when it returns, ESSLException (or ESSLSemChavePrivada) is
    // thrown. Transport failures always throw EHttpException.
    using TLancadorErro = std::function<void(TErro, const QString &)>;
    // Called before signing with the XML (which it may change) and the signing arguments.
    using TAntesDeAssinar = std::function<void(QString &xml, const QString &docElement,
                                               const QString &infElement, const QString &signatureNode,
                                               const QString &selectionNamespaces, const QString &idSignature)>;

    TDFeSSL();
    ~TDFeSSL();
    TDFeSSL(const TDFeSSL &) = delete;
    TDFeSSL &operator=(const TDFeSSL &) = delete;

    void SetLancadorErro(TLancadorErro lancador) { m_lancador = std::move(lancador); }
    TAntesDeAssinar OnAntesDeAssinar;

    // Certificate settings.
    void SetArquivoPFX(const QString &v) { Muda(m_arquivoPFX, v); }
    void SetDadosPFX(const QByteArray &v) { Muda(m_dadosPFX, v); }
    void SetURLPFX(const QString &v) { Muda(m_urlPFX, v); }
    void SetNumeroSerie(const QString &v) { Muda(m_numeroSerie, v); }
    void SetSenha(const QByteArray &v) { Muda(m_senha, v); }
    const QString &ArquivoPFX() const { return m_arquivoPFX; }
    const QByteArray &DadosPFX() const { return m_dadosPFX; }
    const QString &URLPFX() const { return m_urlPFX; }
    const QString &NumeroSerie() const { return m_numeroSerie; }
    // Folder of the certificate store; empty for the default one.
    QString PastaCertificados;

    // Transport settings.
    QString NameSpaceURI;
    QString ProxyHost, ProxyPort, ProxyUser, ProxyPass;
    int TimeOut = 5000;
    bool TimeOutPorThread = false;   // kept; every wait here is bounded by TimeOut anyway
    TSSLType SSLType = LT_TLSv1_2;
    bool UseCertificateHTTP = false;   // present the client certificate on HTTPS
    QString ArquivoCA;               // PEM of trusted CAs; empty: the system roots
    // PEM of the CAs the peer's signatures on its answers must chain to; empty: the system roots.
    QString ArquivoCAAssinaturas;
    std::function<void()> Progresso;
    TSSLCryptLib SSLCryptLib = cryNone;
    TSSLHttpLib SSLHttpLib = httpNone;
    TSSLXmlSignLib SSLXmlSignLib = xsNone;

    // Loads the certificate when it is not loaded yet. Throws through the error raiser.
    void CarregarCertificadoSeNecessario();
    void DescarregarCertificado();
    bool CertificadoCarregado() const { return bool(m_certificado); }
    const TCertificado &Certificado();           // loads when needed
    QDateTime CertDataVenc();                    // UTC
    QString CertCNPJ();
    QString CertNumeroSerie();
    QString CertRazaoSocial();

    // Signs infElement of the XML (see AssinarXml); the result is never reformatted.
    QString Assinar(const QString &xml, const QString &docElement, const QString &infElement,
                    const QString &signatureNode = {}, const QString &selectionNamespaces = {},
                    const QString &idSignature = {}, const QString &idAttr = {});
    // The signer of infElement's signature (see VerificarAssinaturaXml).
    std::optional<TAssinante> VerificarAssinatura(const QString &xml, QString &mensagem,
                                                  const QString &infElement = {}, const QString &idAttr = {});
    // Validates against an XSD file. Raises "Arquivo de Schema não especificado" and
    // "Arquivo \r\n<file>\r\nNão encontrado"; false with libxml2's messages when invalid.
    bool Validar(const QString &xml, const QString &arquivoSchema, QString &mensagem);
    QString CalcHash(const QByteArray &dados, TAlgoritmoHash digest, TFormatoHash saida, bool assinar);
    // The serial number the registered chooser picks from the store; empty when none.
    QString SelecionarCertificado();
    static std::function<QString(const QList<TDadosCertificado> &)> Seletor;

    // Posts the SOAP envelope. An empty content type sends
    // "application/soap+xml; charset=utf-8"; a non-empty action goes as SOAPAction in
    // double quotes. HTTPResultCode and
    // InternalErrorCode describe the last send, failed or not. Throws EHttpException.
    QString Enviar(QString &envelope, const QString &url, const QString &soapAction,
                   const QString &mimeType = {}, const QString &authorizationHeader = {},
                   bool validarStatus = true);
    // A GET of the address, without body; the rest as Enviar.
    QString Obter(const QString &url, bool validarStatus = true);
    int HTTPResultCode() const { return m_httpResultCode; }
    // The last answer's body as its bytes came and its Content-Type (Enviar and Obter, whatever
    // the status); empty when none came.
    const QByteArray &CorpoResposta() const { return m_corpoResposta; }
    const QByteArray &TipoResposta() const { return m_tipoResposta; }
    int InternalErrorCode() const { return m_internalErrorCode; }
    THttpConfig ConfigHttp();
    THttpConfig ConfigHttpSemCliente() const;

private:
    template<typename T>
    void Muda(T &campo, const T &valor)
    {
        if (campo != valor) {
            campo = valor;
            DescarregarCertificado();
        }
    }
    [[noreturn]] void Falhar(TErro tipo, const QString &mensagem);
    void GuardarResposta(const THttpResposta &resposta);
    QByteArray ObterPfx();

    TLancadorErro m_lancador;
    QString m_arquivoPFX, m_urlPFX, m_numeroSerie;
    QByteArray m_dadosPFX, m_senha;
    std::unique_ptr<TCertificado> m_certificado;
    int m_httpResultCode = 0;
    int m_internalErrorCode = 0;
    QByteArray m_corpoResposta, m_tipoResposta;
};
