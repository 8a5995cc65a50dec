// Signing and verifying a 20 KB fiscal document in-process, next to the floor no XML
// signature can beat, measured in the same run: parsing the document with libxml2,
// canonicalising infMDFe (C14N 1.0), its SHA-1 digest and one RSA-2048 sign or verify with a
// key already loaded. The digest of the floor is checked against the signature's own.
// Target: signing within 1.5 times its floor. "openssl speed rsa2048" is printed beside it.
#include "ssl/AssinaturaXml.h"
#include "ssl/Certificado.h"

#include <QByteArray>
#include <QProcess>
#include <QRegularExpression>

#include "BenchRelator.h"
#include "TempoCpu.h"

#include <benchmark/benchmark.h>

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace {
// Both figures stay 0 when openssl cannot be run or its output has another layout; they are
// printed for reference and enter no ratio.
struct Piso
{
    double assinar = 0;     // seconds per RSA-2048 signature
    double verificar = 0;   // seconds per verification
};

// Runs the command for one second per operation and takes the first two columns of its result
// line. For example, "rsa 2048 bits 0.000500s 0.000015s" gives 0.5 ms to sign and 0.015 ms to
// verify. If the program is not installed the output is empty and nothing matches.
Piso MedePiso()
{
    QProcess p;
    p.start(QStringLiteral("openssl"), {QStringLiteral("speed"), QStringLiteral("-seconds"), QStringLiteral("1"),
                                         QStringLiteral("rsa2048")});
    p.waitForFinished(60000);
    static const QRegularExpression linha(QStringLiteral("rsa 2048 bits\\s+([0-9.]+)s\\s+([0-9.]+)s"));
    const auto m = linha.match(QString::fromLatin1(p.readAllStandardOutput()));
    return m.hasMatch() ? Piso{m.captured(1).toDouble(), m.captured(2).toDouble()} : Piso{};
}

// A self-signed RSA-2048 certificate in a PKCS#12, made once.
QByteArray Pfx()
{
    CarregarProvedoresOpenSSL();
    EVP_PKEY *chave = EVP_RSA_gen(2048);
    X509 *cert = X509_new();
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert), 0);
    // Valid for one day (86,400 seconds) from now, which is enough because each run makes its own
    // certificate.
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_set_pubkey(cert, chave);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(cert), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>("BENCH:11222333000181"), -1, -1, 0);
    // Issuer equal to subject is what makes it self-signed. The name is copied, so the CN has to
    // be in place before this line, and the signature comes after every field it covers.
    X509_set_issuer_name(cert, X509_get_subject_name(cert));
    X509_sign(cert, chave, EVP_sha256());
    PKCS12 *p12 = PKCS12_create("b", nullptr, chave, cert, nullptr, 0, 0, 0, 0, 0);
    unsigned char *der = nullptr;
    // With der null, i2d_PKCS12 allocates the buffer itself; it is copied into the QByteArray and
    // then released with OPENSSL_free.
    const int n = i2d_PKCS12(p12, &der);
    QByteArray bytes(reinterpret_cast<char *>(der), n);
    OPENSSL_free(der);
    PKCS12_free(p12);
    X509_free(cert);
    EVP_PKEY_free(chave);
    return bytes;
}

QByteArray Documento20KB()
{
    QByteArray xml = "<MDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><infMDFe versao=\"3.00\" "
                     "Id=\"MDFe35250111222333000181580010000000011000000019\"><infDoc>";
    // Each entry takes 108 to 110 bytes, so the loop ends less than 110 bytes past 20,280. The 26
    // bytes of closing tags still leave the document under 20,480. Adding i to an 18-digit base
    // keeps every key the same length.
    for (int i = 0; xml.size() < 20 * 1024 - 200; ++i)
        xml += "<infNFe><chNFe>3525011122233300018155001" + QByteArray::number(100000000000000000LL + i)
             + "</chNFe><xObs>Mercadoria n\xc3\xba" "mero " + QByteArray::number(i) + "</xObs></infNFe>";
    return xml + "</infDoc></infMDFe></MDFe>";
}

// The static is built on the first call and reused afterwards. Generating an RSA key is slow, and
// main's opening check triggers it before any timing starts.
const TCertificado &Certificado()
{
    static const auto cert = TCertificado::DePfx(Pfx(), "b");
    return *cert;
}

// Mean milliseconds of CPU per call of each benchmark.
std::map<std::string, double> g_ms;

// Reads CPU time right around the call, leaving the loop's own cost out. The library may run a
// benchmark several times while it looks for an iteration count; each run overwrites g_ms, so the
// last one remains. With 200 iterations and 0.3 s in total it stores 1.5 ms.
void Mede(benchmark::State &estado, const char *nome, const std::function<void()> &chamada)
{
    double total = 0;
    for (auto _ : estado) {
        const double inicio = SegundosDeCpu();
        chamada();
        total += SegundosDeCpu() - inicio;
    }
    const double ms = total * 1000 / double(estado.iterations());
    estado.counters["cpu_ms"] = ms;
    g_ms[nome] = ms;
}

// One deleter with an overload per type, so the same struct serves the unique_ptr of a document
// and of a digest context.
struct Livre
{
    void operator()(xmlDoc *d) const { xmlFreeDoc(d); }
    void operator()(EVP_MD_CTX *c) const { EVP_MD_CTX_free(c); }
};

// True for the nodes inside the element given as user data (attributes and namespace nodes by
// the element that carries them).
int DentroDe(void *elemento, xmlNode *no, xmlNode *pai)
{
    // libxml2 passes a namespace node as an xmlNs cast to xmlNode, which has no parent field to
    // follow, so the climb has to start from the element in pai. The same start serves attributes.
    xmlNode *n = (no->type == XML_NAMESPACE_DECL || no->type == XML_ATTRIBUTE_NODE) ? pai : no;
    // The climb begins at the node itself, so the chosen element counts as inside and its own tags
    // enter the canonical text.
    for (; n; n = n->parent)
        if (n == elemento)
            return 1;
    return 0;
}

// Depth-first search in document order through a node, its descendants and its following siblings.
// It compares the local name only, without the namespace, and returns null when nothing matches.
xmlNode *PrimeiroElemento(xmlNode *no, const char *nome)
{
    for (xmlNode *n = no; n; n = n->next) {
        if (n->type == XML_ELEMENT_NODE && xmlStrEqual(n->name, BAD_CAST nome))
            return n;
        if (xmlNode *achado = PrimeiroElemento(n->children, nome))
            return achado;
    }
    return nullptr;
}

// What every signature of the document must do before its RSA operation: parse, canonicalise
// infMDFe and digest it with SHA-1.
QByteArray DigestDeInfMDFe(const QByteArray &xml)
{
    std::unique_ptr<xmlDoc, Livre> doc(xmlReadMemory(xml.constData(), int(xml.size()), nullptr, nullptr,
                                                     XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    xmlNode *inf = doc ? PrimeiroElemento(xmlDocGetRootElement(doc.get()), "infMDFe") : nullptr;
    if (!inf)
        return {};
    // Without an encoder the buffer keeps UTF-8, the encoding C14N requires.
    xmlOutputBuffer *saida = xmlAllocOutputBuffer(nullptr);
    // DentroDe limits the output to infMDFe and its content. Inclusive C14N also writes the
    // namespace inherited from MDFe on the infMDFe tag, so digesting the source bytes of the
    // element would give another value. The 0 leaves comments out.
    xmlC14NExecute(doc.get(), DentroDe, inf, XML_C14N_1_0, nullptr, 0, saida);
    // Copied here because closing the buffer frees its content.
    const QByteArray canonico(reinterpret_cast<const char *>(xmlOutputBufferGetContent(saida)),
                              int(xmlOutputBufferGetSize(saida)));
    xmlOutputBufferClose(saida);
    return TCertificado::Digest(canonico, "SHA1");
}

// A SignedInfo of the usual size around the digest, as the RSA operation takes it.
QByteArray SignedInfo(const QByteArray &digest)
{
    return "<SignedInfo xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><CanonicalizationMethod Algorithm=\""
           "http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"></CanonicalizationMethod><SignatureMethod "
           "Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"></SignatureMethod><Reference URI=\"#MDFe"
           "35250111222333000181580010000000011000000019\"><Transforms><Transform Algorithm=\"http://www.w3.org/"
           "2000/09/xmldsig#enveloped-signature\"></Transform><Transform Algorithm=\"http://www.w3.org/TR/2001/"
           "REC-xml-c14n-20010315\"></Transform></Transforms><DigestMethod Algorithm=\"http://www.w3.org/2000/09/"
           "xmldsig#sha1\"></DigestMethod><DigestValue>"
        + digest.toBase64() + "</DigestValue></Reference></SignedInfo>";
}

// Hashes the data with SHA-1 and signs the hash in one call. Returns an empty array on failure,
// which BM_PisoAssinar20KB reports as an error.
QByteArray AssinaRsa(EVP_PKEY *chave, const QByteArray &dados)
{
    std::unique_ptr<EVP_MD_CTX, Livre> ctx(EVP_MD_CTX_new());
    unsigned char assinatura[512];
    // Goes in as the capacity of the buffer and comes out as the length written: 256 bytes for an
    // RSA-2048 key, half of the 512 available.
    size_t tamanho = sizeof assinatura;
    if (EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha1(), nullptr, chave) != 1
        || EVP_DigestSign(ctx.get(), assinatura, &tamanho, reinterpret_cast<const unsigned char *>(dados.constData()),
                          size_t(dados.size())) != 1)
        return {};
    return QByteArray(reinterpret_cast<char *>(assinatura), int(tamanho));
}

// EVP_DigestVerify gives 1 for a match, 0 for a mismatch and may give a negative value on other
// errors, so the result is compared with 1 and not taken as a boolean.
bool ConfereRsa(EVP_PKEY *chave, const QByteArray &dados, const QByteArray &assinatura)
{
    std::unique_ptr<EVP_MD_CTX, Livre> ctx(EVP_MD_CTX_new());
    return EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha1(), nullptr, chave) == 1
        && EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char *>(assinatura.constData()),
                            size_t(assinatura.size()), reinterpret_cast<const unsigned char *>(dados.constData()),
                            size_t(dados.size()))
               == 1;
}

// The key belongs to the certificate kept by Certificado, so callers use it without freeing it.
EVP_PKEY *Chave()
{
    return static_cast<EVP_PKEY *>(Certificado().ChaveNativa());
}

// There are two hashes per signature: the digest of infMDFe goes into SignedInfo, and AssinaRsa
// hashes that text again before the RSA operation.
void BM_PisoAssinar20KB(benchmark::State &estado)
{
    const QByteArray doc = Documento20KB();
    Mede(estado, "piso_assinar", [&] {
        const QByteArray digest = DigestDeInfMDFe(doc);
        if (AssinaRsa(Chave(), SignedInfo(digest)).isEmpty())
            estado.SkipWithError("RSA falhou");
    });
}
BENCHMARK(BM_PisoAssinar20KB)->Unit(benchmark::kMillisecond);

void BM_Assinar20KB(benchmark::State &estado)
{
    const QByteArray doc = Documento20KB();
    const TCertificado &cert = Certificado();
    Mede(estado, "assinar", [&] {
        benchmark::DoNotOptimize(AssinarXml(doc, cert, QStringLiteral("MDFe"), QStringLiteral("infMDFe")));
    });
}
BENCHMARK(BM_Assinar20KB)->Unit(benchmark::kMillisecond);

void BM_PisoVerificar20KB(benchmark::State &estado)
{
    const QByteArray doc = Documento20KB();
    // Signed once, outside the timing. Each pass then rebuilds the digest and SignedInfo from the
    // document, as a verification has to, and checks them against this signature.
    const QByteArray assinatura = AssinaRsa(Chave(), SignedInfo(DigestDeInfMDFe(doc)));
    Mede(estado, "piso_verificar", [&] {
        if (!ConfereRsa(Chave(), SignedInfo(DigestDeInfMDFe(doc)), assinatura))
            estado.SkipWithError("RSA não confere");
    });
}
BENCHMARK(BM_PisoVerificar20KB)->Unit(benchmark::kMillisecond);

void BM_Verificar20KB(benchmark::State &estado)
{
    // The document is signed before the loop, so only the verification is timed.
    const QByteArray assinado = AssinarXml(Documento20KB(), Certificado(), QStringLiteral("MDFe"),
                                           QStringLiteral("infMDFe"));
    QString mensagem;
    Mede(estado, "verificar", [&] {
        if (!VerificarAssinaturaXml(assinado, mensagem, QStringLiteral("infMDFe")))
            estado.SkipWithError(mensagem.toUtf8().constData());
    });
}
BENCHMARK(BM_Verificar20KB)->Unit(benchmark::kMillisecond);

// Each operation and its floor in turn, so a busy machine slows both alike; the best CPU time of
// each is kept: the figure the target is read against.
std::map<std::string, double> g_melhor;

// Runs the floor and then the operation on each pass and keeps the lowest CPU time of each in
// g_melhor. Zero means not measured yet, so the first time is stored as it is: 1.9, 1.7 and 2.0 ms
// leave 1.7.
void Alterna(benchmark::State &estado, const char *nome, const std::function<void()> &operacao,
             const char *nomePiso, const std::function<void()> &piso)
{
    for (auto _ : estado) {
        // The pairs hold pointers, so the std::function objects are not copied on each pass.
        for (const auto &[chave, chamada] : {std::pair{nomePiso, &piso}, std::pair{nome, &operacao}}) {
            const double inicio = SegundosDeCpu();
            (*chamada)();
            const double ms = (SegundosDeCpu() - inicio) * 1000;
            double &melhor = g_melhor[chave];
            melhor = melhor == 0 ? ms : std::min(melhor, ms);
        }
    }
}

void BM_AssinarEPisoAlternados(benchmark::State &estado)
{
    const QByteArray doc = Documento20KB();
    const TCertificado &cert = Certificado();
    Alterna(estado, "assinar", [&] {
        benchmark::DoNotOptimize(AssinarXml(doc, cert, QStringLiteral("MDFe"), QStringLiteral("infMDFe")));
    }, "piso_assinar", [&] { benchmark::DoNotOptimize(AssinaRsa(Chave(), SignedInfo(DigestDeInfMDFe(doc)))); });
}
// The fixed 300 iterations are the "melhor de 300" of the text main prints; change both together.
BENCHMARK(BM_AssinarEPisoAlternados)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_VerificarEPisoAlternados(benchmark::State &estado)
{
    const QByteArray doc = Documento20KB();
    const QByteArray assinado = AssinarXml(doc, Certificado(), QStringLiteral("MDFe"), QStringLiteral("infMDFe"));
    const QByteArray assinatura = AssinaRsa(Chave(), SignedInfo(DigestDeInfMDFe(doc)));
    QString mensagem;
    Alterna(estado, "verificar", [&] { VerificarAssinaturaXml(assinado, mensagem, QStringLiteral("infMDFe")); },
            "piso_verificar", [&] { ConfereRsa(Chave(), SignedInfo(DigestDeInfMDFe(doc)), assinatura); });
}
BENCHMARK(BM_VerificarEPisoAlternados)->Unit(benchmark::kMillisecond)->Iterations(300);

// The floor digests what the signature digests.
bool PisoConfereComAssinatura()
{
    // Signs the sample with AssinarXml and looks for the floor's digest, in base64, inside the
    // result. A match shows that both canonicalise and hash the same content.
    const QByteArray doc = Documento20KB();
    const QByteArray assinado = AssinarXml(doc, Certificado(), QStringLiteral("MDFe"), QStringLiteral("infMDFe"));
    return assinado.contains("<DigestValue>" + DigestDeInfMDFe(doc).toBase64() + "</DigestValue>");
}
} // namespace

int main(int argc, char **argv)
{
    // Comes first because a floor that digests other bytes would make every ratio below
    // meaningless.
    if (!PisoConfereComAssinatura()) {
        std::fprintf(stderr, "o resumo do piso difere do resumo da assinatura\n");
        return 1;
    }
    const Piso openssl = MedePiso();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("openssl speed rsa2048 neste computador: assinar %.3f ms, verificar %.3f ms\n",
                openssl.assinar * 1000, openssl.verificar * 1000);
    for (const auto &[nome, piso] : {std::pair{"assinar", "piso_assinar"}, std::pair{"verificar", "piso_verificar"}}) {
        // A benchmark left out by a command-line filter has no entry, and operator[] then gives 0,
        // so its line is skipped and nothing is divided by zero.
        if (g_ms[nome] > 0 && g_ms[piso] > 0)
            std::printf("%s, médias: %.3f ms de CPU, piso (leitura, C14N de infMDFe, SHA-1, RSA) %.3f ms: %.2f vezes\n",
                        nome, g_ms[nome], g_ms[piso], g_ms[nome] / g_ms[piso]);
        if (g_melhor[nome] > 0 && g_melhor[piso] > 0)
            std::printf("%s, alternados, melhor de 300: %.3f ms de CPU, piso %.3f ms: %.2f vezes\n", nome,
                        g_melhor[nome], g_melhor[piso], g_melhor[nome] / g_melhor[piso]);
    }
    // Only signing has a target. It is read from the best alternated times, not from the means,
    // which were taken in separate runs.
    if (g_melhor["assinar"] > 0 && g_melhor["piso_assinar"] > 0)
        ImprimeAlvo("assinar, alternados", g_melhor["assinar"] / g_melhor["piso_assinar"], "1.5");
    return 0;
}
