/*
 * Builds ZIP files and compressed streams in the test folder and checks reading, extraction and
 * refusal. Two kinds of input are refused: entry names that lead outside the target folder, and
 * data that would inflate beyond the limits of LimitesEntrada. ExtraiTudo must be all or nothing,
 * so the archives in those tests put a good entry first and then look for its file on disk. The
 * expected exceptions are caught by mensagemDe, which hands back their text for comparison.
 */
#include "util/LimitesEntrada.h"
#include "zip/Descompactacao.h"
#include "zip/ZipArquivo.h"

#include "TestSupport.h"
#include "ZipTeste.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zlib.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {
TEST(ZipArquivo, LeEntradasPeloNomeSemCaixa)
{
    GravaZip(ArquivoTeste(u"a.zip"_s), {{u"Pasta/Leia-me.TXT"_s, "olá"}, {u"vazio.bin"_s, {}}});
    const ZipArquivo zip(ArquivoTeste(u"a.zip"_s));
    EXPECT_EQ(zip.Entradas(), (QStringList{u"Pasta/Leia-me.TXT"_s, u"vazio.bin"_s}));
    // The lookup ignores case and takes "\" for "/", although Entradas() keeps the names as
    // stored.
    EXPECT_EQ(zip.Le(u"pasta\\leia-me.txt"_s), std::optional<QByteArray>("olá"));
    // An empty entry gives an optional holding no bytes; a missing one gives no optional value at
    // all.
    EXPECT_EQ(zip.Le(u"vazio.bin"_s), std::optional<QByteArray>(QByteArray()));
    EXPECT_FALSE(zip.Le(u"outro.txt"_s).has_value());
}

TEST(ZipArquivo, ExtraiSubpastasESubstituiArquivos)
{
    const QString destino = ArquivoTeste(u"destino"_s);
    QDir().mkpath(destino);
    QFile antigo(destino + u"/programa.txt"_s);
    ASSERT_TRUE(antigo.open(QIODevice::WriteOnly));
    // The old text is longer than the new one, so writing over it without truncating would leave
    // its tail behind.
    antigo.write("versão antiga, mais longa que a nova");
    antigo.close();

    // "libs/" is a folder entry and must not become a file; "libs/x" has no entry, so extraction
    // has to create it for y.so.
    GravaZip(ArquivoTeste(u"p.zip"_s), {{u"programa.txt"_s, "nova"}, {u"libs/"_s, {}}, {u"libs/x/y.so"_s, "elf"}});
    ZipArquivo(ArquivoTeste(u"p.zip"_s)).ExtraiTudo(destino);
    EXPECT_EQ(LeArquivo(destino + u"/programa.txt"_s), QByteArray("nova"));
    EXPECT_EQ(LeArquivo(destino + u"/libs/x/y.so"_s), QByteArray("elf"));
}

TEST(ZipArquivo, ArquivoQueNaoEZip)
{
    QFile f(ArquivoTeste(u"texto.zip"_s));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("isto não é um zip");
    f.close();
    // The content decides, not the ".zip" ending. EhZipValido answers false for a missing file
    // too, while the constructor throws a different message for each case.
    EXPECT_FALSE(ZipArquivo::EhZipValido(f.fileName()));
    EXPECT_TRUE(mensagemDe([&] { ZipArquivo z(f.fileName()); }).contains(u"não é um arquivo ZIP válido"_s));
    EXPECT_FALSE(ZipArquivo::EhZipValido(ArquivoTeste(u"falta.zip"_s)));
    EXPECT_EQ(mensagemDe([&] { ZipArquivo z(ArquivoTeste(u"falta.zip"_s)); }),
              u"O arquivo \"%1\" não foi encontrado."_s.arg(ArquivoTeste(u"falta.zip"_s)));
}

// An entry that would land outside the folder refuses the whole archive before anything is written.
struct CasoNome { const char *nome; QString entrada; };
class ZipArquivoNomeInseguro : public ::testing::TestWithParam<CasoNome> {};

TEST_P(ZipArquivoNomeInseguro, RecusaSemGravarNada)
{
    const QString zip = ArquivoTeste(u"mau.zip"_s);
    // With the good entry first, an extraction that checked names as it went would already have
    // written bom.txt.
    GravaZip(zip, {{u"bom.txt"_s, "ok"}, {GetParam().entrada, "ruim"}});
    // One folder deeper than needed, so that "../fora.txt" would land in "saida/fora.txt", where
    // the last check looks.
    const QString destino = ArquivoTeste(u"saida/dentro"_s);
    // The message shows the entry with forward slashes, even when the archive stores
    // "..\fora.txt".
    EXPECT_EQ(mensagemDe([&] { ZipArquivo(zip).ExtraiTudo(destino); }),
              u"O arquivo ZIP \"%1\" foi recusado: a entrada \"%2\" aponta para fora da pasta de destino."_s.arg(
                  zip, QString(GetParam().entrada).replace(u'\\', u'/')));
    EXPECT_FALSE(QFileInfo::exists(destino + u"/bom.txt"_s));
    EXPECT_FALSE(QFileInfo::exists(ArquivoTeste(u"saida/fora.txt"_s)));
}

// The second row goes down one folder and up two, so testing the start of the name is not enough.
// The last two leave the folder without any "..".
INSTANTIATE_TEST_SUITE_P(Casos, ZipArquivoNomeInseguro, ::testing::Values(
    CasoNome{"pai",             u"../fora.txt"_s},
    CasoNome{"pai_no_meio",     u"a/../../fora.txt"_s},
    CasoNome{"barra_invertida", u"..\\fora.txt"_s},
    CasoNome{"absoluto",        u"/tmp/fora.txt"_s},
    CasoNome{"letra_de_drive",  u"C:/fora.txt"_s}),
    [](const auto &info) { return std::string(info.param.nome); });

// Compressed input inflates as far as 200 times its size and never past 50 MB, whatever it
// declares; past that it is refused with the limit it passed.
QByteArray Zlib(const QByteArray &dados)
{
    uLongf tamanho = compressBound(uLong(dados.size()));
    QByteArray saida(qsizetype(tamanho), Qt::Uninitialized);
    // tamanho goes in as the room available, the worst case from compressBound, and comes out as
    // the bytes really written; the resize below cuts the rest, which was never initialised.
    compress2(reinterpret_cast<Bytef *>(saida.data()), &tamanho, reinterpret_cast<const Bytef *>(dados.constData()),
              uLong(dados.size()), 9);
    saida.resize(qsizetype(tamanho));
    return saida;
}

QByteArray Itens()
{
    QByteArray itens;
    // 10007 is prime and i stays below it, so no number repeats: 0, 7919, 5831 and so on. This
    // keeps the text from shrinking past the factor of 200, as plain repetition would.
    for (int i = 0; i < 10000; ++i)
        itens += "<nItem>" + QByteArray::number(i * 7919 % 10007) + "</nItem>";
    return itens;
}

struct CasoInflar
{
    const char *nome;
    // A function, so that the stream is built when its case runs and not when the table is
    // registered.
    std::function<QByteArray()> compactado;
    QString recusa;   // the limit named by the refusal; empty: read whole
    QByteArray esperado;
};
class InflarComLimite : public ::testing::TestWithParam<CasoInflar> {};
TEST_P(InflarComLimite, RecusaOuLeInteiro)
{
    const CasoInflar &c = GetParam();
    const QByteArray dados = c.compactado();
    if (c.recusa.isEmpty()) {
        EXPECT_EQ(InflaComLimite(dados, u"O documento"_s), std::optional<QByteArray>(c.esperado));
        return;
    }
    EXPECT_EQ(mensagemDe<LimitesEntrada::EEntradaExcedida>([&] { (void)InflaComLimite(dados, u"O documento"_s); }),
              u"O documento passaria de %1 ao descompactar (o máximo aceito é 200 vezes o tamanho compactado, "
              "até 50 MB)."_s.arg(c.recusa));
}
// The two refusals hit different limits. Deflate shrinks zeros about 1000 times, so 1 GiB still
// takes around 1 MiB; 200 times that is over 50 MB and the fixed ceiling applies. For 1 MiB of
// zeros the compressed size is so small that 200 times it comes first, and the expected text is
// computed from that size.
INSTANTIATE_TEST_SUITE_P(Casos, InflarComLimite, ::testing::Values(
    CasoInflar{"gzip_de_1_GiB", [] { return GzipDeZeros(1024); }, u"50 MB"_s, {}},
    CasoInflar{"zlib_acima_de_200_vezes", [] { return Zlib(QByteArray(1 << 20, '\0')); },
               LimitesEntrada::TextoTamanho(LimitesEntrada::LimiteDescompactado(Zlib(QByteArray(1 << 20, '\0')).size())),
               {}},
    CasoInflar{"gzip_comum", [] { return GzipTeste(Itens()); }, {}, Itens()},
    CasoInflar{"zlib_comum", [] { return Zlib("<resNFe>texto</resNFe>"); }, {}, "<resNFe>texto</resNFe>"}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(ZipArquivo, InflarFluxoDanificadoOuVazio)
{
    EXPECT_FALSE(InflaComLimite({}, u"O documento"_s).has_value());
    // A gzip stream ends with 8 bytes of checksum and length; cutting 12 also removes part of the
    // compressed data. Damage gives an empty optional, while passing a limit throws.
    EXPECT_FALSE(InflaComLimite(GzipTeste("<procMDFe/>").chopped(12), u"O documento"_s).has_value());
    EXPECT_FALSE(InflaComLimite("não compactado", u"O documento"_s).has_value());
}

// An entry declaring 2 GiB is read only as far as its limit; the declared size reserves nothing.
TEST(ZipArquivo, EntradaDe2GiBERecusada)
{
    const QString caminho = ArquivoTeste(u"grande.zip"_s);
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(ZipDeZeros("doc.xml", 2048));
    f.close();
    const ZipArquivo zip(caminho);
    EXPECT_EQ(mensagemDe<LimitesEntrada::EEntradaExcedida>([&] { (void)zip.Le(u"doc.xml"_s); }),
              u"A entrada \"doc.xml\" do arquivo ZIP \"%1\" passaria de 50 MB ao descompactar (o máximo aceito é 200 "
              "vezes o tamanho compactado, até 50 MB)."_s.arg(caminho));
    const QString destino = ArquivoTeste(u"saida"_s);
    // Extraction obeys the same limit as reading a single entry, and leaves no partial doc.xml.
    EXPECT_THROW(zip.ExtraiTudo(destino), LimitesEntrada::EEntradaExcedida);
    EXPECT_FALSE(QFileInfo::exists(destino + u"/doc.xml"_s));
}

// Extraction reads every entry before it writes one: a bomb after a good entry leaves nothing.
TEST(ZipArquivo, ExtracaoComEntradaAcimaDoFatorNaoGravaNada)
{
    const QString caminho = ArquivoTeste(u"misto.zip"_s);
    // 20 MiB is below the 50 MB ceiling, so only the factor of 200 can refuse these zeros.
    GravaZip(caminho, {{u"bom.txt"_s, "ok"}, {u"zeros.bin"_s, QByteArray(20 << 20, '\0')}});
    const QString destino = ArquivoTeste(u"saida"_s);
    const QString msg =
        mensagemDe<LimitesEntrada::EEntradaExcedida>([&] { ZipArquivo(caminho).ExtraiTudo(destino); });
    EXPECT_TRUE(msg.startsWith(u"A entrada \"zeros.bin\""_s)) << msg.toStdString();
    EXPECT_FALSE(QFileInfo::exists(destino + u"/bom.txt"_s));
    // The refusal concerns one entry: the good one can still be read from the same archive.
    EXPECT_EQ(ZipArquivo(caminho).Le(u"bom.txt"_s), std::optional<QByteArray>("ok"));
}

TEST(ZipArquivo, NomesSegurosComPontos)
{
    // Only a whole part equal to ".." climbs a folder; "b..c" and "..d.txt" are ordinary names and
    // "." stays where it is.
    EXPECT_TRUE(ZipArquivo::NomeSeguro(u"a/./b..c/..d.txt"_s));
    EXPECT_TRUE(ZipArquivo::NomeSeguro(u"pasta/"_s));
}
} // namespace
