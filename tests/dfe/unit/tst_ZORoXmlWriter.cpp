/*
 * Checks the writer that builds XML elements from typed values and collects alerts about them.
 * Each parameterised case makes one element with a fresh writer, then compares its outer XML and
 * the complete alert list; a value with problems is still written in many cases, so both results
 * matter. The signature tests put the generated tree into the document and compare it with a
 * stored file, the XML schema and the text form that TSignature produces. Options and prefix are
 * read when a field is generated, so they have to be set before that call.
 */
#include "ZORoXmlWriter.h"
#include "util/Currency.h"

#include "AlertasDeCampo.h"
#include "TestSupport.h"
#include "ValidacaoXsd.h"

#include <QDir>

#include <optional>

using namespace Qt::StringLiterals;

namespace {
// GerarXml does nothing because the tests call the generating methods directly. The options carry
// an alert format with bars between its four parts, which lets an alert be compared piece by piece
// with the expected id, tag, description and message.
class TWriterTeste : public TZORoXmlWriter
{
public:
    bool GerarXml() override { return true; }

protected:
    std::unique_ptr<TZORoXmlWriterOptions> CreateOptions() const override
    {
        auto opcoes = std::make_unique<TZORoXmlWriterOptions>();
        opcoes->FormatoAlerta = u"%ID%|%TAG%|%DESCRICAO%|%MSG%"_s;
        return opcoes;
    }
};

// Rows are positional aggregates, so a row that sets suprimirDecimais must also spell out preparar
// and atributo, as the "suprimir" rows do with "true, {}, true". An xml without a value means a
// null result, which differs from the empty element "<tag/>".
struct CasoCampo
{
    const char *nome;
    TZORoTipoCampo tipo;
    int minimo, maximo, ocorrencia;
    QVariant valor;
    std::optional<QString> xml;     // OuterXml of the element, or no element
    QStringList alertas;            // messages only; id "#1", tag "tag", description "Desc"
    bool preparar = true;
    QString atributo = {};
    bool suprimirDecimais = false;
};

class GerarCampoTest : public ::testing::TestWithParam<CasoCampo> {};

TEST_P(GerarCampoTest, TextoOuAlertas)
{
    const auto &c = GetParam();
    // Alerts accumulate inside the writer, so every case needs its own.
    TWriterTeste writer;
    writer.Opcoes().SuprimirDecimais = c.suprimirDecimais;
    // The id is given with blanks around it and expected without them in the alerts.
    auto elemento = writer.GerarCampo(c.tipo, u" #1 "_s, u"tag"_s, c.minimo, c.maximo, c.ocorrencia,
                                      c.valor, u"Desc"_s, c.preparar, c.atributo);
    if (c.xml) {
        ASSERT_NE(elemento, nullptr);
        EXPECT_EQ(elemento->OuterXml(), *c.xml);
    } else {
        EXPECT_EQ(elemento, nullptr);
    }
    // The whole list is compared, so an extra, missing or reordered alert fails the case as well.
    QStringList esperados;
    for (const QString &alerta : c.alertas)
        esperados.append(u"#1|tag|Desc|"_s + alerta);
    EXPECT_EQ(writer.ListaDeAlertas(), esperados);
}


// An alert does not stop the output: 1234567890 exceeds nine digits and is still written. Values
// that cannot be converted become zero, such as 123456789012 in tcInt, which does not fit 32 bits
// but does in tcInt64. Minimum and maximum leave out the decimal separator: 1.5 with minimum 5
// becomes "01.500", five digits plus the point. Optional zeros and empty values give no element,
// required ones do. A single character is not reported as too short, though "AB" with minimum 3
// is. A negative occurrence gives neither element nor alert.
INSTANTIATE_TEST_SUITE_P(Casos, GerarCampoTest, ::testing::Values(
    CasoCampo{"int_preenchido",       tcInt, 8, 8, 1, 123, u"<tag>00000123</tag>"_s, {}},
    CasoCampo{"int_opcional_zero",    tcInt, 1, 9, 0, 0, std::nullopt, {}},
    CasoCampo{"int_obrigatorio_zero", tcInt, 3, 9, 1, 0, u"<tag>000</tag>"_s, {}},
    CasoCampo{"int_nao_numerico",     tcInt, 1, 9, 1, u"12a"_s, u"<tag>0</tag>"_s, {kInvalido + u" [12a]"_s}},
    CasoCampo{"int_estoura_32_bits",  tcInt, 1, 15, 1, qint64(123456789012), u"<tag>0</tag>"_s, {kInvalido + u" [123456789012]"_s}},
    CasoCampo{"int64",                tcInt64, 1, 15, 1, qint64(123456789012), u"<tag>123456789012</tag>"_s, {}},
    CasoCampo{"int_maior",            tcInt, 1, 9, 1, 1234567890, u"<tag>1234567890</tag>"_s, {kMaior + u" [1234567890]"_s}},
    CasoCampo{"de2",                  tcDe2, 1, 15, 1, 1234.5, u"<tag>1234.50</tag>"_s, {}},
    CasoCampo{"de2_suprimir_inteiro", tcDe2, 1, 15, 1, 1234.0, u"<tag>1234</tag>"_s, {}, true, {}, true},
    CasoCampo{"de2_suprimir_fracao",  tcDe2, 1, 15, 1, 1234.5, u"<tag>1234.50</tag>"_s, {}, true, {}, true},
    CasoCampo{"de2_nao_numerico",     tcDe2, 1, 15, 1, u"abc"_s, u"<tag>0.00</tag>"_s, {kInvalido + u" [abc]"_s}},
    CasoCampo{"de2_opcional_zero",    tcDe2, 1, 15, 0, 0.0, std::nullopt, {}},
    CasoCampo{"de2_arredonda",        tcDe2, 1, 15, 1, 2.499, u"<tag>2.50</tag>"_s, {}},
    CasoCampo{"de3_minimo_com_virgula", tcDe3, 5, 15, 1, 1.5, u"<tag>01.500</tag>"_s, {}},
    CasoCampo{"de4_moeda",            tcDe4, 1, 15, 1, QVariant::fromValue(Currency::FromInt(2) + Currency::FromRaw(5000)), u"<tag>2.5000</tag>"_s, {}},
    CasoCampo{"de2_maior",            tcDe2, 1, 3, 1, 12.5, u"<tag>12.50</tag>"_s, {kMaior + u" [12.5]"_s}},
    CasoCampo{"str_opcional_vazio",   tcStr, 1, 60, 0, u""_s, std::nullopt, {}},
    CasoCampo{"str_obrigatorio_vazio", tcStr, 1, 60, 1, u"  "_s, u"<tag/>"_s, {u"Nenhum valor informado"_s}},
    CasoCampo{"str_maior",            tcStr, 1, 5, 1, u"ABCDEFGHIJ"_s, u"<tag>ABCDEFGHIJ</tag>"_s, {kMaior + u" [ABCDEFGHIJ]"_s}},
    CasoCampo{"str_um_caractere",     tcStr, 2, 10, 1, u"A"_s, u"<tag>A</tag>"_s, {}},
    CasoCampo{"str_menor",            tcStr, 3, 10, 1, u"AB"_s, u"<tag>AB</tag>"_s, {u"Tamanho menor que o mínimo permitido [AB]"_s}},
    CasoCampo{"str_preparado",        tcStr, 1, 60, 1, u"  São  João\r\nda   Barra\nSul "_s, u"<tag>Sao Joao;da Barra;Sul</tag>"_s, {}},
    CasoCampo{"str_sem_preparo",      tcStr, 1, 60, 1, u"Ação\nx"_s, u"<tag>Ação\nx</tag>"_s, {}, false},
    CasoCampo{"str_acima_de_ff",      tcStr, 1, 60, 1, u"Caixa “A” – 5€"_s, u"<tag>Caixa \"A\" - 5EUR</tag>"_s, {}},
    CasoCampo{"str_orig_mantem_brancos", tcStrOrig, 1, 60, 1, u" x "_s, u"<tag> x </tag>"_s, {}, false},
    CasoCampo{"numstr",               tcNumStr, 4, 4, 1, u" 12"_s, u"<tag>0012</tag>"_s, {}},
    CasoCampo{"esp_invalido",         tcEsp, 1, 10, 1, u"12a"_s, u"<tag>12a</tag>"_s, {kInvalido}},
    CasoCampo{"esp_vazio",            tcEsp, 1, 10, 1, QVariant(), u"<tag/>"_s, {kInvalido, u"Nenhum valor informado"_s}},
    CasoCampo{"dat",                  tcDat, 10, 10, 1, QDate(2024, 3, 5), u"<tag>2024-03-05</tag>"_s, {}},
    CasoCampo{"dathor",               tcDatHor, 19, 19, 1, kMomento, u"<tag>2024-03-05T14:07:09</tag>"_s, {}},
    CasoCampo{"dathor_tdatetime",     tcDatHor, 19, 19, 1, QVariant::fromValue(TDateTime::FromDateTime(kMomento)), u"<tag>2024-03-05T14:07:09</tag>"_s, {}},
    CasoCampo{"datcfe",               tcDatCFe, 8, 8, 1, kMomento, u"<tag>20240305</tag>"_s, {}},
    CasoCampo{"datvcto",              tcDatVcto, 10, 10, 1, kMomento, u"<tag>05/03/2024</tag>"_s, {}},
    CasoCampo{"hor",                  tcHor, 8, 8, 1, QTime(14, 7, 9), u"<tag>14:07:09</tag>"_s, {}},
    CasoCampo{"horcfe",               tcHorCFe, 6, 6, 1, kMomento, u"<tag>140709</tag>"_s, {}},
    CasoCampo{"dat_zero_opcional",    tcDat, 10, 10, 0, QVariant::fromValue(TDateTime()), std::nullopt, {}},
    CasoCampo{"dat_zero_obrigatoria", tcDat, 10, 10, 1, QVariant::fromValue(TDateTime()), u"<tag/>"_s, {u"Nenhum valor informado"_s}},
    CasoCampo{"bool",                 tcBool, 4, 5, 1, true, u"<tag>true</tag>"_s, {}},
    CasoCampo{"atributo",             tcStr, 1, 10, 1, u"x"_s, u"<tag versao=\"3.00\">x</tag>"_s, {}, true, u" versao = 3.00 "_s},
    CasoCampo{"cdata",                tcStr, 1, 100, 1, u"<![CDATA[http://a?b=1&c=2]]>"_s, u"<tag><![CDATA[http://a?b=1&c=2]]></tag>"_s, {}},
    CasoCampo{"ocorrencia_negativa",  tcStr, 1, 5, -1, u"ABCDEFGHIJ"_s, std::nullopt, {}}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(TZORoXmlWriter, SomenteValidarNaoCriaElementos)
{
    TWriterTeste writer;
    // Validation alone must return null from the generating calls and still record what is wrong:
    // ten characters against a maximum of five, then three digits taken as a CPF.
    writer.Opcoes().SomenteValidar = true;
    EXPECT_EQ(writer.GerarCampo(tcStr, u"#1"_s, u"tag"_s, 1, 5, 1, u"ABCDEFGHIJ"_s, u"Desc"_s), nullptr);
    EXPECT_EQ(writer.GerarCNPJCPF(u"#2"_s, u"#3"_s, u"123"_s), nullptr);
    EXPECT_EQ(writer.ListaDeAlertas(), QStringList({u"#1|tag|Desc|Tamanho maior que o máximo permitido [ABCDEFGHIJ]"_s,
                                                    u"#3|CPF|CPF|Conteúdo inválido"_s}));
}

TEST(TZORoXmlWriter, FormatosDeAlerta)
{
    TWriterTeste writer;
    // Puts back the library's default format in place of the one set by TWriterTeste. The writer
    // does not fill %TAGNIVEL%, so that placeholder stands literally in the expected text.
    writer.Opcoes().FormatoAlerta = TZORoXmlWriterOptions().FormatoAlerta;
    writer.GerarCampo(tcInt, u"#8"_s, u"nMDF"_s, 1, 9, 1, 1234567890, u" Numero do Documento Fiscal "_s);
    // The format is applied when an alert is added, so this change affects the next alert and
    // leaves the first as it was.
    writer.Opcoes().FormatoAlerta = u"%DESCRICAO%: %MSG%"_s;
    writer.GerarCampo(tcInt, u"#8"_s, u"nMDF"_s, 1, 9, 1, 1234567890, u"Numero do Documento Fiscal"_s);
    // A message made of blanks adds nothing, which is why three calls leave two alerts.
    writer.wAlerta(u"#9"_s, u"x"_s, u"y"_s, u"  "_s);
    EXPECT_EQ(writer.ListaDeAlertas(),
              QStringList({u"TAG:%TAGNIVEL% ID:#8/nMDF(Numero do Documento Fiscal) - Tamanho maior que o máximo permitido [1234567890]."_s,
                           u"Numero do Documento Fiscal: Tamanho maior que o máximo permitido [1234567890]"_s}));
}

// zeros asks for the number to be filled with leading zeros up to the full length of the chosen
// document; obrigatorio decides whether an empty one is still written.
struct CasoCNPJCPF { const char *nome; QString documento; bool obrigatorio; bool zeros; std::optional<QString> xml; QStringList alertas; };
class GerarCNPJCPFTest : public ::testing::TestWithParam<CasoCNPJCPF> {};

TEST_P(GerarCNPJCPFTest, ElementoEAlertas)
{
    const auto &c = GetParam();
    TWriterTeste writer;
    // Two ids are passed because the document type is known only from the number: alerts for a
    // CNPJ carry the first, those for a CPF the second.
    auto elemento = writer.GerarCNPJCPF(u"#A"_s, u"#B"_s, c.documento, c.obrigatorio, c.zeros);
    if (c.xml) {
        ASSERT_NE(elemento, nullptr);
        EXPECT_EQ(elemento->OuterXml(), *c.xml);
    } else {
        EXPECT_EQ(elemento, nullptr);
    }
    EXPECT_EQ(writer.ListaDeAlertas(), c.alertas);
}

// The mask is removed before the length decides: 11 characters make a CPF, 12 a CNPJ. "123" is
// padded to 00000000123 and then fails the check digits. Without padding, 12 digits fit neither
// length, so a second alert with both ids joins the first. An empty required number becomes a CNPJ
// of 14 zeros and is reported.
INSTANTIATE_TEST_SUITE_P(Casos, GerarCNPJCPFTest, ::testing::Values(
    CasoCNPJCPF{"cpf_com_mascara", u"123.456.789-09"_s, true, true, u"<CPF>12345678909</CPF>"_s, {}},
    CasoCNPJCPF{"cpf_curto_com_zeros", u"123"_s, true, true, u"<CPF>00000000123</CPF>"_s, {u"#B|CPF|CPF|Conteúdo inválido"_s}},
    CasoCNPJCPF{"doze_digitos_sem_zeros", u"123456789012"_s, true, false, u"<CNPJ>123456789012</CNPJ>"_s,
                {u"#A|CNPJ|CNPJ|Conteúdo inválido"_s, u"#A-#B|CNPJ-CPF|CNPJ/CPF|Conteúdo inválido"_s}},
    CasoCNPJCPF{"cnpj_alfanumerico", u"12.ABC.345/01DE-35"_s, true, true, u"<CNPJ>12ABC34501DE35</CNPJ>"_s, {}},
    CasoCNPJCPF{"vazio_opcional", u""_s, false, true, std::nullopt, {}},
    CasoCNPJCPF{"vazio_obrigatorio", u""_s, true, true, u"<CNPJ>00000000000000</CNPJ>"_s, {u"#A|CNPJ|CNPJ|Conteúdo inválido"_s}}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(TZORoXmlWriter, GerarCNPJ)
{
    TWriterTeste writer;
    // The last argument decides whether the number is used at all: with 1600 it is dropped,
    // leaving an empty element without alerts, whereas with 1058 it is written and checked.
    EXPECT_EQ(writer.GerarCNPJ(u"#5"_s, u"123"_s, 1600)->OuterXml(), u"<CNPJ/>"_s);
    EXPECT_TRUE(writer.ListaDeAlertas().isEmpty());
    // Lower case letters are raised and the mask removed, so the alphanumeric number passes its
    // check digits.
    EXPECT_EQ(writer.GerarCNPJ(u"#5"_s, u"12.abc.345/01de-35"_s, 1058)->OuterXml(), u"<CNPJ>12ABC34501DE35</CNPJ>"_s);
    EXPECT_TRUE(writer.ListaDeAlertas().isEmpty());
    // The list was empty until here, so both alerts come from this one call, the missing value
    // before the invalid content.
    EXPECT_EQ(writer.GerarCNPJ(u"#5"_s, u""_s, 1058)->OuterXml(), u"<CNPJ/>"_s);
    EXPECT_EQ(writer.ListaDeAlertas(), QStringList({u"#5|CNPJ|CNPJ(MF)|Nenhum valor informado"_s,
                                                    u"#5|CNPJ|CNPJ(MF)|Conteúdo inválido"_s}));
}

TEST(TZORoXmlWriter, PrefixoPadraoNoNome)
{
    TWriterTeste writer;
    // The prefix is given without its colon; the writer joins "p" and "tag" into "p:tag".
    writer.SetPrefixoPadrao(u"p"_s);
    EXPECT_EQ(writer.GerarCampo(tcStr, u"#1"_s, u"tag"_s, 1, 5, 1, u"x"_s)->Name(), u"p:tag"_s);
    // The skeleton is made by the document itself, without the prefix.
    EXPECT_EQ(writer.GerarSignature(TSignature())->Name(), u"Signature"_s);
}

// The digest, signature and certificate are valid base64 because the schema types them as such.
// IdSignature stays empty, so a test that needs it sets it.
TSignature AssinaturaDeTeste()
{
    TSignature s;
    s.URI = u"#MDFe35240312345678000195580010000001231000456781"_s;
    s.DigestValue = u"aWv6LeEM4X6u4+qBI2OYZ8grigw="_s;
    s.SignatureValue = u"c2lnbmF0dXJl"_s;
    s.X509Certificate = u"Y2VydA=="_s;
    return s;
}

TEST(TZORoXmlWriter, EsqueletoDaAssinatura)
{
    TWriterTeste writer;
    // The tree has to become the document's root first, since Xml() and Handle() below read from
    // the document.
    writer.Document().SetRoot(writer.GerarSignature(AssinaturaDeTeste()));
    const QByteArray esperado = LeArquivo(PastaTestes() + u"/dfe/unit/data/assinatura/esperado.xml"_s);
    // Without this guard, an expected file that could not be read or parsed might compare equal to
    // an equally empty result.
    ASSERT_FALSE(CanonicoXml(esperado).isEmpty());
    // Canonical form evens out details such as attribute order and short or paired empty tags, so
    // only real differences count.
    EXPECT_EQ(CanonicoXml(writer.Document().Xml()), CanonicoXml(esperado));
    // The tree itself, not only its text, is in the signature namespace.
    EXPECT_EQ(ErrosXsdDoDocumento(writer.Document().Handle(),
                                  QDir(PastaSchemasMDFe()).filePath(u"xmldsig-core-schema_v1.01.xsd"_s)),
              QString());
}

TEST(TSignature, TextoDoEsqueleto)
{
    TSignature s = AssinaturaDeTeste();
    // The leading blank is part of the value: the text is inserted as it stands right after the
    // namespace attribute and would run into it otherwise.
    s.IdSignature = u" Id=\"A1\""_s;
    // Compared character by character, so even the blank before "/>" counts; DigestMethod is the
    // one empty tag here written without it.
    EXPECT_EQ(s.GerarXML(),
              u"<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"A1\"><SignedInfo>"
              "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\" />"
              "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\" />"
              "<Reference URI=\"#MDFe35240312345678000195580010000001231000456781\"><Transforms>"
              "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\" />"
              "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\" /></Transforms>"
              "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>"
              "<DigestValue>aWv6LeEM4X6u4+qBI2OYZ8grigw=</DigestValue></Reference></SignedInfo>"
              "<SignatureValue>c2lnbmF0dXJl</SignatureValue>"
              "<KeyInfo><X509Data><X509Certificate>Y2VydA==</X509Certificate></X509Data></KeyInfo>"
              "</Signature>"_s);
    // Without the extra attribute the text and the tree agree.
    s.IdSignature.clear();
    TWriterTeste writer;
    writer.Document().SetRoot(writer.GerarSignature(s));
    // The two forms space their empty tags differently, so they are compared in canonical form
    // rather than as raw text.
    EXPECT_EQ(CanonicoXml(s.GerarXML().toUtf8()), CanonicoXml(writer.Document().Xml()));

    // Assign must give an equal copy, and Clear must bring that copy back to the state of a newly
    // built signature.
    TSignature copia;
    copia.Assign(s);
    EXPECT_EQ(copia, s);
    copia.Clear();
    EXPECT_EQ(copia, TSignature());
}
} // namespace
