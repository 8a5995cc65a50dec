/*
 * Feeds compressed documents to the docZip reader and checks that it returns the original text or
 * refuses it with an exact message. Each table row supplies a function that builds the gzip or zip
 * bytes and says whether refusal is expected. Content in neither format is tested apart, with its
 * own exception type.
 */
#include "REZaVOvException.h"
#include "servicos/REZaVOvComum.RetDistDFeInt.h"
#include "util/LimitesEntrada.h"

#include "TestSupport.h"
#include "ZipTeste.h"

#include <QFile>

#include <functional>

using namespace Qt::StringLiterals;

namespace {
QString Base64(const QByteArray &dados)
{
    return QString::fromLatin1(dados.toBase64());
}

// The zip is written to disk and read back, because GravaZip works on a path. A file that cannot
// be reopened gives an empty array here, not a failure.
QByteArray ZipComum(const QByteArray &conteudo)
{
    const QString caminho = ArquivoTeste(u"doc.zip"_s);
    GravaZip(caminho, {{u"doc.xml"_s, conteudo}});
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A docZip of the distribution answer inflates within its limits or is refused with them,
// gzip or zip, whatever size it declares.
struct CasoDocZip
{
    const char *nome;
    // A function and not the bytes, so a large input is built when its own case runs and not while
    // the suite is being registered.
    std::function<QByteArray()> compactado;
    bool recusado;
};
class DocZipComLimite : public ::testing::TestWithParam<CasoDocZip> {};
TEST_P(DocZipComLimite, RecusadoOuLido)
{
    // Must stay identical to the text compressed by the two accepted cases, as the result is
    // compared byte for byte.
    const QByteArray documento = "<resMDFe><chMDFe>35240311222333000181580010000000011000000019</chMDFe></resMDFe>";
    const QString base64 = Base64(GetParam().compactado());
    if (!GetParam().recusado) {
        EXPECT_EQ(DescompactarDocZip(base64), documento);
        return;
    }
    // The message states both limits: by its rule 100 KB may grow to about 20 MB, and from 256 KB
    // up the 50 MB ceiling decides.
    EXPECT_EQ(mensagemDe<LimitesEntrada::EEntradaExcedida>([&] { (void)DescompactarDocZip(base64); }),
              u"O documento compactado passaria de 50 MB ao descompactar (o máximo aceito é 200 vezes o tamanho "
              "compactado, até 50 MB)."_s);
}
INSTANTIATE_TEST_SUITE_P(Casos, DocZipComLimite, ::testing::Values(
    CasoDocZip{"gzip_de_1_GiB", [] { return GzipDeZeros(1024); }, true},
    CasoDocZip{"zip_que_declara_2_GiB", [] { return ZipDeZeros("doc.xml", 2048); }, true},
    CasoDocZip{"gzip_comum", [] {
                   return GzipTeste("<resMDFe><chMDFe>35240311222333000181580010000000011000000019</chMDFe></resMDFe>");
               }, false},
    CasoDocZip{"zip_comum", [] {
                   return ZipComum("<resMDFe><chMDFe>35240311222333000181580010000000011000000019</chMDFe></resMDFe>");
               }, false}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(DocZipComLimite, NemGzipNemZip)
{
    // The Base64 itself is well formed, so it is the decoded content that gets refused.
    EXPECT_EQ(mensagemDe<EZORoException>([] { (void)DescompactarDocZip(Base64("texto")); }),
              u"Documento compactado inválido"_s);
}
} // namespace
