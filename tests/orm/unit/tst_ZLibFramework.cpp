/*
 * Checks Base64 text compression through the chain NewZLibBase64() starts: operation, algorithm,
 * an optional level, then a From call that does the work and returns the result. Compacta and
 * Descompacta wrap that chain for most tests, which compare a round trip with the original text.
 * Other tests bring in a second opinion, namely the gzip and gunzip programs, zlib itself and Qt's
 * MD5. Failures are expected as EZLibException with an exact hint, while DescompactarTexto answers
 * the same bad inputs by handing them back unchanged.
 */
#include "TestSupport.h"
#include "EsperaProcesso.h"
#include "ZLibFramework.h"
#include "ZipTeste.h"
#include "qxFuncoesTexto.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QProcess>

#include <gtest/gtest.h>
#include <zlib.h>

using namespace Qt::StringLiterals;

namespace {
QString Compacta(const QString &texto, TZLibAlgorithmType algoritmo,
                 TZLibCompressionLevelType nivel = TZLibCompressionLevelType::Max)
{
    // The calls go one way: Level has to come before FromText, because FromText already returns
    // the finished result and leaves nothing to configure.
    auto compressao = NewZLibBase64()->Compress();
    auto metodos = algoritmo == TZLibAlgorithmType::GZip ? compressao->GZip() : compressao->Deflate();
    return metodos->Level(nivel)->FromText(texto)->ToString();
}

QString Descompacta(const QString &base64, TZLibAlgorithmType algoritmo)
{
    auto descompressao = NewZLibBase64()->Decompress();
    auto metodos = algoritmo == TZLibAlgorithmType::GZip ? descompressao->GZip() : descompressao->Deflate();
    return metodos->FromText(base64)->ToString();
}

// Runs a program with the bytes on its standard input; its standard output.
QByteArray Executa(const QString &programa, const QStringList &argumentos, const QByteArray &entrada)
{
    // EXPECT is used here instead of ASSERT because gtest's ASSERT macros return without a value,
    // which does not compile in a function that returns a QByteArray.
    QProcess p;
    p.start(programa, argumentos);
    EXPECT_TRUE(p.waitForStarted()) << programa.toStdString();
    p.write(entrada);
    // Closing the channel gives the program its end of input. Without it, gzip and gunzip would
    // keep waiting for more bytes until the 30000 ms limit ran out.
    p.closeWriteChannel();
    EXPECT_TRUE(EsperaProcesso(p, 30000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}
} // namespace

TEST(ZLibFramework, IdaEVoltaComTextoVazioENaoAscii)
{
    // A long text that compresses as documents do (a run of one letter would pass the ratio limit).
    QString longo;
    // Gives 0, 7919, 15838 and so on, wrapping at i = 13 (102947 becomes 2944). No number repeats
    // within the loop, so the text shrinks moderately and stays under the limit of 200 times.
    for (int i = 0; longo.size() < 300000; ++i)
        longo += QString::number(i * 7919 % 100003) + u' ';
    // The empty text must still give a non-empty stream. The text beginning with U+FEFF would come
    // back one character short from a decoder that drops a leading byte order mark.
    for (const QString &texto : {QString(), u"Ação — São Paulo ✓ 😀"_s, u"\uFEFFcom marca"_s, longo}) {
        for (auto algoritmo : {TZLibAlgorithmType::GZip, TZLibAlgorithmType::Deflate}) {
            const QString base64 = Compacta(texto, algoritmo);
            EXPECT_FALSE(base64.isEmpty());
            EXPECT_FALSE(base64.contains(u'\n') || base64.contains(u'\r'));
            EXPECT_EQ(Descompacta(base64, algoritmo), texto);
        }
    }
}

TEST(ZLibFramework, GzipQueOGunzipAceitaELeOQueOGzipProduz)
{
    const QString texto = u"Manifesto nº 1 — transporte de carga\n"_s.repeated(50);
    // Removing the Base64 layer must leave a plain gzip stream, which is what gunzip is given
    // here.
    const QByteArray gz = QByteArray::fromBase64(CompactarTexto(texto).toLatin1());
    EXPECT_EQ(QString::fromUtf8(Executa(u"gunzip"_s, {u"-c"_s}, gz)), texto);

    // The opposite direction: a stream made by the gzip program, wrapped in Base64, has to be
    // readable by DescompactarTexto.
    const QByteArray doGzip = Executa(u"gzip"_s, {u"-c"_s, u"-9"_s}, texto.toUtf8());
    EXPECT_EQ(DescompactarTexto(QString::fromLatin1(doGzip.toBase64())), texto);
}

TEST(ZLibFramework, NiveisGeramFluxosValidos)
{
    const QString texto = u"abcabcabc repetido "_s.repeated(200);
    // The text is 19 x 200 = 3800 bytes, or 5068 characters in Base64. Level None stores it
    // uncompressed and adds at least 11 bytes of zlib framing, so 3811 bytes become 5084
    // characters, more than the plain text takes.
    const QString nenhum = Compacta(texto, TZLibAlgorithmType::Deflate, TZLibCompressionLevelType::None);
    const QString maximo = Compacta(texto, TZLibAlgorithmType::Deflate, TZLibCompressionLevelType::Max);
    EXPECT_GT(nenhum.size(), texto.toUtf8().toBase64().size()) << "stored blocks are not smaller";
    EXPECT_LT(maximo.size(), nenhum.size());
    EXPECT_EQ(Descompacta(nenhum, TZLibAlgorithmType::Deflate), texto);
    const QByteArray zlib = QByteArray::fromBase64(maximo.toLatin1());
    // In a zlib header the low digit 8 means the deflate method and the high digit 7 a 32 KB
    // window. The Deflate algorithm therefore writes the zlib wrapping, not bare deflate data.
    EXPECT_EQ(static_cast<quint8>(zlib[0]), 0x78) << "zlib header";
}

TEST(ZLibFramework, AlgoritmoTrocadoFalhaComDicaDoAlgoritmo)
{
    const QString deflate = Compacta(u"texto"_s, TZLibAlgorithmType::Deflate);
    try {
        Descompacta(deflate, TZLibAlgorithmType::GZip);
        ADD_FAILURE() << "nenhuma exceção";
    } catch (const EZLibException &e) {
        // The hint names the algorithm the caller asked for, not the one that produced the data.
        EXPECT_EQ(e.Hint(), u"Verificar se o valor passado no parâmetro para ser descompactado foi compactado utilizando o algoritimo \"GZip\"."_s);
        EXPECT_FALSE(e.EncodingFail());
        // ToString joins its parts with CR LF in a fixed order. The count of 6 also requires that
        // the message itself holds no CR LF, and it guards the indexing below.
        const QStringList linhas = e.ToString().split(u"\r\n"_s);
        ASSERT_EQ(linhas.size(), 6);
        EXPECT_EQ(linhas[0], u"Mode: Base64"_s);
        EXPECT_EQ(linhas[1], u"Operation: Decompress"_s);
        EXPECT_EQ(linhas[2], u"Algorithm: GZip"_s);
        EXPECT_EQ(linhas[3], u"Encoding Fail: False"_s);
        EXPECT_EQ(linhas[4], u"Message: "_s + e.Message());
        EXPECT_TRUE(linhas[5].startsWith(u"Hint: Verificar"_s));
    }
    const QString gzip = Compacta(u"texto"_s, TZLibAlgorithmType::GZip);
    try {
        Descompacta(gzip, TZLibAlgorithmType::Deflate);
        ADD_FAILURE() << "nenhuma exceção";
    } catch (const EZLibException &e) {
        EXPECT_TRUE(e.Hint().contains(u"\"Deflate\""_s));
    }
}

TEST(ZLibFramework, EntradasInvalidas)
{
    // encodingFail separates the two stages: true when the Base64 cannot be decoded, false when it
    // decodes but the bytes are not a gzip stream.
    struct Caso { QString entrada; QString hint; bool encodingFail; };
    const Caso casos[] = {
        {u"isto não é base64!"_s, u"Verificar se o valor passado no parâmetro está codificado para ser decoficado."_s, true},
        {u"QUJDRA=="_s, u"Verificar se o valor passado no parâmetro para ser descompactado foi compactado utilizando o algoritimo \"GZip\"."_s, false},
        {QString(), u"Verificar se o valor passado no parâmetro para ser descompactado foi compactado utilizando o algoritimo \"GZip\"."_s, false},
    };
    for (const Caso &c : casos) {
        try {
            Descompacta(c.entrada, TZLibAlgorithmType::GZip);
            ADD_FAILURE() << "nenhuma exceção para " << c.entrada.toStdString();
        } catch (const EZLibException &e) {
            EXPECT_EQ(e.Hint(), c.hint);
            EXPECT_EQ(e.EncodingFail(), c.encodingFail);
        }
        EXPECT_EQ(DescompactarTexto(c.entrada), c.entrada);
    }
    // A stream cut short.
    const QString inteiro = Compacta(u"conteúdo longo o bastante"_s.repeated(20), TZLibAlgorithmType::GZip);
    QByteArray cortado = QByteArray::fromBase64(inteiro.toLatin1());
    // A gzip stream ends in 8 bytes of checksum and length, so cutting 10 also removes the last 2
    // bytes of compressed data.
    cortado.chop(10);
    EXPECT_THROW(Descompacta(QString::fromLatin1(cortado.toBase64()), TZLibAlgorithmType::GZip), EZLibException);
}

// Decompression stops at the limits of outside input: 200 times the compressed size, 50 MB at most.
TEST(ZLibFramework, BombaERecusada)
{
    // compressBound gives the worst-case size. tamanho goes into compress2 as the capacity and
    // comes out as the bytes written.
    QByteArray zlib(int(compressBound(1 << 20)), '\0');
    uLongf tamanho = uLongf(zlib.size());
    ASSERT_EQ(compress2(reinterpret_cast<Bytef *>(zlib.data()), &tamanho,
                        reinterpret_cast<const Bytef *>(QByteArray(1 << 20, 'a').constData()), 1 << 20, 9), Z_OK);
    // The unused tail must go, or its zeros would count as compressed size and raise the ratio
    // limit. 1 MiB breaks the limit of 200 only if the stream is under 5243 bytes, which a run of
    // one letter easily is.
    zlib.resize(qsizetype(tamanho));
    const struct
    {
        const char *nome;
        QByteArray dados;
        TZLibAlgorithmType algoritmo;
    } casos[] = {
        {"gzip_de_64_MiB", GzipDeZeros(64), TZLibAlgorithmType::GZip},
        {"deflate_de_1_MiB", zlib, TZLibAlgorithmType::Deflate},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        try {
            Descompacta(QString::fromLatin1(caso.dados.toBase64()), caso.algoritmo);
            ADD_FAILURE() << "nenhuma exceção";
        } catch (const EZLibException &e) {
            // Start and end are compared separately because the limit between them differs from
            // case to case.
            EXPECT_TRUE(e.Message().startsWith(u"O conteúdo compactado passaria de "_s)) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().endsWith(u"(o máximo aceito é 200 vezes o tamanho compactado, até 50 MB)."_s));
        }
    }
}

TEST(ZLibFramework, ResultadoQueNaoEUtf8FalhaNoToString)
{
    // 0xE1 opens a three-byte sequence in UTF-8 but nothing follows it, so these bytes are valid
    // Latin-1 and invalid UTF-8.
    const QByteArray latin1("ol\xE1", 3);
    QBuffer buffer;
    buffer.setData(latin1);
    buffer.open(QIODevice::ReadOnly);
    const IZLibResultPtr comprimido = NewZLibBase64()->Compress()->GZip()->FromStream(buffer);
    const IZLibResultPtr r = NewZLibBase64()->Decompress()->GZip()->FromText(comprimido->ToString());
    // Decompression itself succeeds and the raw bytes are available; the failure comes only when
    // ToString has to decode them.
    EXPECT_EQ(r->Stream(), latin1);
    EXPECT_EQ(mensagemDe<EZLibException>([&] { r->ToString(); }).isEmpty(), false);
    try {
        r->ToString();
    } catch (const EZLibException &e) {
        EXPECT_EQ(e.Hint(), u"Verificar o Encoding.[UTF-8]"_s);
        EXPECT_TRUE(e.EncodingFail());
    }
    EXPECT_EQ(r->ToString(QStringConverter::Latin1), u"olá"_s);
    EXPECT_EQ(DescompactarTexto(comprimido->ToString()), comprimido->ToString());
}

TEST(ZLibFramework, Md5DaEntradaEDoResultado)
{
    const QString texto = u"ação"_s;
    const IZLibResultPtr r = NewZLibBase64()->Compress()->GZip()->FromText(texto);
    auto md5 = [](const QByteArray &b) {
        return QString::fromLatin1(QCryptographicHash::hash(b, QCryptographicHash::Md5).toHex());
    };
    // When compressing, the input hash covers the encoded text and the result hash covers the
    // Base64 text, not the gzip bytes inside it. When decompressing, the two change places.
    EXPECT_EQ(r->MD5Input(), md5(texto.toUtf8()));
    EXPECT_EQ(r->MD5Result(), md5(r->ToString().toLatin1()));
    EXPECT_EQ(r->MD5Input().size(), 32);
    EXPECT_EQ(r->Operation(), TZLibOperationType::Compress);
    EXPECT_EQ(r->Algorithm(), TZLibAlgorithmType::GZip);

    const IZLibResultPtr d = NewZLibBase64()->Decompress()->GZip()->FromText(r->ToString());
    EXPECT_EQ(d->MD5Result(), md5(texto.toUtf8()));
    EXPECT_EQ(d->MD5Input(), md5(r->ToString().toUtf8()));
}

TEST(ZLibFramework, CodificacaoQueNaoCabeFalha)
{
    try {
        // Neither character exists in Latin-1, so the encoding step must raise an error instead of
        // writing substitutes.
        NewZLibBase64()->Compress()->GZip()->FromText(u"€ 😀"_s, QStringConverter::Latin1);
        ADD_FAILURE() << "nenhuma exceção";
    } catch (const EZLibException &e) {
        EXPECT_EQ(e.Hint(), u"Verificar se o valor passado no parâmetro pode ser condificado."_s);
        EXPECT_TRUE(e.EncodingFail());
    }
}

TEST(ZLibFramework, ArvoreViveEnquantoHouverReferencia)
{
    std::shared_ptr<IZLibMethodsCompression> metodos;
    {
        // The objects earlier in the chain were temporaries and are gone after this statement, so
        // metodos alone must keep alive whatever FromText needs.
        metodos = NewZLibBase64()->Compress()->Deflate()->Level(TZLibCompressionLevelType::Fastest);
    }
    const QString base64 = metodos->FromText(u"ok"_s)->ToString();
    EXPECT_EQ(Descompacta(base64, TZLibAlgorithmType::Deflate), u"ok"_s);
    auto operacao = NewZLibBase64()->Compress()->End();
    ASSERT_NE(operacao, nullptr);
    EXPECT_NE(operacao->Decompress()->End(), nullptr);
}

TEST(ZLibFramework, ArquivosDeIdaEVolta)
{
    const QString base64 = PastaBaseTeste() + u"/dados.b64"_s;
    const QString saida = PastaBaseTeste() + u"/dados.txt"_s;
    NewZLibBase64()->Compress()->GZip()->FromTextToFile(u"conteúdo"_s, base64);
    const QString lido = QString::fromLatin1(LeArquivo(base64));
    NewZLibBase64()->Decompress()->GZip()->FromTextToFile(lido, saida);
    EXPECT_EQ(QString::fromUtf8(LeArquivo(saida)), u"conteúdo"_s);
    // A source file that cannot be found has to raise an error, not compress as empty content.
    EXPECT_FALSE(mensagemDe([&] { NewZLibBase64()->Compress()->GZip()->FromFile(u"/nao/existe"_s); }).isEmpty());
}
