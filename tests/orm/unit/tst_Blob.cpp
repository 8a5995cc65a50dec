/*
 * Tests TBlob, the Base64 and image format helpers, and a set of text helpers for SQL, blanks and
 * compression, all without a database. Content comes from two generators, Bytes for arbitrary data
 * and Imagem for really encoded pictures, and files go under PastaBaseTeste. It enters a blob as
 * bytes, Base64 text, a file or a field value and is read back by another way out. Compression is
 * chosen separately on entry and on exit, so the two flags have to agree.
 */
#include "TestSupport.h"
#include "ZLibFramework.h"
#include "qxBlob.h"
#include "qxCampo.h"
#include "qxFuncoesBlobTexto.h"
#include "qxFuncoesTexto.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
// Gives n repeatable bytes, i * 7 cut to 8 bits: 0, 7, 14 and so on, with 37 * 7 = 259 wrapping to
// 3. Longer results therefore hold a zero byte and bytes above 127, which any handling as text
// would spoil.
QByteArray Bytes(int n)
{
    QByteArray b;
    for (int i = 0; i < n; ++i)
        b.append(static_cast<char>(i * 7));
    return b;
}

// Encodes a plain red picture in memory with Qt's own writer, so the tests need no picture files.
// formato is a Qt format name; one that Qt cannot write gives an empty result.
QByteArray Imagem(const char *formato, QSize tamanho = {8, 6})
{
    QImage imagem(tamanho, QImage::Format_RGB32);
    imagem.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    imagem.save(&buffer, formato);
    return bytes;
}

QByteArray ImagemPng()
{
    return Imagem("PNG");
}
} // namespace

// ---- Base64 with line breaks ----

struct CasoBase64
{
    const char *nome;
    int bytes;
    // Length of the whole text, with each \r\n counted as two characters.
    int tamanho;
    bool quebraNoFim;
};

class Base64Test : public ::testing::TestWithParam<CasoBase64> {};

// Besides the length, the round trip shows that ToStringBytes accepts the line breaks that
// ToBytesString puts in.
TEST_P(Base64Test, QuebraA76)
{
    const CasoBase64 &c = GetParam();
    TBlob blob;
    blob.SetBytes(Bytes(c.bytes));
    const QString texto = blob.ToBytesString();
    EXPECT_EQ(texto.size(), c.tamanho);
    EXPECT_EQ(texto.endsWith(u"\r\n"_s), c.quebraNoFim);
    EXPECT_EQ(blob.ToString(), texto);
    TBlob volta;
    EXPECT_TRUE(volta.ToStringBytes(texto));
    EXPECT_EQ(volta.ToBytes(), Bytes(c.bytes));
}

// A break follows each full 57 bytes, not each 76 characters. 56 bytes are padded to 19 groups of
// 4, 76 characters, and get no break; 57 bytes give the same 76 plus \r\n, 78. 58 bytes give 80 +
// 2 = 82 with text after the break, and 114 give 152 + 4 = 156, ending in one.
INSTANTIATE_TEST_SUITE_P(Casos, Base64Test, ::testing::Values(
    CasoBase64{"vazio", 0, 0, false},
    CasoBase64{"56_bytes", 56, 76, false},
    CasoBase64{"57_bytes", 57, 78, true},
    CasoBase64{"58_bytes", 58, 82, false},
    CasoBase64{"114_bytes", 114, 156, true}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(Base64, QuebraEPreenchimento)
{
    // 58 is 19 groups of three and one byte over, so a full line of 76 is followed by a last group
    // that ends in "==".
    const QString texto = Base64ComQuebras(Bytes(58));
    EXPECT_EQ(texto.mid(76, 2), u"\r\n"_s);
    EXPECT_TRUE(texto.endsWith(u"=="_s));
    EXPECT_EQ(texto.indexOf(u'\r'), 76);
}

// ---- TBlob ----

TEST(Blob, VazioLimpaAImagem)
{
    TBlob blob;
    blob.SetBytes({});
    EXPECT_EQ(blob.ToString(), QString());
    EXPECT_EQ(blob.ToSize(), 0);
    // The picture starts valid so that the test can tell clearing it from leaving it untouched: an
    // empty blob is no error but yields a null image.
    QImage imagem(2, 2, QImage::Format_RGB32);
    blob.ToPicture(imagem, false);
    EXPECT_TRUE(imagem.isNull());
}

struct CasoImagem
{
    const char *nome;
    QByteArray inicio;
    TFormatoImagem formato;
};

class FormatoImagemTest : public ::testing::TestWithParam<CasoImagem> {};

TEST_P(FormatoImagemTest, ReconhecePelosPrimeirosBytes)
{
    QByteArray bytes = GetParam().inicio;
    // The 48 filler bytes take each case past the 44 bytes that FormatoImagem needs, so only the
    // signature decides.
    bytes.append(QByteArray(48, '\x05'));
    EXPECT_EQ(FormatoImagem(bytes), GetParam().formato);
}

// Signatures that contain a zero byte pass their length, because QByteArray would otherwise stop
// at the first zero. The "errado" case differs from the valid one in its third byte alone, which
// proves that "II" is not enough.
INSTANTIATE_TEST_SUITE_P(Casos, FormatoImagemTest, ::testing::Values(
    CasoImagem{"tiff_intel", QByteArray("II\x2A\x00", 4), TFormatoImagem::Tiff},
    CasoImagem{"tiff_intel_errado", QByteArray("II\x2B\x00", 4), TFormatoImagem::Nenhum},
    CasoImagem{"tiff_motorola", QByteArray("MM\x00\x2A", 4), TFormatoImagem::Tiff},
    CasoImagem{"bmp", QByteArray("BM"), TFormatoImagem::Bmp},
    CasoImagem{"jpeg", QByteArray("\xFF\xD8\xFF"), TFormatoImagem::Jpeg},
    CasoImagem{"png", QByteArray("\x89PNG\r\n\x1A\n"), TFormatoImagem::Png},
    CasoImagem{"wmf", QByteArray("\xD7\xCD\xC6\x9A"), TFormatoImagem::Wmf},
    CasoImagem{"gif", QByteArray("GIF89a"), TFormatoImagem::Gif},
    CasoImagem{"icone", QByteArray("\x00\x00\x01\x00", 4), TFormatoImagem::Icone},
    CasoImagem{"outro", QByteArray("%PDF"), TFormatoImagem::Nenhum}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(Blob, FormatoEmfELimiteDe44Bytes)
{
    // This format is told by two places, the first byte and the " EMF" mark at offsets 40 to 43.
    // Reading that mark takes 44 bytes.
    QByteArray emf(48, '\0');
    emf[0] = 1;
    emf.replace(40, 4, QByteArray(" EMF"));
    EXPECT_EQ(FormatoImagem(emf), TFormatoImagem::Emf);
    // The PNG signature is intact here, yet 43 bytes are one too few, so the length is tested
    // whatever the signature says.
    EXPECT_EQ(FormatoImagem(ImagemPng().left(43)), TFormatoImagem::Nenhum);
}

TEST(Blob, ImagemDeBytesComESemCompressao)
{
    const QByteArray png = ImagemPng();
    TBlob blob;
    blob.SetBytes(png);
    QImage imagem;
    blob.ToPicture(imagem, false);
    EXPECT_EQ(imagem.size(), QSize(8, 6));

    const QString arquivo = PastaBaseTeste() + u"/foto.png"_s;
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(png);
    // Closing flushes the bytes to disk; LoadFromFile opens the file by name and could otherwise
    // read it short.
    f.close();
    TBlob comprimido;
    comprimido.LoadFromFile(arquivo, true);
    // Without this check the test would also pass if the flag were ignored both on loading and in
    // ToPicture.
    EXPECT_NE(comprimido.ToBytes(), png);
    QImage deComprimido;
    comprimido.ToPicture(deComprimido, true);
    EXPECT_EQ(deComprimido.size(), QSize(8, 6));
}

TEST(Blob, ConteudoQueNaoEImagem)
{
    TBlob blob;
    // Three ways to fail: too short to be recognised, long enough (4 + 60 bytes) but with an
    // unknown signature, and a good signature followed by rubbish. The first two stop at the
    // format check with a fixed message; the third gets as far as the decoder, so only the
    // presence of a message is checked.
    blob.SetBytes(ImagemPng().left(43));
    QImage imagem;
    EXPECT_EQ(mensagemDe<EInvalidGraphic>([&] { blob.ToPicture(imagem, false); }), u"Invalid image"_s);
    blob.SetBytes(QByteArray("II\x2B\x00", 4) + QByteArray(60, 'x'));
    EXPECT_EQ(mensagemDe<EInvalidGraphic>([&] { blob.ToPicture(imagem, false); }), u"Invalid image"_s);
    blob.SetBytes(QByteArray("\x89PNG\r\n\x1A\n") + QByteArray(60, 'x'));
    EXPECT_FALSE(mensagemDe<EInvalidGraphic>([&] { blob.ToPicture(imagem, false); }).isEmpty())
        << "a broken PNG fails in the loader";
    EXPECT_FALSE(mensagemDe<EInvalidGraphic>([&] { blob.ToBitmap(imagem, false); }).isEmpty());
}

TEST(Blob, BitmapDeBytes)
{
    TBlob blob;
    blob.SetBytes(Imagem("BMP", {3, 2}));
    QImage imagem;
    blob.ToBitmap(imagem, false);
    EXPECT_EQ(imagem.size(), QSize(3, 2));
}

TEST(Blob, CampoDeBlobEArquivos)
{
    TBlob blob;
    const TqxCampoValor texto(u"nome"_s, TTipoCampo::String, u"x"_s);
    // The kind of the field is checked before its value is used, and the message names the column.
    EXPECT_EQ(mensagemDe([&] { blob.SetBlobField(texto, false); }), u"Column [nome] must have blob value"_s);

    const TqxCampoValor campo(u"foto"_s, TTipoCampo::Blob, Bytes(100));
    blob.SetBlobField(campo, false);
    EXPECT_EQ(blob.ToBytes(), Bytes(100));
    EXPECT_EQ(blob.NomeCampo(), u"foto"_s);
    // With the flag on, the blob holds the Deflate form, and ToBytes returns it as held without
    // expanding it.
    blob.SetBlobField(campo, true);
    EXPECT_EQ(ZLibCore::Descomprime(blob.ToBytes(), TZLibAlgorithmType::Deflate), Bytes(100));

    const QString arquivo = PastaBaseTeste() + u"/blob.bin"_s;
    blob.SaveToFile(arquivo);
    EXPECT_EQ(LeArquivo(arquivo), blob.ToBytes()) << "written as held, still compressed";
    const QByteArray antes = blob.ToBytes();
    // A load that fails must leave the earlier content whole, so the file has to be read before
    // the blob is changed.
    EXPECT_FALSE(mensagemDe([&] { blob.LoadFromFile(u"/nao/existe.bin"_s, false); }).isEmpty());
    EXPECT_EQ(blob.ToBytes(), antes);
}

TEST(Blob, CampoBlobParaBase64)
{
    // No field, a null value and a plain String field give empty bytes instead of an error; only
    // Memo and Blob fields are encoded.
    EXPECT_EQ(CampoBlobParaBase64(nullptr), QByteArray());
    const TqxCampoValor nulo(u"f"_s, TTipoCampo::Blob, TVariant::Null());
    EXPECT_EQ(CampoBlobParaBase64(&nulo), QByteArray());
    const TqxCampoValor texto(u"f"_s, TTipoCampo::String, u"abc"_s);
    EXPECT_EQ(CampoBlobParaBase64(&texto), QByteArray());
    const TqxCampoValor memo(u"f"_s, TTipoCampo::Memo, u"abc"_s);
    EXPECT_EQ(CampoBlobParaBase64(&memo), QByteArray("YWJj"));
    // 60 bytes make 80 characters, past the 76 at which TBlob breaks its own Base64 text, so the
    // case can tell the two encoders apart.
    const TqxCampoValor blob(u"f"_s, TTipoCampo::Blob, Bytes(60));
    EXPECT_EQ(CampoBlobParaBase64(&blob), Bytes(60).toBase64()) << "never broken into lines";
}

// ---- text helpers ----

struct CasoEscape
{
    const char *nome;
    QString texto;
    bool pg;
    QString esperado;
};

class EscapaTextoSQLTest : public ::testing::TestWithParam<CasoEscape> {};

// The result has no quotes around it; LiteralTextoSQL is the one that adds them. On MySQL \';
// becomes \\'';, which reads back as one backslash and one quote, so the literal stays open up to
// its real end.
TEST_P(EscapaTextoSQLTest, Escapa)
{
    EXPECT_EQ(EscapaTextoSQL(GetParam().texto, GetParam().pg), GetParam().esperado);
}

// PostgreSQL runs with standard strings, where a backslash is an ordinary character; doubling
// it would store two. MySQL reads backslash escapes, so there it is doubled.
INSTANTIATE_TEST_SUITE_P(Casos, EscapaTextoSQLTest, ::testing::Values(
    CasoEscape{"pg_aspa_dobrada_barra_simples", u"O'Brien \\ c:\\dir"_s, true, u"O''Brien \\ c:\\dir"_s},
    CasoEscape{"my_aspa_e_barra_dobradas", u"O'Brien \\ c:\\dir"_s, false, u"O''Brien \\\\ c:\\\\dir"_s},
    CasoEscape{"my_barra_antes_da_aspa", u"\\'; drop table x; --"_s, false, u"\\\\''; drop table x; --"_s},
    CasoEscape{"sem_nada", u"texto comum"_s, true, u"texto comum"_s}),
    [](const auto &info) { return std::string(info.param.nome); });

// A count beyond the text returns all of it, and zero or a negative count returns an empty text.
TEST(FuncoesTexto, TextoEsquerda)
{
    EXPECT_EQ(TextoEsquerda(u"abcdef"_s, 3), u"abc"_s);
    EXPECT_EQ(TextoEsquerda(u"abc"_s, 10), u"abc"_s);
    EXPECT_EQ(TextoEsquerda(u"abc"_s, 0), QString());
    EXPECT_EQ(TextoEsquerda(u"abc"_s, -2), QString());
}

// A PostgreSQL text with a backslash is an E'' literal: read the same with standard strings on or off.
TEST(FuncoesTexto, LiteralTextoSQLEscapaEntreAspas)
{
    // Inside E'' the backslash is doubled as well as the quote. A text without a backslash needs
    // no prefix and stays a plain literal, and MySQL never gets the prefix.
    EXPECT_EQ(LiteralTextoSQL(u"O'Brien \\"_s, true), u"E'O''Brien \\\\'"_s);
    EXPECT_EQ(LiteralTextoSQL(u"O'Brien"_s, true), u"'O''Brien'"_s);
    EXPECT_EQ(LiteralTextoSQL(u"O'Brien \\"_s, false), u"'O''Brien \\\\'"_s);
    // A null QString is written as an empty text, not as SQL null; the choice of null belongs to
    // the caller.
    EXPECT_EQ(LiteralTextoSQL(QString(), true), u"''"_s);
    EXPECT_EQ(mensagemDe<Exception>([] { LiteralTextoSQL(u"a"_s + QChar(0), true); }),
              u"O texto contém o caractere nulo (código 0), que o banco de dados não aceita. "
              "Retire-o e tente novamente."_s);
}

TEST(FuncoesTexto, EscapaLikeSoOsCuringasEABarra)
{
    // The backslash is escaped along with % and _ because it is the escape character itself. The
    // signs * and ? mean nothing to LIKE and pass unchanged.
    EXPECT_EQ(EscapaLike(uR"(50% a_b c\d é*?)"_s), uR"(50\% a\_b c\\d é*?)"_s);
    EXPECT_EQ(EscapaLike(QString()), QString());
}

TEST(FuncoesTexto, BrancosSaoEspacoEControles)
{
    EXPECT_TRUE(EmBranco(QString()));
    EXPECT_TRUE(EmBranco(u" \t\r\n\x01"_s));
    EXPECT_FALSE(EmBranco(u" \u00A0 "_s)) << "only code points up to 32 are blank";
    EXPECT_FALSE(EmBranco(u"  x"_s));
    EXPECT_EQ(AparaBrancos(u"\x01 \tnome do campo\r\n"_s), u"nome do campo"_s);
    EXPECT_EQ(AparaBrancos(u"\u00A0nome\u00A0"_s), u"\u00A0nome\u00A0"_s);
    EXPECT_EQ(AparaBrancos(u" \n "_s), QString());
    // Only A to Z are lowered, so accented capitals stay as they are.
    EXPECT_EQ(MinusculasAZ(u"Nome_ÇÃ"_s), u"nome_ÇÃ"_s);
}

TEST(FuncoesTexto, UltimaPosicao)
{
    const QString sql = u"select * from (select a from t order by a) x order by b"_s;
    // Positions count from 1 and 0 means not found. The inner " order by " starts at 31 and the
    // outer at 45, so the search has to run from the end.
    EXPECT_EQ(UltimaPosicao(u" order by "_s, sql), 45);
    EXPECT_EQ(UltimaPosicao(u" order by "_s, sql.toUpper()), 45);
    EXPECT_EQ(UltimaPosicao(u"aa"_s, u"aaa"_s), 2) << "overlapping occurrences";
    EXPECT_EQ(UltimaPosicao(QString(), sql), 0);
    EXPECT_EQ(UltimaPosicao(u"group by"_s, sql), 0);
    EXPECT_EQ(UltimaPosicao(u"Ç"_s, u"ç"_s), 0) << "only A to Z ignore case";
}

TEST(FuncoesTexto, CompactarEDescompactar)
{
    const QString json = u"{\"nome\":\"São João\"}"_s;
    const QString compactado = CompactarTexto(json);
    EXPECT_FALSE(compactado.contains(u'\n'));
    EXPECT_EQ(DescompactarTexto(compactado), json);
    // Text that was never compressed comes back unchanged, so a caller can pass either form.
    EXPECT_EQ(DescompactarTexto(json), json);
    EXPECT_EQ(DescompactarTexto(QString()), QString());
}
