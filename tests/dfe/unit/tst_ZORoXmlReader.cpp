/*
 * Checks how the text of XML elements and attributes is read back into typed values, first through
 * plain functions and then through a reader that loads a whole file. The parameterised cases put
 * text into the root of a fresh document and convert it by field type; the other tests parse
 * literal XML and find nodes by name. A reader needs its text first, from SetArquivo or
 * CarregarArquivo, and then LerXml, which fills the document that the lookups walk through.
 */
#include "ZORoXmlReader.h"

#include "TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;

namespace {
// LerXml only parses the stored text into the document and maps no fields, so a test can inspect
// the tree itself. It returns true whatever the text held.
class TReaderTeste : public TZORoXmlReader
{
public:
    bool LerXml() override
    {
        Document().LoadFromXml(Arquivo());
        return true;
    }
};

// The type held by esperado also picks the comparison in the test body. inteiroComCasas marks the
// element as carrying its decimals without a separator.
struct CasoConteudo { const char *nome; QString texto; TZORoTipoCampo tipo; bool inteiroComCasas; QVariant esperado; };
class ObterConteudoTagTest : public ::testing::TestWithParam<CasoConteudo> {};

TEST_P(ObterConteudoTagTest, ConverteOTexto)
{
    const auto &c = GetParam();
    TZORoXmlDocument doc(u"v"_s);
    doc.Root()->SetContent(c.texto);
    doc.Root()->SetFloatIsIntString(c.inteiroComCasas);
    const QVariant lido = ObterConteudoTag(doc.Root(), c.tipo);
    // Dates are written in the table as QDateTime but read back as TDateTime, so the type is
    // asserted first and the value converted before comparing.
    if (c.esperado.metaType() == QMetaType::fromType<QDateTime>()) {
        ASSERT_EQ(lido.metaType(), QMetaType::fromType<TDateTime>());
        EXPECT_EQ(lido.value<TDateTime>().ToDateTime(), c.esperado.toDateTime());
    } else if (c.esperado.metaType().id() == QMetaType::Double) {
        EXPECT_DOUBLE_EQ(lido.toDouble(), c.esperado.toDouble());
    } else {
        EXPECT_EQ(lido, c.esperado);
    }
}

// The time defaults to midnight, which is what date-only fields yield. Time-only fields are
// expected on 1899-12-30, the day zero of TDateTime.
QDateTime Em(int a, int m, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(a, m, d), QTime(h, mi, s));
}

// Integers keep just their digits, so "12.345-6" gives 123456 and "abc" gives 0. Decimals accept
// both "1.234,56" and "1234.56"; with implied decimals the last two digits are the fraction, so
// "123456" is 1234.56 and "5" is 0.05. Offsets and fractions of a second are dropped without
// shifting the hour: 14:30-03:00 stays 14:30. "1" is not read as true.
INSTANTIATE_TEST_SUITE_P(Casos, ObterConteudoTagTest, ::testing::Values(
    CasoConteudo{"str_aparado",       u"  abc "_s, tcStr, false, u"abc"_s},
    CasoConteudo{"int_so_digitos",    u"12.345-6"_s, tcInt, false, 123456},
    CasoConteudo{"int_sem_digitos",   u"abc"_s, tcInt, false, 0},
    CasoConteudo{"int64",             u"123456789012"_s, tcInt64, false, qint64(123456789012)},
    CasoConteudo{"de2_virgula",       u"1.234,56"_s, tcDe2, false, 1234.56},
    CasoConteudo{"de2_ponto",         u"1234.56"_s, tcDe2, false, 1234.56},
    CasoConteudo{"de2_invalido",      u"x"_s, tcDe2, false, 0.0},
    CasoConteudo{"de2_casas_implicitas", u"123456"_s, tcDe2, true, 1234.56},
    CasoConteudo{"de2_casas_curto",   u"5"_s, tcDe2, true, 0.05},
    CasoConteudo{"dathor_com_fuso",   u"2024-05-10T14:30:00-03:00"_s, tcDatHor, false, Em(2024, 5, 10, 14, 30)},
    CasoConteudo{"dathor_fracao_z",   u"2024-05-10T14:30:15.123Z"_s, tcDatHor, false, Em(2024, 5, 10, 14, 30, 15)},
    CasoConteudo{"dat",               u"2024-05-10"_s, tcDat, false, Em(2024, 5, 10)},
    CasoConteudo{"dat_ano_zero",      u"0000-00-00"_s, tcDat, false, Em(1899, 12, 30)},
    CasoConteudo{"datcfe",            u"20240510"_s, tcDatCFe, false, Em(2024, 5, 10)},
    CasoConteudo{"datvcto",           u"10/05/2024"_s, tcDatVcto, false, Em(2024, 5, 10)},
    CasoConteudo{"datusa",            u"05/10/2024"_s, tcDatUSA, false, Em(2024, 5, 10)},
    CasoConteudo{"datbol",            u"10052024"_s, tcDatBol, false, Em(2024, 5, 10)},
    CasoConteudo{"hor",               u"14:30:15"_s, tcHor, false, Em(1899, 12, 30, 14, 30, 15)},
    CasoConteudo{"hor_sem_segundos",  u"14:30"_s, tcHor, false, Em(1899, 12, 30, 14, 30)},
    CasoConteudo{"horcfe",            u"143015"_s, tcHorCFe, false, Em(1899, 12, 30, 14, 30, 15)},
    CasoConteudo{"bool_maiusculo",    u"TRUE"_s, tcBool, false, true},
    CasoConteudo{"bool_um",           u"1"_s, tcBool, false, false}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(ObterConteudoTag, ElementoAusenteEMalFormado)
{
    // A missing element yields the empty value of the requested type, so callers can pass a null
    // pointer on without testing it.
    EXPECT_EQ(ObterConteudoTag(nullptr, tcInt), QVariant(0));
    EXPECT_EQ(ObterConteudoTag(nullptr, tcStr), QVariant(QString()));
    EXPECT_EQ(ObterConteudoTag(nullptr, tcBool), QVariant(false));
    EXPECT_TRUE(ObterConteudoTag(nullptr, tcDatHor).value<TDateTime>().IsZero());
    EXPECT_EQ(ObterConteudoAtributo(nullptr), QString());

    TZORoXmlDocument doc(u"v"_s);
    doc.Root()->SetContent(u"ab:cd"_s);
    // Numbers fall back to zero on bad text, but dates and times must raise an error that carries
    // a message.
    EXPECT_FALSE(mensagemDe([&] { ObterConteudoTag(doc.Root(), tcHor); }).isEmpty());
    EXPECT_FALSE(mensagemDe([&] { ObterConteudoTag(doc.Root(), tcDatBol); }).isEmpty());
    EXPECT_FALSE(mensagemDe([&] { ObterConteudoTag(doc.Root(), tcDat); }).isEmpty());
}

TEST(TZORoXmlReader, CNPJCPFEAtributos)
{
    TReaderTeste leitor;
    // The blank CNPJ in emit makes the reader fall back to the CPF, while in dest the CNPJ wins
    // although a CPF is present too. An element with neither gives an empty string.
    leitor.SetArquivo(u"<r><emit><CNPJ> </CNPJ><CPF>12345678909</CPF></emit><dest><CNPJ>11222333000181</CNPJ>"
                      "<CPF>1</CPF></dest><nada/><x a=\" v \"/></r>"_s);
    ASSERT_TRUE(leitor.LerXml());
    const TZORoXMLNodeList &f = leitor.Document().Root()->Childrens();
    EXPECT_EQ(leitor.ObterCNPJCPF(f.Find(u"emit"_s)), u"12345678909"_s);
    EXPECT_EQ(leitor.ObterCNPJCPF(f.Find(u"dest"_s)), u"11222333000181"_s);
    EXPECT_EQ(ObterCNPJCPFTag(f.Find(u"nada"_s)), QString());
    EXPECT_EQ(ObterConteudoAtributo(f.Find(u"x"_s)->Attributes().Items(u"a"_s)), u"v"_s);
    EXPECT_EQ(leitor.ObterConteudo(f.Find(u"dest"_s)->Childrens().Find(u"CPF"_s), tcInt), QVariant(1));
}

TEST(LerSignature, SemKeyInfo)
{
    TZORoXmlDocument doc;
    // The ds: prefix is there to show that elements are found without it in their name. The blanks
    // around the URI must be trimmed.
    doc.LoadFromXml(QByteArray(
        "<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"><ds:SignedInfo>"
        "<ds:Reference URI=\" #MDFe1 \"><ds:DigestValue>ZGln</ds:DigestValue></ds:Reference>"
        "</ds:SignedInfo><ds:SignatureValue>c2ln</ds:SignatureValue></ds:Signature>"));
    TSignature s;
    // Both fields are filled beforehand to tell an overwritten field from one left alone: without
    // KeyInfo the certificate is emptied, while IdSignature is kept.
    s.X509Certificate = u"velho"_s;
    s.IdSignature = u"mantido"_s;
    LerSignature(doc.Root(), s);
    EXPECT_EQ(s.URI, u"#MDFe1"_s);
    EXPECT_EQ(s.DigestValue, u"ZGln"_s);
    EXPECT_EQ(s.SignatureValue, u"c2ln"_s);
    EXPECT_EQ(s.X509Certificate, QString());
    EXPECT_EQ(s.IdSignature, u"mantido"_s);
    // A null node leaves the structure as the earlier call filled it.
    LerSignature(nullptr, s);
    EXPECT_EQ(s.URI, u"#MDFe1"_s);
}

TEST(TZORoXmlReader, CarregarArquivoEmUtf8OuWindows1252)
{
    const QString utf8 = QDir(PastaBaseTeste()).filePath(u"utf8.xml"_s);
    const QString ansi = QDir(PastaBaseTeste()).filePath(u"ansi.xml"_s);
    // The same text in two encodings: the first has a byte order mark and bare LF breaks, the
    // second has 0xE3 followed by "o", which is not valid UTF-8 and so must be read as
    // Windows-1252.
    for (const auto &[caminho, bytes] : {std::pair{utf8, QByteArray("\xEF\xBB\xBF<r>\nS\xC3\xA3o\n</r>")},
                                         std::pair{ansi, QByteArray("<r>\r\nS\xE3o\r\n</r>\n")}}) {
        // Declared inside the loop so that its destructor closes and flushes the file before the
        // reader opens it.
        QFile f(caminho);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    TReaderTeste leitor;
    for (const QString &caminho : {utf8, ansi}) {
        ASSERT_TRUE(leitor.CarregarArquivo(caminho));
        // Both files end up identical: the mark is gone, each break is CRLF and one closes the
        // text, even where the file had none.
        EXPECT_EQ(leitor.Arquivo(), u"<r>\r\nSão\r\n</r>\r\n"_s);
        leitor.LerXml();
        EXPECT_EQ(leitor.Document().Root()->Content().trimmed(), u"São"_s);
    }
    // Loading from a device detects the encoding as well, but adds no final line break.
    QBuffer buffer;
    buffer.setData("<r>S\xE3o</r>");
    buffer.open(QIODevice::ReadOnly);
    ASSERT_TRUE(leitor.CarregarArquivo(buffer));
    EXPECT_EQ(leitor.Arquivo(), u"<r>São</r>"_s);
    EXPECT_FALSE(mensagemDe([&] { leitor.CarregarArquivo(utf8 + u".nao"_s); }).isEmpty());
}
} // namespace
