/*
 * Tests an entity's round trip through JSON text, compressed text and files, and what it does with
 * input it cannot use. PedidoExemplo gives a filled order, and the text of ToJSON stands for the
 * whole state when two entities are compared. SaveToFile writes under PastaBaseTeste with a name
 * ending in the current minute, so tests that depend on that name allow for the minute turning
 * while they run. A parameterised test loads the same item from files in several encodings.
 */
#include "qxEntidade.h"

#include "TestSupport.h"
#include "qxFuncoesTexto.h"
#include "tst_JsonBrEntidades.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {
// Writes the bytes as given, without text mode, so the encoding under test reaches the disk
// unchanged. A failed ASSERT_TRUE leaves only this helper: the calling test is marked as failed
// but goes on.
void Grava(const QString &caminho, const QByteArray &bytes)
{
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(TqxEntidade, IdaEVoltaPorJsonGzipEArquivo)
{
    const auto original = PedidoExemplo();
    const QString json = original->ToJSON();

    TJsPedido porJson;
    porJson.Parse(json);
    EXPECT_EQ(porJson.ToJSON(), json);
    // Parse adds the items to the list that a new order already owns, so a count of 2 also shows
    // that this list started empty.
    EXPECT_EQ(porJson.Itens->Count(), 2);

    const QString gzip = original->ToGzip();
    // The compressed text has to be a single line, and DescompactarTexto alone must give the JSON
    // back.
    EXPECT_FALSE(gzip.contains(u'\n'));
    EXPECT_EQ(DescompactarTexto(gzip), json);
    TJsPedido porGzip;
    porGzip.ParseGzip(gzip);
    EXPECT_EQ(porGzip.ToJSON(), json);

    // The file leaves the password out, so the loaded entity keeps its own.
    const QString nome = original->SaveToFile(u"Pedido"_s);
    const QByteArray bytes = LeArquivo(QDir(PastaBaseTeste()).filePath(nome));
    // The file is UTF-8 without a byte order mark, closed by one CR LF after the JSON.
    EXPECT_TRUE(bytes.endsWith("}\r\n"));
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(bytes.contains("Cabeça"));
    EXPECT_FALSE(bytes.contains("segredo"));
    TJsPedido porArquivo;
    porArquivo.Emailsenha = u"minha"_s;
    porArquivo.LoadFromFile(QDir(PastaBaseTeste()).filePath(nome));
    // The file cannot bring the password back, so it is set by hand before the whole JSON is
    // compared.
    porArquivo.Emailsenha = original->Emailsenha;
    EXPECT_EQ(porArquivo.ToJSON(), json);
}

TEST(TqxEntidade, NomeDoArquivoPeloMinuto)
{
    const auto pedido = PedidoExemplo();
    // The two saves happen between these two readings of the clock. If the minute turns from 10:05
    // to 10:06 on the way, either name is right.
    const QDateTime antes = QDateTime::currentDateTime();
    const QString primeiro = pedido->SaveToFile(u"Mdfe"_s);
    pedido->Id = 43;
    const QString segundo = pedido->SaveToFile(u"Mdfe"_s);
    const QDateTime depois = QDateTime::currentDateTime();
    const QStringList possiveis{u"Mdfe_%1.json"_s.arg(antes.toString(u"dd_MM_yyyy-HH_mm"_s)),
                                u"Mdfe_%1.json"_s.arg(depois.toString(u"dd_MM_yyyy-HH_mm"_s))};
    EXPECT_TRUE(possiveis.contains(primeiro)) << primeiro.toStdString();
    EXPECT_TRUE(QRegularExpression(u"^Mdfe_\\d\\d_\\d\\d_\\d{4}-\\d\\d_\\d\\d\\.json$"_s).match(primeiro).hasMatch());
    if (primeiro == segundo) {   // same minute: the second overwrote the first
        TJsPedido lido;
        lido.LoadFromFile(QDir(PastaBaseTeste()).filePath(segundo));
        EXPECT_EQ(lido.Id, 43);
    }
}

TEST(TqxEntidade, EntidadeVaziaEscreveNullEmTodosOsNullable)
{
    TJsPedido vazio;
    const QString json = vazio.ToJSON();
    // A nullable without a value still has its key written, with null, instead of being left out.
    for (const char *chave : {"obs", "qtd", "peso", "pago", "entrega"})
        EXPECT_TRUE(json.contains(u"\"%1\":null"_s.arg(QLatin1StringView(chave)))) << chave;
}

TEST(TqxEntidade, TextosQueNaoMudamNada)
{
    const QString esperado = PedidoExemplo()->ToJSON();
    // A null string, blanks, compressed blanks and text that is not JSON must raise no error and
    // leave the filled order as it was.
    for (const QString &texto : {QString(), u"   \r\n"_s, CompactarTexto(u"  \t "_s), u"abc"_s}) {
        auto pedido = PedidoExemplo();
        pedido->ParseGzip(texto);
        EXPECT_EQ(pedido->ToJSON(), esperado) << texto.toStdString();
    }
    // Plain JSON given to ParseGzip is parsed as it stands.
    auto pedido = PedidoExemplo();
    pedido->ParseGzip(uR"({"id":7})"_s);
    EXPECT_EQ(pedido->Id, 7);
}

struct CasoArquivo { const char *nome; QByteArray bytes; };
class TqxEntidadeLeArquivo : public ::testing::TestWithParam<CasoArquivo> {};

TEST_P(TqxEntidadeLeArquivo, LeNaoAscii)
{
    const QString caminho = QDir(PastaBaseTeste()).filePath(u"item.json"_s);
    Grava(caminho, GetParam().bytes);
    TJsItem item;
    item.LoadFromFile(caminho);
    EXPECT_EQ(item.Descricao, u"Ação café"_s);
    EXPECT_EQ(item.Codigo, 3);
}

// Builds UTF-16 by hand: the byte order mark, then two bytes for each code unit. For "ç", which is
// 00E7, little endian gives E7 00 and big endian gives 00 E7.
QByteArray Utf16(const QString &texto, bool le)
{
    QByteArray bytes = le ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    for (const QChar c : texto) {
        const char alto = char(c.unicode() >> 8), baixo = char(c.unicode() & 0xFF);
        bytes.append(le ? baixo : alto).append(le ? alto : baixo);
    }
    return bytes;
}

const QString kJsonItem = u"{\"codigo\":3,\r\n\"descricao\":\"Ação café\"}"_s;

// The cp1252 bytes E7 E3 do not form a valid UTF-8 sequence, and that file has no mark to announce
// its encoding, so the reader has to tell it from the unmarked UTF-8 case by the content. The line
// breaks inside the JSON must be accepted as blanks.
INSTANTIATE_TEST_SUITE_P(Casos, TqxEntidadeLeArquivo, ::testing::Values(
    CasoArquivo{"utf8",       kJsonItem.toUtf8()},
    CasoArquivo{"utf8_bom",   "\xEF\xBB\xBF" + kJsonItem.toUtf8()},
    CasoArquivo{"cp1252",     QByteArray("{\"codigo\":3,\n\"descricao\":\"A\xE7\xE3o caf\xE9\"}")},
    CasoArquivo{"utf16le",    Utf16(kJsonItem, true)},
    CasoArquivo{"utf16be",    Utf16(kJsonItem, false)}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(TqxEntidade, ArquivoQueFalta)
{
    const QString caminho = QDir(PastaBaseTeste()).filePath(u"nao_existe.json"_s);
    TJsItem item;
    // The 5 must survive, which shows that a failed load does not clear the entity first.
    item.Codigo = 5;
    EXPECT_TRUE(mensagemDe([&] { item.LoadFromFile(caminho); })
                    .startsWith(u"Não foi possível ler o arquivo \"%1\""_s.arg(caminho)));
    EXPECT_EQ(item.Codigo, 5);
}

TEST(TqxEntidade, ArquivoQueNaoPodeSerGravado)
{
    // A folder where the file would go makes the write fail, whoever runs the test.
    const QDateTime agora = QDateTime::currentDateTime();
    // The save may fall in the next minute, so that name is blocked by a folder as well.
    for (const QDateTime &quando : {agora, agora.addSecs(60)})
        ASSERT_TRUE(QDir(PastaBaseTeste()).mkpath(u"Item_%1.json"_s.arg(quando.toString(u"dd_MM_yyyy-HH_mm"_s))));
    EXPECT_TRUE(mensagemDe([] { TJsItem().SaveToFile(u"Item"_s); }).startsWith(u"Não foi possível gravar o arquivo"_s));
}
} // namespace
