#pragma once

#include "REZaVOv.Conversao.h"
#include "ZORoXmlDocument.h"

#include <QStringList>
#include <QVariant>

#include <memory>

// Algorithm identifiers of the signature skeleton.
namespace XmlDSig {
inline constexpr char16_t kNamespace[] = u"http://www.w3.org/2000/09/xmldsig#";
inline constexpr char16_t kC14N[] = u"http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
inline constexpr char16_t kRsaSha1[] = u"http://www.w3.org/2000/09/xmldsig#rsa-sha1";
inline constexpr char16_t kEnveloped[] = u"http://www.w3.org/2000/09/xmldsig#enveloped-signature";
inline constexpr char16_t kSha1[] = u"http://www.w3.org/2000/09/xmldsig#sha1";
} // namespace XmlDSig

// Options of the XML writers; each writer derives its own.
class TZORoXmlWriterOptions
{
public:
    virtual ~TZORoXmlWriterOptions() = default;

    // Wording of every alert; "%TAG%", "%ID%", "%MSG%" and "%DESCRICAO%" are replaced.
    QString FormatoAlerta = QStringLiteral("TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
    bool RetirarEspacos = true;     // collapse runs of blanks in prepared texts
    bool RetirarAcentos = true;     // remove accents from prepared texts
    QString QuebraLinha = QStringLiteral(";");   // replaces every line break of prepared texts
    QChar DecimalChar = u'.';
    bool SuprimirDecimais = false;  // whole decimal values without decimals
    bool SomenteValidar = false;    // record alerts but create no elements
    bool IdentarXML = false;        // carried for the callers; not read here
};

// The XML signature data a signed document carries.
class TSignature
{
public:
    QString URI;               // "#" + the Id of the signed element
    QString DigestValue;
    QString SignatureValue;
    QString X509Certificate;
    QString IdSignature;       // put verbatim in the Signature start tag of GerarXML
    QString IdSignatureValue;  // the same for the SignatureValue start tag

    void Clear() { *this = TSignature(); }
    void Assign(const TSignature &origem) { *this = origem; }
    // The skeleton as one text, without line breaks.
    QString GerarXML() const;

    friend bool operator==(const TSignature &, const TSignature &) = default;
};

// Base of the XML writers: typed fields, the alert list, CNPJ/CPF fields and the signature
// skeleton. Field problems never throw: they become alerts and the document is still
// written in full.
class TZORoXmlWriter
{
public:
    TZORoXmlWriter();
    virtual ~TZORoXmlWriter();
    TZORoXmlWriter(const TZORoXmlWriter &) = delete;
    TZORoXmlWriter &operator=(const TZORoXmlWriter &) = delete;

    QStringList &ListaDeAlertas() { return m_alertas; }
    const QStringList &ListaDeAlertas() const { return m_alertas; }
    // Created empty, with the save options {no declaration, no empty-element tags}.
    TZORoXmlDocument &Document() { return *m_documento; }
    const TZORoXmlDocument &Document() const { return *m_documento; }
    // Made by CreateOptions on first use.
    TZORoXmlWriterOptions &Opcoes();
    const QString &PrefixoPadrao() const { return m_prefixoPadrao; }
    void SetPrefixoPadrao(const QString &prefixo) { m_prefixoPadrao = prefixo; }

    // An element named PrefixoPadrao + ":" + name (or the name alone), not attached.
    virtual std::unique_ptr<TZORoXmlNode> CreateElement(const QString &nome, const QString &ns = {},
                                                        const QString &prefixo = {});
    // One field: the value formatted by its kind and checked against its sizes and
    // occurrence (1 required, 0 optional, negative: skip). The element is not attached; none
    // comes back for an optional empty field, a skipped one, or with SomenteValidar. The
    // attribute is "name=value" or empty. Dates come as TDateTime, QDateTime, QDate, QTime or
    // days as a number; a date that cannot be read throws Exception.
    virtual std::unique_ptr<TZORoXmlNode> GerarCampo(TZORoTipoCampo tipo, const QString &id,
                                                     const QString &tag, int tamanhoMinimo,
                                                     int tamanhoMaximo, int ocorrencia,
                                                     const QVariant &valor,
                                                     const QString &descricao = {},
                                                     bool prepararTexto = true,
                                                     const QString &atributo = {});
    // A CPF element for 1 to 11 letters and digits, a CNPJ element otherwise.
    std::unique_ptr<TZORoXmlNode> GerarCNPJCPF(const QString &idCNPJ, const QString &idCPF,
                                               const QString &documento, bool obrigatorio = true,
                                               bool preencherZeros = true);
    // A CNPJ element; empty, without alert, for a country other than Brazil (1058).
    std::unique_ptr<TZORoXmlNode> GerarCNPJ(const QString &id, const QString &cnpj, int codigoPais,
                                            bool obrigatorio = true);
    // Records one alert in the configured wording; an empty message records nothing.
    void wAlerta(const QString &id, const QString &tag, const QString &descricao, const QString &alerta);
    // The XML-DSig Signature element, not attached.
    std::unique_ptr<TZORoXmlNode> GerarSignature(const TSignature &assinatura);

    virtual QString ObterNomeArquivo() const { return {}; }
    virtual bool GerarXml() = 0;

protected:
    virtual std::unique_ptr<TZORoXmlWriterOptions> CreateOptions() const = 0;
    // Replaces the document with a new empty one (same save options).
    void NovoDocumento();
    // The text as the options want it: accents, repeated blanks and line breaks, trimmed.
    QString PreparaTexto(const QString &texto);

private:

    QStringList m_alertas;
    std::unique_ptr<TZORoXmlDocument> m_documento;
    std::unique_ptr<TZORoXmlWriterOptions> m_opcoes;
    QString m_prefixoPadrao;
};
