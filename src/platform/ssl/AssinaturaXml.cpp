#include "AssinaturaXml.h"

#include "Certificado.h"
#include "util/FiltroTexto.h"
#include "util/PonteiroLibXml.h"
#include "util/SaidaXml.h"

#include <QSet>

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>
#include <xmlsec/base64.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/keysmngr.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>
#include <xmlsec/openssl/evp.h>
#include <xmlsec/openssl/x509.h>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
struct LivreNativo : LiberaLibXml
{
    using LiberaLibXml::operator();
    void operator()(xmlSecDSigCtx *c) const { xmlSecDSigCtxDestroy(c); }
    void operator()(xmlSecKeysMngr *m) const { xmlSecKeysMngrDestroy(m); }
    void operator()(xmlSecKey *k) const { xmlSecKeyDestroy(k); }
    void operator()(EVP_MD_CTX *c) const { EVP_MD_CTX_free(c); }
};
template<typename T>
using PtrNativo = std::unique_ptr<T, LivreNativo>;

thread_local QString t_ultimoErro;

void GuardaErroXmlSec(const char *, int, const char *, const char *, const char *, int reason,
                      const char *msg)
{
    if (reason == XMLSEC_ERRORS_R_ASSERTION)
        return;
    if (msg && *msg)
        t_ultimoErro = QString::fromUtf8(msg);
}

void IniciarXmlSec()
{
    static std::once_flag uma;
    std::call_once(uma, [] {
        CarregarProvedoresOpenSSL();
        xmlInitParser();
        if (xmlSecInit() < 0 || xmlSecCryptoAppInit(nullptr) < 0 || xmlSecCryptoInit() < 0)
            return;
        xmlSecErrorsSetCallback(GuardaErroXmlSec);
    });
}

// Why the verifier refused a signature, as it last told (emptied): its words, or ours when it
// gave none.
QString MotivoDoVerificador()
{
    const QString motivo = std::exchange(t_ultimoErro, {}).trimmed();
    return motivo.isEmpty() ? u"a estrutura da assinatura não é a esperada"_s : motivo;
}

[[noreturn]] void Falha(const QString &texto)
{
    QString detalhe = t_ultimoErro;
    t_ultimoErro.clear();
    throw ESSLException(detalhe.isEmpty() ? texto : texto + u"\r\n"_s + detalhe);
}

PtrNativo<xmlDoc> LerDocumento(const QByteArray &xml)
{
    // No network, no entity expansion, no DTD.
    PtrNativo<xmlDoc> doc(xmlReadMemory(xml.constData(), int(xml.size()), nullptr, nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc || !xmlDocGetRootElement(doc.get())) {
        const xmlError *erro = xmlGetLastError();
        throw ESSLException(u"XML inválido para assinatura: %1"_s.arg(
            erro && erro->message ? QString::fromUtf8(erro->message).trimmed() : u"documento vazio"_s));
    }
    // Fiscal documents have no DTD; entities left unexpanded would change what is signed.
    if (doc->intSubset || doc->extSubset)
        throw ESSLException(u"XML inválido para assinatura: declaração DOCTYPE não é aceita."_s);
    return doc;
}

// The first element of that local name, in document order; the name in UTF-8.
xmlNode *Procura(xmlNode *no, const QByteArray &nome)
{
    for (xmlNode *n = no; n; n = n->next) {
        if (n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST nome.constData()))
            return n;
        if (xmlNode *achado = Procura(n->children, nome))
            return achado;
    }
    return nullptr;
}

xmlNode *Procura(xmlNode *no, const QString &nome)
{
    return Procura(no, nome.toUtf8());
}

// Every element of that local name, in document order; the name in UTF-8.
void ProcuraTodos(xmlNode *no, const QByteArray &nome, std::vector<xmlNode *> &achados)
{
    for (xmlNode *n = no; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        if (xmlStrEqual(n->name, BAD_CAST nome.constData()))
            achados.push_back(n);
        ProcuraTodos(n->children, nome, achados);
    }
}

// The element the program reads: the only one of that name. Throws when there is none or more.
xmlNode *ElementoUnico(xmlNode *raiz, const QString &nome, const QString &semNenhum)
{
    std::vector<xmlNode *> achados;
    ProcuraTodos(raiz, nome.toUtf8(), achados);
    if (achados.empty())
        throw ESSLException(semNenhum.arg(nome));
    if (achados.size() > 1)
        throw ESSLException(u"O XML tem mais de um elemento %1."_s.arg(nome));
    return achados.front();
}

// The first identifier that two elements carry (the attribute of that name or xml:id); empty when
// each is unique, as a "#id" reference must name one element only. Empty values name nothing.
QByteArray IdRepetido(xmlDoc *doc, xmlNode *raiz, const QByteArray &atributo)
{
    QSet<QByteArray> vistos;
    std::vector<xmlNode *> pilha{raiz};
    while (!pilha.empty()) {
        xmlNode *no = pilha.back();
        pilha.pop_back();
        for (xmlNode *n = no; n; n = n->next) {
            if (n->type != XML_ELEMENT_NODE)
                continue;
            for (xmlAttr *a = n->properties; a; a = a->next) {
                const bool doAtributo = !a->ns && xmlStrEqual(a->name, BAD_CAST atributo.constData());
                const bool xmlId = a->ns && xmlStrEqual(a->ns->href, XML_XML_NAMESPACE)
                    && xmlStrEqual(a->name, BAD_CAST "id");
                if (!doAtributo && !xmlId)
                    continue;
                xmlChar *valor = xmlNodeListGetString(doc, a->children, 1);
                const QByteArray texto = valor ? QByteArray(reinterpret_cast<char *>(valor)) : QByteArray();
                xmlFree(valor);
                if (texto.isEmpty())
                    continue;
                if (vistos.contains(texto))
                    return texto;
                vistos.insert(texto);
            }
            if (n->children)
                pilha.push_back(n->children);
        }
    }
    return {};
}

void RecusaIdRepetido(xmlDoc *doc, xmlNode *raiz, const QByteArray &atributo)
{
    const QByteArray repetido = IdRepetido(doc, raiz, atributo);
    if (!repetido.isEmpty())
        throw ESSLException(u"O identificador %1 aparece mais de uma vez no XML."_s.arg(QString::fromUtf8(repetido)));
}

// True when the text, after leading blanks, begins with an XML declaration.
bool TemDeclaracao(const QByteArray &xml)
{
    qsizetype i = 0;
    while (i < xml.size() && QChar::isSpace(uchar(xml.at(i))))
        ++i;
    return QByteArrayView(xml).sliced(i).startsWith("<?xml");
}

// Registers the element's attribute of that name as an ID, unless the value is taken.
void RegistrarId(xmlDoc *doc, xmlNode *no, const QByteArray &atributo)
{
    if (xmlAttr *attr = xmlHasProp(no, BAD_CAST atributo.constData())) {
        xmlChar *valor = xmlNodeListGetString(doc, attr->children, 1);
        if (valor && !xmlGetID(doc, valor))
            xmlAddID(nullptr, doc, valor, attr);
        xmlFree(valor);
    }
}

// Registers every attribute of that name as an ID, so "#value" references resolve.
void RegistrarIds(xmlDoc *doc, xmlNode *no, const QByteArray &atributo)
{
    for (xmlNode *n = no; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        RegistrarId(doc, n, atributo);
        RegistrarIds(doc, n->children, atributo);
    }
}

// "#value" of the element's identifier attribute; empty when it has none.
QByteArray ReferenciaDoElemento(xmlNode *no, const QByteArray &atributo)
{
    xmlChar *id = xmlGetProp(no, BAD_CAST atributo.constData());
    const QByteArray valor = id ? QByteArray(reinterpret_cast<char *>(id)) : QByteArray();
    xmlFree(id);
    return valor.isEmpty() ? QByteArray() : "#" + valor;
}

void ColetaAssinaturas(xmlNode *no, std::vector<xmlNode *> &lista)
{
    for (xmlNode *n = no; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        if (xmlSecCheckNodeName(n, xmlSecNodeSignature, xmlSecDSigNs))
            lista.push_back(n);
        else
            ColetaAssinaturas(n->children, lista);
    }
}

xmlNode *AssinaturaFilha(xmlNode *pai)
{
    for (xmlNode *n = pai->children; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE && xmlSecCheckNodeName(n, xmlSecNodeSignature, xmlSecDSigNs))
            return n;
    return nullptr;
}

// The document as UTF-8 bytes, written straight into the result.
QByteArray Serializar(xmlDoc *doc, bool comDeclaracao)
{
    QByteArray bytes;
    bytes.reserve(4096);
    xmlSaveCtxt *ctx = xmlSaveToIO(AcrescentaAoArray, nullptr, &bytes, "UTF-8", comDeclaracao ? 0 : XML_SAVE_NO_DECL);
    if (!ctx)
        throw ESSLException(u"Não foi possível gravar o XML assinado."_s);
    xmlSaveDoc(ctx, doc);
    xmlSaveClose(ctx);
    while (bytes.endsWith('\n'))
        bytes.chop(1);
    return bytes;
}

PtrNativo<xmlSecKey> ChaveDoCertificado(const TCertificado &certificado)
{
    auto *evp = static_cast<EVP_PKEY *>(certificado.ChaveNativa());
    EVP_PKEY_up_ref(evp);
    xmlSecKeyDataPtr dados = xmlSecOpenSSLEvpKeyAdopt(evp);
    if (!dados) {
        EVP_PKEY_free(evp);
        Falha(u"Chave privada não suportada pela assinatura XML."_s);
    }
    PtrNativo<xmlSecKey> chave(xmlSecKeyCreate());
    if (!chave || xmlSecKeySetValue(chave.get(), dados) < 0) {
        xmlSecKeyDataDestroy(dados);
        Falha(u"Não foi possível preparar a chave de assinatura."_s);
    }
    const QByteArray der = certificado.CertificadoDer();
    if (xmlSecCryptoAppKeyCertLoadMemory(chave.get(), reinterpret_cast<const xmlSecByte *>(der.constData()),
                                         static_cast<xmlSecSize>(der.size()), xmlSecKeyDataFormatDer) < 0)
        Falha(u"Não foi possível anexar o certificado à assinatura."_s);
    return chave;
}

// The signing key of the last certificate signed with on this thread: building it adopts the
// private key and parses the certificate again, which costs about as much as the rest of a
// signature. The cache holds references to the certificate's key and X509, so no other
// certificate can take their addresses while they are cached.
class ChaveEmCache
{
public:
    ~ChaveEmCache() { Solta(); }

    xmlSecKey *Para(const TCertificado &certificado)
    {
        auto *evp = static_cast<EVP_PKEY *>(certificado.ChaveNativa());
        auto *x509 = static_cast<X509 *>(certificado.X509Nativo());
        if (evp != m_evp || x509 != m_x509 || !m_chave) {
            PtrNativo<xmlSecKey> nova = ChaveDoCertificado(certificado);
            Solta();
            EVP_PKEY_up_ref(evp);
            X509_up_ref(x509);
            m_evp = evp;
            m_x509 = x509;
            m_chave = std::move(nova);
        }
        return m_chave.get();
    }

private:
    void Solta()
    {
        m_chave.reset();
        EVP_PKEY_free(m_evp);
        X509_free(m_x509);
        m_evp = nullptr;
        m_x509 = nullptr;
    }

    EVP_PKEY *m_evp = nullptr;
    X509 *m_x509 = nullptr;
    PtrNativo<xmlSecKey> m_chave;
};
thread_local ChaveEmCache t_chaveAssinatura;

// Lends a cached key to a signing context and takes it back before the context goes.
class ChaveEmprestada
{
public:
    ChaveEmprestada(xmlSecDSigCtx *ctx, xmlSecKey *chave)
        : m_ctx(ctx)
    {
        m_ctx->signKey = chave;
    }
    ~ChaveEmprestada() { m_ctx->signKey = nullptr; }
    ChaveEmprestada(const ChaveEmprestada &) = delete;
    ChaveEmprestada &operator=(const ChaveEmprestada &) = delete;

private:
    xmlSecDSigCtx *m_ctx;
};

// The keys manager of verification, made once: building it loads the certificate stores.
// It holds no key of its own; every check takes the key from the document's certificate.
xmlSecKeysMngr *GerenteVerificacao()
{
    static const PtrNativo<xmlSecKeysMngr> gerente = [] {
        PtrNativo<xmlSecKeysMngr> g(xmlSecKeysMngrCreate());
        if (g && xmlSecCryptoAppDefaultKeysMngrInit(g.get()) < 0)
            g.reset();
        return g;
    }();
    return gerente.get();
}

xmlNode *CriarModelo(xmlDoc *doc, xmlNode *pai, const QByteArray &uri)
{
    xmlNode *sig = xmlSecTmplSignatureCreate(doc, xmlSecTransformInclC14NId, xmlSecTransformRsaSha1Id, nullptr);
    if (!sig)
        Falha(u"Não foi possível criar o modelo da assinatura."_s);
    xmlAddChild(pai, sig);
    xmlNode *ref = xmlSecTmplSignatureAddReference(sig, xmlSecTransformSha1Id, nullptr,
                                                   BAD_CAST uri.constData(), nullptr);
    if (!ref || !xmlSecTmplReferenceAddTransform(ref, xmlSecTransformEnvelopedId)
        || !xmlSecTmplReferenceAddTransform(ref, xmlSecTransformInclC14NId))
        Falha(u"Não foi possível criar a referência da assinatura."_s);
    xmlNode *keyInfo = xmlSecTmplSignatureEnsureKeyInfo(sig, nullptr);
    xmlNode *x509 = keyInfo ? xmlSecTmplKeyInfoAddX509Data(keyInfo) : nullptr;
    if (!x509 || !xmlSecTmplX509DataAddCertificate(x509))
        Falha(u"Não foi possível criar o KeyInfo da assinatura."_s);
    return sig;
}

// Direct signing of the usual form: C14N 1.0, RSA-SHA1, one Reference "#id" with the enveloped
// and C14N 1.0 transforms, a SHA-1 digest, and KeyInfo/X509Data/X509Certificate, all empty. It
// writes what the signature library writes for that form, byte for byte, without walking node
// sets: the library checks every node of the document against them, twice.
struct ElementosDaAssinatura
{
    xmlNode *signedInfo = nullptr;
    xmlNode *digestValue = nullptr;
    xmlNode *signatureValue = nullptr;
    xmlNode *certificado = nullptr;
    xmlNode *assinado = nullptr;
};

// Up to four element children; false when there are more or anything but blank text between.
struct Filhos
{
    std::array<xmlNode *, 4> no{};
    int n = 0;

    bool Ler(xmlNode *pai)
    {
        for (xmlNode *c = pai->children; c; c = c->next) {
            if (c->type == XML_ELEMENT_NODE) {
                if (n == int(no.size()))
                    return false;
                no[n++] = c;
            } else if (c->type != XML_TEXT_NODE || !xmlIsBlankNode(c)) {
                return false;
            }
        }
        return true;
    }
};

bool EhDSig(xmlNode *no, const xmlChar *nome)
{
    return xmlSecCheckNodeName(no, nome, xmlSecDSigNs);
}

// The element, holding nothing but blank text.
bool Vazio(xmlNode *no, const xmlChar *nome)
{
    Filhos f;
    return EhDSig(no, nome) && f.Ler(no) && f.n == 0;
}

bool Algoritmo(xmlNode *no, const xmlChar *nome, const xmlChar *href)
{
    if (!Vazio(no, nome))
        return false;
    xmlChar *valor = xmlGetProp(no, BAD_CAST "Algorithm");
    const bool igual = xmlStrEqual(valor, href);
    xmlFree(valor);
    return igual;
}

// The element a "#id" reference points at; null for any other kind of reference.
xmlNode *ElementoReferido(xmlDoc *doc, xmlNode *reference)
{
    xmlChar *uri = xmlGetProp(reference, BAD_CAST "URI");
    const QByteArray valor = uri ? QByteArray(reinterpret_cast<char *>(uri)) : QByteArray();
    xmlFree(uri);
    if (valor.size() < 2 || valor.at(0) != '#')
        return nullptr;
    for (const char c : QByteArrayView(valor).sliced(1))
        if (!EhLetraOuDigitoAscii(QChar(uchar(c))) && c != '_' && c != '-' && c != '.' && c != ':')
            return nullptr;
    xmlAttr *id = xmlGetID(doc, BAD_CAST valor.constData() + 1);
    return id && id->parent && id->parent->type == XML_ELEMENT_NODE ? id->parent : nullptr;
}

bool Contem(const xmlNode *ancestral, const xmlNode *no)
{
    for (; no; no = no->parent)
        if (no == ancestral)
            return true;
    return false;
}

// The signature's parts when it has the usual form; nothing otherwise.
std::optional<ElementosDaAssinatura> FormaUsual(xmlDoc *doc, xmlNode *sig)
{
    Filhos s, si, ref, tr, ki, xd;
    if (!s.Ler(sig) || s.n != 3 || !EhDSig(s.no[0], xmlSecNodeSignedInfo)
        || !Vazio(s.no[1], xmlSecNodeSignatureValue) || !EhDSig(s.no[2], xmlSecNodeKeyInfo))
        return std::nullopt;
    if (!si.Ler(s.no[0]) || si.n != 3 || !Algoritmo(si.no[0], xmlSecNodeCanonicalizationMethod, xmlSecHrefC14N)
        || !Algoritmo(si.no[1], xmlSecNodeSignatureMethod, xmlSecHrefRsaSha1)
        || !EhDSig(si.no[2], xmlSecNodeReference))
        return std::nullopt;
    if (!ref.Ler(si.no[2]) || ref.n != 3 || !EhDSig(ref.no[0], xmlSecNodeTransforms)
        || !Algoritmo(ref.no[1], xmlSecNodeDigestMethod, xmlSecHrefSha1)
        || !Vazio(ref.no[2], xmlSecNodeDigestValue))
        return std::nullopt;
    if (!tr.Ler(ref.no[0]) || tr.n != 2 || !Algoritmo(tr.no[0], xmlSecNodeTransform, xmlSecHrefEnveloped)
        || !Algoritmo(tr.no[1], xmlSecNodeTransform, xmlSecHrefC14N))
        return std::nullopt;
    if (!ki.Ler(s.no[2]) || ki.n != 1 || !EhDSig(ki.no[0], xmlSecNodeX509Data) || !xd.Ler(ki.no[0]) || xd.n != 1
        || !Vazio(xd.no[0], xmlSecNodeX509Certificate))
        return std::nullopt;
    xmlNode *assinado = ElementoReferido(doc, si.no[2]);
    if (!assinado || Contem(sig, assinado))
        return std::nullopt;
    return ElementosDaAssinatura{s.no[0], ref.no[2], s.no[1], xd.no[0], assinado};
}

// The nodes inside one element and outside another (attributes and namespaces by their element).
struct Subarvore
{
    const xmlNode *dentro;
    const xmlNode *fora;
};

int NaSubarvore(void *dados, xmlNode *no, xmlNode *pai)
{
    const auto *s = static_cast<const Subarvore *>(dados);
    const xmlNode *n = (no->type == XML_NAMESPACE_DECL || no->type == XML_ATTRIBUTE_NODE) ? pai : no;
    for (; n; n = n->parent) {
        if (n == s->fora)
            return 0;
        if (n == s->dentro)
            return 1;
    }
    return 0;
}

int AoResumo(void *ctx, const char *dados, int tamanho)
{
    return EVP_DigestUpdate(static_cast<EVP_MD_CTX *>(ctx), dados, size_t(tamanho)) == 1 ? tamanho : -1;
}

// Canonical form (C14N 1.0, no comments) of the subtree, fed to the digest as it is written.
bool CanonicoNoResumo(xmlDoc *doc, Subarvore subarvore, EVP_MD_CTX *ctx)
{
    xmlOutputBuffer *saida = xmlOutputBufferCreateIO(AoResumo, nullptr, ctx, nullptr);
    if (!saida)
        return false;
    const int escrito = xmlC14NExecute(doc, NaSubarvore, &subarvore, XML_C14N_1_0, nullptr, 0, saida);
    return xmlOutputBufferClose(saida) >= 0 && escrito >= 0;
}

QByteArray Base64(const unsigned char *dados, size_t tamanho)
{
    xmlChar *texto = xmlSecBase64Encode(dados, static_cast<xmlSecSize>(tamanho), xmlSecBase64GetDefaultLineSize());
    const QByteArray b64(reinterpret_cast<char *>(texto));
    xmlFree(texto);
    return b64;
}

void AssinarDireto(xmlDoc *doc, xmlNode *sig, const ElementosDaAssinatura &e, EVP_PKEY *chave,
                   const QByteArray &certificadoDer)
{
    PtrNativo<EVP_MD_CTX> ctx(EVP_MD_CTX_new());
    unsigned char resumo[EVP_MAX_MD_SIZE];
    unsigned int tamResumo = 0;
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha1(), nullptr) != 1
        || !CanonicoNoResumo(doc, {e.assinado, sig}, ctx.get())
        || EVP_DigestFinal_ex(ctx.get(), resumo, &tamResumo) != 1)
        Falha(u"Erro ao assinar o XML."_s);
    xmlNodeSetContent(e.digestValue, BAD_CAST Base64(resumo, tamResumo).constData());

    size_t tamAssinatura = 0;
    if (EVP_MD_CTX_reset(ctx.get()) != 1 || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha1(), nullptr, chave) != 1
        || !CanonicoNoResumo(doc, {e.signedInfo, nullptr}, ctx.get())
        || EVP_DigestSignFinal(ctx.get(), nullptr, &tamAssinatura) != 1)
        Falha(u"Erro ao assinar o XML."_s);
    std::vector<unsigned char> assinatura(tamAssinatura);
    if (EVP_DigestSignFinal(ctx.get(), assinatura.data(), &tamAssinatura) != 1)
        Falha(u"Erro ao assinar o XML."_s);
    xmlNodeSetContent(e.signatureValue, BAD_CAST Base64(assinatura.data(), tamAssinatura).constData());

    const QByteArray certificado = Base64(reinterpret_cast<const unsigned char *>(certificadoDer.constData()),
                                          size_t(certificadoDer.size()))
                                 + '\n';
    xmlNodeSetContent(e.certificado, BAD_CAST certificado.constData());
}
// The certificate whose key checked a signature; nothing, with why, when the key did not come
// from a certificate the signature carries.
std::optional<TAssinante> AssinanteDaChave(xmlSecKey *chave, QString &mensagem)
{
    xmlSecKeyDataPtr dados = chave ? xmlSecKeyGetData(chave, xmlSecOpenSSLKeyDataX509Id) : nullptr;
    X509 *certificado = dados ? xmlSecOpenSSLKeyDataX509GetKeyCert(dados) : nullptr;
    EVP_PKEY *usada = chave && xmlSecKeyGetValue(chave) ? xmlSecOpenSSLEvpKeyDataGetEvp(xmlSecKeyGetValue(chave))
                                                         : nullptr;
    if (!certificado || !usada || EVP_PKEY_eq(usada, X509_get0_pubkey(certificado)) != 1) {
        mensagem = u"A assinatura não traz o certificado de quem assinou."_s;
        return std::nullopt;
    }
    unsigned char *der = nullptr;
    const int n = i2d_X509(certificado, &der);
    if (n <= 0) {
        mensagem = u"A assinatura não traz o certificado de quem assinou."_s;
        return std::nullopt;
    }
    TAssinante assinante;
    assinante.CertificadoDer = QByteArray(reinterpret_cast<char *>(der), n);
    OPENSSL_free(der);
    try {
        assinante.Dados = DadosDoCertificadoDer(assinante.CertificadoDer);
    } catch (const ESSLException &e) {
        mensagem = e.Message();
        return std::nullopt;
    }
    return assinante;
}
} // namespace

QByteArray AssinarXml(const QByteArray &xml, const TCertificado &certificado, const QString &docElemento,
                      const QString &infElemento, const QString &atributoId)
{
    IniciarXmlSec();
    t_ultimoErro.clear();
    PtrNativo<xmlDoc> doc = LerDocumento(xml);
    xmlNode *raiz = xmlDocGetRootElement(doc.get());
    const QByteArray atributo = (atributoId.isEmpty() ? u"Id"_s : atributoId).toUtf8();

    RecusaIdRepetido(doc.get(), raiz, atributo);
    xmlNode *inf = infElemento.isEmpty() ? raiz : ElementoUnico(raiz, infElemento, u"Elemento a assinar não encontrado: %1"_s);
    const QByteArray uri = ReferenciaDoElemento(inf, atributo);
    xmlNode *pai = docElemento.isEmpty() ? raiz : Procura(raiz, docElemento);
    if (!pai)
        throw ESSLException(u"Elemento do documento não encontrado: %1"_s.arg(docElemento));

    // A new template points at the signed element; a skeleton already there may point elsewhere.
    xmlNode *sig = AssinaturaFilha(pai);
    if (sig) {
        RegistrarIds(doc.get(), raiz, atributo);
    } else {
        RegistrarId(doc.get(), inf, atributo);
        sig = CriarModelo(doc.get(), pai, uri);
    }

    auto *evp = static_cast<EVP_PKEY *>(certificado.ChaveNativa());
    if (evp && EVP_PKEY_is_a(evp, "RSA")) {
        if (const auto elementos = FormaUsual(doc.get(), sig)) {
            AssinarDireto(doc.get(), sig, *elementos, evp, certificado.CertificadoDer());
            return Serializar(doc.get(), TemDeclaracao(xml));
        }
    }

    PtrNativo<xmlSecDSigCtx> ctx(xmlSecDSigCtxCreate(nullptr));
    if (!ctx)
        Falha(u"Não foi possível criar o contexto de assinatura."_s);
    const ChaveEmprestada chave(ctx.get(), t_chaveAssinatura.Para(certificado));
    if (xmlSecDSigCtxSign(ctx.get(), sig) < 0)
        Falha(u"Erro ao assinar o XML."_s);
    return Serializar(doc.get(), TemDeclaracao(xml));
}

namespace {
// The document to verify; null, with why in mensagem, when it cannot be read as one.
PtrNativo<xmlDoc> DocumentoAVerificar(const QByteArray &xml, QString &mensagem)
{
    IniciarXmlSec();
    t_ultimoErro.clear();
    mensagem.clear();
    try {
        return LerDocumento(xml);
    } catch (const ESSLException &e) {
        mensagem = e.Message();
        return nullptr;
    }
}
} // namespace

std::optional<TAssinante> VerificarAssinaturaXml(const QByteArray &xml, QString &mensagem, const QString &infElemento,
                                                 const QString &atributoId)
{
    const PtrNativo<xmlDoc> doc = DocumentoAVerificar(xml, mensagem);
    if (!doc)
        return std::nullopt;
    xmlNode *raiz = xmlDocGetRootElement(doc.get());
    const QByteArray atributo = (atributoId.isEmpty() ? u"Id"_s : atributoId).toUtf8();
    // What the reader takes must be what the signature covers: one element of the asked name,
    // named by an identifier no other element carries.
    xmlNode *inf = nullptr;
    QByteArray idProcurado;
    try {
        RecusaIdRepetido(doc.get(), raiz, atributo);
        if (!infElemento.isEmpty()) {
            inf = ElementoUnico(raiz, infElemento, u"Elemento %1 não encontrado no XML."_s);
            idProcurado = ReferenciaDoElemento(inf, atributo);
            if (idProcurado.isEmpty())
                throw ESSLException(u"O elemento %1 não tem o atributo %2."_s.arg(infElemento, QString::fromUtf8(atributo)));
        }
    } catch (const ESSLException &e) {
        mensagem = e.Message();
        return std::nullopt;
    }
    RegistrarIds(doc.get(), raiz, atributo);

    xmlSecKeysMngr *gerente = GerenteVerificacao();
    if (!gerente) {
        mensagem = u"Não foi possível preparar a verificação da assinatura."_s;
        return std::nullopt;
    }
    std::optional<TAssinante> primeiro;
    std::vector<xmlNode *> assinaturas;
    ColetaAssinaturas(raiz, assinaturas);
    for (xmlNode *sig : assinaturas) {
        xmlNode *ref = xmlSecFindNode(sig, xmlSecNodeReference, xmlSecDSigNs);
        xmlChar *uri = ref ? xmlGetProp(ref, BAD_CAST "URI") : nullptr;
        const bool daVez = idProcurado.isEmpty() || (uri && idProcurado == reinterpret_cast<char *>(uri));
        xmlFree(uri);
        if (daVez) {
            if (inf && ElementoReferido(doc.get(), ref) != inf) {
                mensagem = u"A assinatura não se refere ao elemento %1."_s.arg(infElemento);
                return std::nullopt;
            }
            PtrNativo<xmlSecDSigCtx> ctx(xmlSecDSigCtxCreate(gerente));
            // The key comes from the document's own certificate; trust is a separate question.
            ctx->keyInfoReadCtx.flags |= XMLSEC_KEYINFO_FLAGS_X509DATA_DONT_VERIFY_CERTS;
            if (xmlSecDSigCtxVerify(ctx.get(), sig) < 0) {
                mensagem = u"Erro ao verificar a assinatura.\r\n"_s + MotivoDoVerificador();
                return std::nullopt;
            }
            if (ctx->status != xmlSecDSigStatusSucceeded) {
                mensagem = u"Assinatura inválida: o resumo ou o valor da assinatura não confere."_s;
                return std::nullopt;
            }
            std::optional<TAssinante> assinante = AssinanteDaChave(ctx->signKey, mensagem);
            if (!assinante)
                return std::nullopt;
            if (xmlNode *coberto = ElementoReferido(doc.get(), ref))
                assinante->Id = QString::fromUtf8(ReferenciaDoElemento(coberto, atributo).mid(1));
            if (!primeiro)
                primeiro = std::move(assinante);
        }
    }
    if (!primeiro) {
        mensagem = u"Assinatura não encontrada no XML."_s;
        return std::nullopt;
    }
    return primeiro;
}

namespace {
// The element's own child of that local name.
xmlNode *FilhoDeNome(xmlNode *pai, const QByteArray &nome)
{
    for (xmlNode *n = pai->children; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST nome.constData()))
            return n;
    return nullptr;
}

// The References of the SignedInfo.
std::vector<xmlNode *> Referencias(xmlNode *sig)
{
    std::vector<xmlNode *> refs;
    xmlNode *signedInfo = xmlSecFindChild(sig, xmlSecNodeSignedInfo, xmlSecDSigNs);
    for (xmlNode *n = signedInfo ? signedInfo->children : nullptr; n; n = n->next)
        if (n->type == XML_ELEMENT_NODE && xmlSecCheckNodeName(n, xmlSecNodeReference, xmlSecDSigNs))
            refs.push_back(n);
    return refs;
}

// What a peer's answer is signed with: inside a Reference, the enveloped-signature and C14N 1.0
// (inclusive or exclusive) transforms and SHA-1 or SHA-256 digests; for SignedInfo, C14N 1.0 and
// RSA signatures.
std::array<xmlSecTransformId, 5> TransformsDeReferencia()
{
    return {xmlSecTransformEnvelopedId, xmlSecTransformInclC14NId, xmlSecTransformExclC14NId, xmlSecTransformSha1Id,
            xmlSecTransformSha256Id};
}

std::array<xmlSecTransformId, 4> TransformsDaAssinatura()
{
    return {xmlSecTransformInclC14NId, xmlSecTransformExclC14NId, xmlSecTransformRsaSha1Id,
            xmlSecTransformRsaSha256Id};
}

// The algorithm of a method or transform element of the signature when a peer's answer is not
// signed with it (naReferencia: inside a Reference), as the element and the algorithm
// ("Transform http://..."); empty when it is, or when the element names none of those.
QString AlgoritmoNaoAceito(xmlNode *no, bool naReferencia)
{
    static const QSet<QByteArray> comAlgoritmo{"CanonicalizationMethod", "SignatureMethod", "Transform",
                                               "DigestMethod"};
    const QByteArray nome(reinterpret_cast<const char *>(no->name));
    if (!no->ns || !xmlStrEqual(no->ns->href, xmlSecDSigNs) || !comAlgoritmo.contains(nome))
        return {};
    const PtrNativo<xmlChar> valor(xmlGetNoNsProp(no, BAD_CAST "Algorithm"));
    if (!valor)
        return QString::fromUtf8(nome) + u" sem algoritmo"_s;
    const auto aceito = [&valor](const auto &ids) {
        return std::any_of(ids.begin(), ids.end(),
                           [&valor](xmlSecTransformId id) { return id->href && xmlStrEqual(id->href, valor.get()); });
    };
    if (naReferencia ? aceito(TransformsDeReferencia()) : aceito(TransformsDaAssinatura()))
        return {};
    return QString::fromUtf8(nome) + u' ' + QString::fromUtf8(reinterpret_cast<const char *>(valor.get()));
}

// The first algorithm below the node (SignedInfo) that a peer's answer is not signed with.
QString PrimeiroAlgoritmoNaoAceito(xmlNode *pai, bool naReferencia = false)
{
    for (xmlNode *n = pai ? pai->children : nullptr; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        QString motivo = AlgoritmoNaoAceito(n, naReferencia);
        if (motivo.isEmpty())
            motivo = PrimeiroAlgoritmoNaoAceito(n, naReferencia || xmlSecCheckNodeName(n, xmlSecNodeReference,
                                                                                         xmlSecDSigNs));
        if (!motivo.isEmpty())
            return motivo;
    }
    return {};
}

// A verification context that takes the key from the signature's own certificate and accepts
// only what a peer's answer is signed with: same-document references and the transforms above.
PtrNativo<xmlSecDSigCtx> ContextoDeResposta(xmlSecKeysMngr *gerente)
{
    PtrNativo<xmlSecDSigCtx> ctx(xmlSecDSigCtxCreate(gerente));
    if (!ctx)
        return ctx;
    ctx->keyInfoReadCtx.flags |= XMLSEC_KEYINFO_FLAGS_X509DATA_DONT_VERIFY_CERTS;
    ctx->enabledReferenceUris = xmlSecTransformUriTypeSameDocument;
    ctx->keyInfoReadCtx.maxRetrievalMethodLevel = 0;
    ctx->keyInfoReadCtx.retrievalMethodCtx.enabledUris = xmlSecTransformUriTypeSameDocument;
    bool ok = true;
    for (xmlSecTransformId id : TransformsDeReferencia())
        ok = ok && xmlSecDSigCtxEnableReferenceTransform(ctx.get(), id) >= 0;
    for (xmlSecTransformId id : TransformsDaAssinatura())
        ok = ok && xmlSecDSigCtxEnableSignatureTransform(ctx.get(), id) >= 0;
    if (!ok)
        ctx.reset();
    return ctx;
}

// The moment the signed element gives in its child of that name; now when none is valid.
QDateTime MomentoDaAssinatura(xmlNode *assinado, const QString &nome)
{
    xmlNode *no = nome.isEmpty() ? nullptr : FilhoDeNome(assinado, nome.toUtf8());
    xmlChar *texto = no ? xmlNodeGetContent(no) : nullptr;
    const QString valor = texto ? QString::fromUtf8(reinterpret_cast<char *>(texto)).trimmed() : QString();
    xmlFree(texto);
    const QDateTime momento = QDateTime::fromString(valor, Qt::ISODateWithMs);
    return momento.isValid() ? momento.toUTC() : QDateTime::currentDateTimeUtc();
}

// Why the Signature, the own child of elemento, does not stand as the peer's signature of its
// child named onde.Assinado; empty when it does.
QString ConfereUmaAssinatura(xmlDoc *doc, xmlNode *elemento, xmlNode *sig, const TAssinaturaDeResposta &onde,
                             const QString &arquivoCA)
{
    xmlNode *assinado = FilhoDeNome(elemento, onde.Assinado.toUtf8());
    if (!assinado)
        return u"O elemento %1 assinado não tem %2."_s.arg(onde.Elemento, onde.Assinado);
    if (ReferenciaDoElemento(assinado, "Id").isEmpty())
        return u"O elemento %1 assinado não tem o atributo Id."_s.arg(onde.Assinado);
    const std::vector<xmlNode *> refs = Referencias(sig);
    if (refs.size() != 1 || ElementoReferido(doc, refs.front()) != assinado)
        return u"A assinatura de %1 não se refere só ao seu %2."_s.arg(onde.Elemento, onde.Assinado);
    xmlSecKeysMngr *gerente = GerenteVerificacao();
    PtrNativo<xmlSecDSigCtx> ctx = gerente ? ContextoDeResposta(gerente) : nullptr;
    if (!ctx)
        return u"Não foi possível preparar a verificação da assinatura."_s;
    if (xmlSecDSigCtxVerify(ctx.get(), sig) < 0) {
        QString detalhe = PrimeiroAlgoritmoNaoAceito(xmlSecFindChild(sig, xmlSecNodeSignedInfo, xmlSecDSigNs));
        const QString doVerificador = MotivoDoVerificador();
        if (detalhe.isEmpty())
            detalhe = doVerificador;
        return u"A assinatura não pôde ser verificada (forma ou algoritmo não aceito: %1)."_s.arg(detalhe);
    }
    if (ctx->status != xmlSecDSigStatusSucceeded)
        return u"Assinatura inválida: o resumo ou o valor da assinatura não confere."_s;
    QString mensagem;
    const std::optional<TAssinante> assinante = AssinanteDaChave(ctx->signKey, mensagem);
    if (!assinante)
        return mensagem;
    const QString motivo = MotivoCertificadoNaoConfiavel(assinante->CertificadoDer, arquivoCA,
                                                         MomentoDaAssinatura(assinado, onde.Momento));
    if (!motivo.isEmpty())
        return u"O certificado que assinou (%1) não serve: %2."_s.arg(assinante->Dados.Subject, motivo);
    return {};
}
} // namespace

TConferenciaAssinatura ConferirAssinaturaDeResposta(const QByteArray &xml, const TAssinaturaDeResposta &onde,
                                                    const QString &arquivoCA, QString &mensagem)
{
    const PtrNativo<xmlDoc> doc = DocumentoAVerificar(xml, mensagem);
    if (!doc)
        return TConferenciaAssinatura::NaoConfere;
    xmlNode *raiz = xmlDocGetRootElement(doc.get());
    // The elements that hold a signature, anywhere inside them, each with the signatures it holds.
    std::vector<xmlNode *> elementos;
    ProcuraTodos(raiz, onde.Elemento.toUtf8(), elementos);
    std::vector<std::pair<xmlNode *, std::vector<xmlNode *>>> assinados;
    for (xmlNode *elemento : elementos) {
        std::vector<xmlNode *> dentro;
        ColetaAssinaturas(elemento->children, dentro);
        if (!dentro.empty())
            assinados.emplace_back(elemento, std::move(dentro));
    }
    if (assinados.empty())
        return TConferenciaAssinatura::SemAssinatura;
    // A reference names one element only.
    try {
        RecusaIdRepetido(doc.get(), raiz, "Id");
    } catch (const ESSLException &e) {
        mensagem = e.Message();
        return TConferenciaAssinatura::NaoConfere;
    }
    RegistrarIds(doc.get(), raiz, "Id");
    for (const auto &[elemento, dentro] : assinados) {
        // One, the element's own child, as the schema places it.
        mensagem = dentro.size() != 1 || dentro.front()->parent != elemento
            ? u"O elemento %1 deve ter uma só assinatura, como seu filho."_s.arg(onde.Elemento)
            : ConfereUmaAssinatura(doc.get(), elemento, dentro.front(), onde, arquivoCA);
        if (!mensagem.isEmpty())
            return TConferenciaAssinatura::NaoConfere;
    }
    return TConferenciaAssinatura::Confere;
}
