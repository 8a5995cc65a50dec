/*
 * Signs, validates, hashes and sends fiscal XML for one object that holds a single certificate.
 * Work that needs the certificate goes through Certificado(), which loads it on first use and
 * keeps it until a certificate setting changes. Falhar raises certificate, signing and schema
 * failures, while Obter and Enviar record the codes of a transport exception and let it pass. Both
 * requests clear the last result first, then build the configuration, then send. Compiled schemas
 * are shared between objects behind a mutex; the object's own fields have no lock.
 */
#include "DFeSSL.h"

#include "AssinaturaXml.h"
#include "RepositorioCertificados.h"
#include "util/PonteiroLibXml.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

std::function<QString(const QList<TDadosCertificado> &)> TDFeSSL::Seletor;

namespace {
// Callback for libxml2's structured errors; destino must be the QStringList registered with it.
// Messages come with a trailing line break, hence the trim.
void JuntaErro(void *destino, xmlError *erro)
{
    if (erro && erro->message)
        static_cast<QStringList *>(destino)->append(QString::fromUtf8(erro->message).trimmed());
}

// Compiled schemas by file, kept for the run: compiling the MDF-e schema costs far more than
// validating a document with it. An entry is compiled again when its file changes. A compiled
// schema is only read while validating, so one may serve several threads at once.
struct SchemaCompilado
{
    qint64 modificadoNs = -1;
    qint64 tamanho = -1;
    std::shared_ptr<xmlSchema> schema;
};

// The file's time and size, in one call; false when it cannot be read.
bool EstadoDoArquivo(const QString &arquivo, qint64 &modificadoNs, qint64 &tamanho)
{
    struct stat estado {};
    if (::stat(QFile::encodeName(arquivo).constData(), &estado) != 0)
        return false;
    // Nanoseconds tell apart two saves within one second: 1 s and 5 ns gives 1000000005.
    modificadoNs = qint64(estado.st_mtim.tv_sec) * 1000000000 + estado.st_mtim.tv_nsec;
    tamanho = qint64(estado.st_size);
    return true;
}

// Gives the cached schema when time and size both match, else compiles it with the lock held, so a
// second thread asking meanwhile waits and then reuses the result. The shared pointer keeps a
// schema alive for a running validation even if its entry is replaced.
std::shared_ptr<xmlSchema> SchemaDoArquivo(const QString &arquivo, qint64 modificadoNs, qint64 tamanho,
                                           QStringList &erros)
{
    static QMutex trava;
    static QHash<QString, SchemaCompilado> compilados;
    const QString chave = QFileInfo(arquivo).absoluteFilePath();
    QMutexLocker bloqueio(&trava);
    // Inserts an empty entry for a new file. The failure path removes it again, and the reference
    // must not be used after that.
    SchemaCompilado &entrada = compilados[chave];
    if (entrada.schema && entrada.modificadoNs == modificadoNs && entrada.tamanho == tamanho)
        return entrada.schema;
    const QByteArray caminho = QFile::encodeName(arquivo);
    PtrLibXml<xmlSchemaParserCtxt> parser(xmlSchemaNewParserCtxt(caminho.constData()));
    if (parser)
        xmlSchemaSetParserStructuredErrors(parser.get(), JuntaErro, &erros);
    std::shared_ptr<xmlSchema> schema(parser ? xmlSchemaParse(parser.get()) : nullptr, LiberaLibXml());
    if (!schema) {
        compilados.remove(chave);
        return nullptr;
    }
    // The time and size were read before compiling. If the file changed in between, they no longer
    // match and the next call compiles again.
    entrada = SchemaCompilado{modificadoNs, tamanho, schema};
    return schema;
}

// The OpenSSL name of the digest; OpenSSL refuses the kinds it does not provide.
const char *NomeDigest(TAlgoritmoHash d)
{
    switch (d) {
    case dgstMD2: return "MD2";
    case dgstMD4: return "MD4";
    case dgstMD5: return "MD5";
    case dgstRIPEMD160: return "RIPEMD160";
    case dgstSHA: return "SHA";
    case dgstSHA1: return "SHA1";
    case dgstSHA256: return "SHA256";
    case dgstSHA512: return "SHA512";
    }
    return "";
}
} // namespace

TDFeSSL::TDFeSSL() = default;
TDFeSSL::~TDFeSSL() = default;

// Ends in a throw on every path, as its [[noreturn]] promises; callers such as Assinar have no
// return statement after it. A raiser that returns falls through to the exceptions below.
void TDFeSSL::Falhar(TErro tipo, const QString &mensagem)
{
    if (m_lancador)
        m_lancador(tipo, mensagem);
    if (tipo == TErro::SemChavePrivada)
        throw ESSLSemChavePrivada(mensagem);
    throw ESSLException(mensagem);
}

// Ends the life of the object behind any reference Certificado() gave out; the next use loads
// again.
void TDFeSSL::DescarregarCertificado()
{
    m_certificado.reset();
}

// The first source that is set decides: a named file that is missing or unreadable raises an error
// instead of falling through to the address. An empty result sends the caller on to the serial
// number.
QByteArray TDFeSSL::ObterPfx()
{
    if (!m_dadosPFX.isEmpty())
        return m_dadosPFX;
    if (!m_arquivoPFX.trimmed().isEmpty()) {
        QFile arquivo(m_arquivoPFX.trimmed());
        if (!arquivo.exists())
            Falhar(TErro::Certificado, u"Arquivo: %1 não encontrado"_s.arg(m_arquivoPFX.trimmed()));
        if (!arquivo.open(QIODevice::ReadOnly))
            Falhar(TErro::Certificado, u"Erro ao ler o arquivo %1: %2"_s.arg(m_arquivoPFX, arquivo.errorString()));
        return arquivo.readAll();
    }
    if (!m_urlPFX.trimmed().isEmpty()) {
        // Checked before any request is made, because a PFX carries the private key.
        if (!m_urlPFX.trimmed().startsWith(u"https://"_s, Qt::CaseInsensitive))
            Falhar(TErro::Certificado, u"O endereço do certificado PFX deve usar HTTPS: %1"_s.arg(m_urlPFX));
        try {
            // The configuration without client certificate is required here: ConfigHttp may ask
            // for the certificate, which is what is being loaded, and would recurse.
            return HttpRequisicao("GET", m_urlPFX, {}, {}, ConfigHttpSemCliente()).Corpo;
        } catch (const EHttpException &e) {
            Falhar(TErro::Certificado, u"Erro ao baixar o certificado PFX.\r\n"_s + e.Message());
        }
    }
    return {};
}

void TDFeSSL::CarregarCertificadoSeNecessario()
{
    if (m_certificado)
        return;
    try {
        const QByteArray pfx = ObterPfx();
        if (!pfx.isEmpty()) {
            // m_senha opens only these bytes; a certificate from the store is opened with the
            // password kept there.
            m_certificado = TCertificado::DePfx(pfx, m_senha);
            return;
        }
        if (m_numeroSerie.trimmed().isEmpty())
            Falhar(TErro::Certificado, u"Número de Série do Certificado Digital não especificado !"_s);
        // The folder is read at load time, so changing PastaCertificados has no effect on a
        // certificate already loaded.
        m_certificado = TRepositorioCertificados(PastaCertificados).Localizar(m_numeroSerie);
        if (!m_certificado)
            Falhar(TErro::Certificado, u"Certificado com o número de série %1 não encontrado no repositório."_s
                                           .arg(TRepositorioCertificados::NormalizarSerie(m_numeroSerie)));
    } catch (const ESSLSemChavePrivada &e) {
        Falhar(TErro::SemChavePrivada, e.Message());
    } catch (const ESSLException &e) {
        // Only a plain ESSLException goes to the raiser. A derived type, such as one the raiser
        // itself threw inside this try, passes on unchanged instead of being wrapped twice.
        if (m_lancador && typeid(e) == typeid(ESSLException))
            Falhar(TErro::Certificado, e.Message());
        throw;
    }
}

// The reference lasts until the certificate is unloaded, so take it anew after changing a setting.
const TCertificado &TDFeSSL::Certificado()
{
    CarregarCertificadoSeNecessario();
    return *m_certificado;
}

QDateTime TDFeSSL::CertDataVenc() { return Certificado().Dados().DataVencimento; }
QString TDFeSSL::CertCNPJ() { return Certificado().Dados().CNPJ; }
QString TDFeSSL::CertNumeroSerie() { return Certificado().Dados().NumeroSerie; }
QString TDFeSSL::CertRazaoSocial() { return Certificado().Dados().RazaoSocial; }

// Works on a copy, so a change made by OnAntesDeAssinar reaches the signature but not the caller's
// text. signatureNode, selectionNamespaces and idSignature go to that callback only.
QString TDFeSSL::Assinar(const QString &xml, const QString &docElement, const QString &infElement,
                         const QString &signatureNode, const QString &selectionNamespaces,
                         const QString &idSignature, const QString &idAttr)
{
    QString conteudo = xml;
    if (OnAntesDeAssinar)
        OnAntesDeAssinar(conteudo, docElement, infElement, signatureNode, selectionNamespaces, idSignature);
    // Taken after the callback, which could change certificate settings, and outside the try, so
    // that a load failure keeps its own kind instead of becoming Assinatura.
    const TCertificado &cert = Certificado();
    try {
        return QString::fromUtf8(AssinarXml(conteudo.toUtf8(), cert, docElement, infElement,
                                            idAttr.isEmpty() ? u"Id"_s : idAttr));
    } catch (const ESSLException &e) {
        Falhar(TErro::Assinatura, e.Message());
    }
}

std::optional<TAssinante> TDFeSSL::VerificarAssinatura(const QString &xml, QString &mensagem,
                                                       const QString &infElement, const QString &idAttr)
{
    return VerificarAssinaturaXml(xml.toUtf8(), mensagem, infElement, idAttr.isEmpty() ? u"Id"_s : idAttr);
}

// A schema that is unnamed, missing or does not compile raises an error; a document that is
// malformed or breaks the schema gives false with the reason in mensagem.
bool TDFeSSL::Validar(const QString &xml, const QString &arquivoSchema, QString &mensagem)
{
    mensagem.clear();
    if (arquivoSchema.trimmed().isEmpty())
        Falhar(TErro::Validacao, u"Arquivo de Schema não especificado"_s);
    qint64 modificadoNs = 0, tamanho = 0;
    if (!EstadoDoArquivo(arquivoSchema, modificadoNs, tamanho))
        Falhar(TErro::Validacao, u"Arquivo \r\n%1\r\nNão encontrado"_s.arg(arquivoSchema));

    QStringList erros;
    const std::shared_ptr<xmlSchema> schema = SchemaDoArquivo(arquivoSchema, modificadoNs, tamanho, erros);
    if (!schema)
        Falhar(TErro::Validacao, u"Erro ao carregar o Schema %1\r\n%2"_s.arg(arquivoSchema, erros.join(u"\r\n"_s)));

    const QByteArray bytes = xml.toUtf8();
    // NONET keeps the parser from fetching anything over the network. The other two flags stop
    // libxml2 from printing; the last error can still be read below.
    PtrLibXml<xmlDoc> doc(xmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, "UTF-8",
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc) {
        const xmlError *erro = xmlGetLastError();
        mensagem = u"XML inválido: %1"_s.arg(erro && erro->message ? QString::fromUtf8(erro->message).trimmed() : QString());
        return false;
    }
    PtrLibXml<xmlSchemaValidCtxt> validador(xmlSchemaNewValidCtxt(schema.get()));
    xmlSchemaSetValidStructuredErrors(validador.get(), JuntaErro, &erros);
    // Zero means valid, a positive number a schema violation and -1 an internal failure, so both
    // of the latter give false.
    const int resultado = xmlSchemaValidateDoc(validador.get(), doc.get());
    mensagem = erros.join(u"\r\n"_s);
    return resultado == 0;
}

QString TDFeSSL::CalcHash(const QByteArray &dados, TAlgoritmoHash digest, TFormatoHash saida, bool assinar)
{
    QByteArray resultado;
    try {
        resultado = assinar ? Certificado().Assinar(dados, NomeDigest(digest))
                            : TCertificado::Digest(dados, NomeDigest(digest));
    } catch (const ESSLSemChavePrivada &) {
        // Passed on as it is, so callers can tell a missing private key from a failed signature.
        throw;
    } catch (const ESSLException &e) {
        Falhar(TErro::Assinatura, e.Message());
    }
    // The bytes 0A FF give "0aff" in hexadecimal and "Cv8=" in Base64; as raw bytes they become
    // the two characters U+000A and U+00FF, which toLatin1 turns back.
    switch (saida) {
    case outHexadecimal: return QString::fromLatin1(resultado.toHex());
    case outBase64: return QString::fromLatin1(resultado.toBase64());
    default: return QString::fromLatin1(resultado);
    }
}

// Only returns the choice; the caller must pass it to SetNumeroSerie for it to take effect.
QString TDFeSSL::SelecionarCertificado()
{
    if (!Seletor)
        return {};
    return Seletor(TRepositorioCertificados(PastaCertificados).Listar()).trimmed();
}

THttpConfig TDFeSSL::ConfigHttpSemCliente() const
{
    THttpConfig config;
    config.TimeOutMs = TimeOut;
    config.ProxyHost = ProxyHost;
    config.ProxyPort = ProxyPort;
    config.ProxyUser = ProxyUser;
    config.ProxyPass = ProxyPass;
    config.ArquivoCA = ArquivoCA;
    // This is a minimum: LT_TLSv1_3 raises it, and every other value, even LT_all or LT_SSLv3,
    // gives TLS 1.2.
    config.VersaoMinima = SSLType == LT_TLSv1_3 ? TVersaoTLS::TLSv1_3 : TVersaoTLS::TLSv1_2;
    config.Progresso = Progresso;
    return config;
}

THttpConfig TDFeSSL::ConfigHttp()
{
    THttpConfig config = ConfigHttpSemCliente();
    if (UseCertificateHTTP) {
        // May load the certificate and so raise a certificate error before any request is sent.
        const TCertificado &cert = Certificado();
        config.CertificadoClientePem = cert.CertificadoPem();
        config.ChaveClientePem = cert.ChavePrivadaPem();
    }
    return config;
}

// An empty answer clears both fields, which is how requests reset them. If Content-Type is
// repeated, the last one stays.
void TDFeSSL::GuardarResposta(const THttpResposta &resposta)
{
    m_corpoResposta = resposta.Corpo;
    m_tipoResposta.clear();
    for (const auto &[nome, valor] : resposta.Cabecalhos)
        if (nome.compare("content-type", Qt::CaseInsensitive) == 0)
            m_tipoResposta = valor.trimmed();
}

// The reset comes before ConfigHttp, which can throw, so a failed call never shows the previous
// answer.
QString TDFeSSL::Obter(const QString &url, bool validarStatus)
{
    m_httpResultCode = 0;
    m_internalErrorCode = 0;
    GuardarResposta({});
    const THttpConfig config = ConfigHttp();
    try {
        const THttpResposta resposta = HttpRequisicao("GET", url, {}, {}, config, validarStatus);
        m_httpResultCode = resposta.Status;
        GuardarResposta(resposta);
        return QString::fromUtf8(resposta.Corpo);
    } catch (const EHttpException &e) {
        m_httpResultCode = e.Status();
        m_internalErrorCode = e.CodigoInterno();
        throw;
    }
}

// Follows the same order as Obter. The envelope is only read, although it is taken by non-const
// reference.
QString TDFeSSL::Enviar(QString &envelope, const QString &url, const QString &soapAction,
                        const QString &mimeType, const QString &authorizationHeader, bool validarStatus)
{
    m_httpResultCode = 0;
    m_internalErrorCode = 0;
    GuardarResposta({});
    const THttpConfig config = ConfigHttp();
    const QByteArray tipo = mimeType.isEmpty() ? QByteArray("application/soap+xml; charset=utf-8") : mimeType.toUtf8();
    QList<QPair<QByteArray, QByteArray>> cabecalhos{{"Content-Type", tipo}};
    if (!soapAction.isEmpty())
        cabecalhos.append({"SOAPAction", '"' + soapAction.toUtf8() + '"'});
    // Sent exactly as given, so the caller includes the scheme in front of the credentials.
    if (!authorizationHeader.isEmpty())
        cabecalhos.append({"Authorization", authorizationHeader.toUtf8()});
    try {
        const THttpResposta resposta = HttpRequisicao("POST", url, envelope.toUtf8(), cabecalhos, config, validarStatus);
        m_httpResultCode = resposta.Status;
        GuardarResposta(resposta);
        return QString::fromUtf8(resposta.Corpo);
    } catch (const EHttpException &e) {
        m_httpResultCode = e.Status();
        m_internalErrorCode = e.CodigoInterno();
        throw;
    }
}
