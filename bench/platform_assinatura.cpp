// Signing and verifying a 20 KB fiscal document in-process, next to the floor no XML
// signature can beat: one RSA-2048 sign or verify as "openssl speed" measures it here.
#include "ssl/AssinaturaXml.h"
#include "ssl/Certificado.h"

#include <QByteArray>
#include <QProcess>
#include <QRegularExpression>

#include <benchmark/benchmark.h>

#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {
struct Piso
{
    double assinar = 0;     // seconds per RSA-2048 signature
    double verificar = 0;   // seconds per verification
};
Piso g_piso;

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
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_set_pubkey(cert, chave);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(cert), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char *>("BENCH:11222333000181"), -1, -1, 0);
    X509_set_issuer_name(cert, X509_get_subject_name(cert));
    X509_sign(cert, chave, EVP_sha256());
    PKCS12 *p12 = PKCS12_create("b", nullptr, chave, cert, nullptr, 0, 0, 0, 0, 0);
    unsigned char *der = nullptr;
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
    for (int i = 0; xml.size() < 20 * 1024 - 200; ++i)
        xml += "<infNFe><chNFe>3525011122233300018155001" + QByteArray::number(100000000000000000LL + i)
             + "</chNFe><xObs>Mercadoria n\xc3\xba" "mero " + QByteArray::number(i) + "</xObs></infNFe>";
    return xml + "</infDoc></infMDFe></MDFe>";
}

const TCertificado &Certificado()
{
    static const auto cert = TCertificado::DePfx(Pfx(), "b");
    return *cert;
}

void Relata(benchmark::State &estado, double segundos, double piso)
{
    const double media = segundos / double(estado.iterations());
    estado.counters["ms"] = media * 1000;
    estado.counters["piso_ms"] = piso * 1000;
    estado.counters["vezes_piso"] = piso > 0 ? media / piso : 0;
}

void BM_Assinar20KB(benchmark::State &estado)
{
    const QByteArray doc = Documento20KB();
    const TCertificado &cert = Certificado();
    double total = 0;
    for (auto _ : estado) {
        const auto inicio = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(AssinarXml(doc, cert, QStringLiteral("MDFe"), QStringLiteral("infMDFe")));
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    }
    Relata(estado, total, g_piso.assinar);
}
BENCHMARK(BM_Assinar20KB)->Unit(benchmark::kMillisecond);

void BM_Verificar20KB(benchmark::State &estado)
{
    const QByteArray assinado = AssinarXml(Documento20KB(), Certificado(), QStringLiteral("MDFe"),
                                           QStringLiteral("infMDFe"));
    QString mensagem;
    double total = 0;
    for (auto _ : estado) {
        const auto inicio = std::chrono::steady_clock::now();
        if (!VerificarAssinaturaXml(assinado, mensagem, QStringLiteral("infMDFe")))
            estado.SkipWithError(mensagem.toUtf8().constData());
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - inicio).count();
    }
    Relata(estado, total, g_piso.verificar);
}
BENCHMARK(BM_Verificar20KB)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char **argv)
{
    g_piso = MedePiso();
    std::printf("openssl speed rsa2048 neste computador: assinar %.3f ms, verificar %.3f ms "
                "(meta: até 3 vezes esse piso)\n",
                g_piso.assinar * 1000, g_piso.verificar * 1000);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
