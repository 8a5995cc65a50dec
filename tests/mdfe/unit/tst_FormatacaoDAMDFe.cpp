/*
 * Pins the text formats used on the printed manifest, and the defaults and limits of the report
 * settings. A table pairs a formatter with an input and the exact text expected, and one
 * parameterised test runs every row. The report tests call setters one after another on a single
 * object, so their later expectations depend on the earlier calls.
 */
#include "TestSupport.h"

#include "impressao/FormatacaoDAMDFe.h"
#include "impressao/REZaVOvReport.h"

using namespace Qt::Literals::StringLiterals;

namespace {

struct CasoFormatoDAMDFe
{
    const char *nome;
    // The formatters in the table share this signature, which lets one test body run them all. CEP
    // and Numero are given integers and so have a test of their own.
    QString (*formata)(const QString &);
    QString entrada;
    QString esperado;
};

class FormatacaoDAMDFeTeste : public ::testing::TestWithParam<CasoFormatoDAMDFe>
{ };

TEST_P(FormatacaoDAMDFeTeste, Formata)
{
    // Inputs arrive raw, since each formatter does its own clean-up: a plate is trimmed and put in
    // capitals, and a key loses its MDFe prefix before being cut into groups of four.
    EXPECT_EQ(GetParam().formata(GetParam().entrada), GetParam().esperado);
}

// Phones are reduced to digits first. Ten or eleven digits get the area code in brackets, and a
// single leading zero is dropped, so 011 3333 4444 gives (11)3333-4444. Numbers on 0800, 0300 and
// 0900 keep the zero when they have eleven digits; the other lengths shown come out as bare
// digits, and zeros alone give an empty text. A short CPF or CNPJ is padded on the left, 1444777
// becoming 000.014.447-77, while CNPJouCPF chooses by length and leaves seven digits as they are.
INSTANTIATE_TEST_SUITE_P(
    Casos, FormatacaoDAMDFeTeste,
    ::testing::Values(
        CasoFormatoDAMDFe{"fone_vazio", FormatacaoDAMDFe::Telefone, QString(), QString()},
        CasoFormatoDAMDFe{"fone_so_zeros", FormatacaoDAMDFe::Telefone, u"0000"_s, QString()},
        CasoFormatoDAMDFe{"fone_3", FormatacaoDAMDFe::Telefone, u"123"_s, u"123"_s},
        CasoFormatoDAMDFe{"fone_8", FormatacaoDAMDFe::Telefone, u"3333-4444"_s, u"33334444"_s},
        CasoFormatoDAMDFe{"fone_10", FormatacaoDAMDFe::Telefone, u"(11) 3333-4444"_s, u"(11)3333-4444"_s},
        CasoFormatoDAMDFe{"fone_10_zero_de_tronco", FormatacaoDAMDFe::Telefone, u"011 3333 4444"_s,
                          u"(11)3333-4444"_s},
        CasoFormatoDAMDFe{"fone_11", FormatacaoDAMDFe::Telefone, u"11987654321"_s, u"(11)98765-4321"_s},
        CasoFormatoDAMDFe{"fone_11_zero_de_tronco", FormatacaoDAMDFe::Telefone, u"(011) 98765-4321"_s,
                          u"(11)98765-4321"_s},
        CasoFormatoDAMDFe{"fone_0800", FormatacaoDAMDFe::Telefone, u"0800 123 4567"_s, u"0800 123 4567"_s},
        CasoFormatoDAMDFe{"fone_0300", FormatacaoDAMDFe::Telefone, u"03001234567"_s, u"0300 123 4567"_s},
        CasoFormatoDAMDFe{"fone_0900", FormatacaoDAMDFe::Telefone, u"0900-123-4567"_s, u"0900 123 4567"_s},
        CasoFormatoDAMDFe{"fone_0800_curto", FormatacaoDAMDFe::Telefone, u"0800 12 3456"_s, u"0800123456"_s},
        CasoFormatoDAMDFe{"fone_dois_zeros", FormatacaoDAMDFe::Telefone, u"00 11 3333 4444"_s, u"001133334444"_s},
        CasoFormatoDAMDFe{"fone_ddi", FormatacaoDAMDFe::Telefone, u"+55 11 98765-4321"_s, u"5511987654321"_s},
        CasoFormatoDAMDFe{"cpf", FormatacaoDAMDFe::CPF, u"111.444.777-35"_s, u"111.444.777-35"_s},
        CasoFormatoDAMDFe{"cpf_curto", FormatacaoDAMDFe::CPF, u"1444777"_s, u"000.014.447-77"_s},
        CasoFormatoDAMDFe{"cnpj", FormatacaoDAMDFe::CNPJ, u"11222333000181"_s, u"11.222.333/0001-81"_s},
        CasoFormatoDAMDFe{"cnpj_letras", FormatacaoDAMDFe::CNPJ, u"12.abc.345/01de-35"_s, u"12.ABC.345/01DE-35"_s},
        CasoFormatoDAMDFe{"cnpj_curto", FormatacaoDAMDFe::CNPJ, u"222333000181"_s, u"00.222.333/0001-81"_s},
        CasoFormatoDAMDFe{"cnpj_ou_cpf_11", FormatacaoDAMDFe::CNPJouCPF, u"11144477735"_s, u"111.444.777-35"_s},
        CasoFormatoDAMDFe{"cnpj_ou_cpf_14", FormatacaoDAMDFe::CNPJouCPF, u"12ABC34501DE35"_s, u"12.ABC.345/01DE-35"_s},
        CasoFormatoDAMDFe{"cnpj_ou_cpf_outro", FormatacaoDAMDFe::CNPJouCPF, u"1234567"_s, u"1234567"_s},
        CasoFormatoDAMDFe{"placa", FormatacaoDAMDFe::Placa, u" abc1d23 "_s, u"ABC-1D23"_s},
        CasoFormatoDAMDFe{"chave", FormatacaoDAMDFe::Chave, u"MDFe35250311222333000181580010000001231123456780"_s,
                          u"3525 0311 2223 3300 0181 5800 1000 0001 2311 2345 6780"_s}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(FormatacaoDAMDFe, Cep)
{
    EXPECT_EQ(FormatacaoDAMDFe::CEP(1001000), u"01001-000"_s);
    // Five digits are taken as the first part of the code and filled with zeros on the right. The
    // other lengths are filled on the left, so 1310 gives 00001-310.
    EXPECT_EQ(FormatacaoDAMDFe::CEP(13100), u"13100-000"_s);
    EXPECT_EQ(FormatacaoDAMDFe::CEP(1310), u"00001-310"_s);
    EXPECT_EQ(FormatacaoDAMDFe::CEP(0), u"00000-000"_s);
    EXPECT_EQ(FormatacaoDAMDFe::Numero(123), u"000.000.123"_s);
}

TEST(REZaVOvReport, LimitesEPadroes)
{
    TREZaVOvReport r;
    EXPECT_EQ(r.NumCopias(), 1);
    // A negative count leaves 1 copy, while 0 is accepted and kept.
    r.SetNumCopias(-2);
    EXPECT_EQ(r.NumCopias(), 1);
    r.SetNumCopias(0);
    EXPECT_EQ(r.NumCopias(), 0);
    EXPECT_DOUBLE_EQ(r.MargemDireita, 5.1);
    EXPECT_TRUE(r.MostraPreview);
    EXPECT_TRUE(r.Sistema.startsWith(u"Pandrivel MDF-e"_s));

    struct Caso
    {
        int valor;
        int qCom;
        int vUnCom;
    };
    // Decimal places start at 0 and stop at 4 for quantity and rate but at 10 for the unit value,
    // so 11 is cut to 4 and to 10, while 5 is cut only for the first two.
    for (const Caso &c : {Caso{-1, 0, 0}, Caso{3, 3, 3}, Caso{5, 4, 5}, Caso{11, 4, 10}}) {
        r.CasasDecimais.SetqCom(c.valor);
        r.CasasDecimais.SetAliquota(c.valor);
        r.CasasDecimais.SetvUnCom(c.valor);
        EXPECT_EQ(r.CasasDecimais.qCom(), c.qCom) << c.valor;
        EXPECT_EQ(r.CasasDecimais.Aliquota(), c.qCom) << c.valor;
        EXPECT_EQ(r.CasasDecimais.vUnCom(), c.vUnCom) << c.valor;
    }
    r.CasasDecimais.SetqCom(2);
    // A whole number shows neither decimals nor a thousands separator unless the second argument
    // asks for them.
    EXPECT_EQ(r.FormatarQuantidade(1234), u"1234"_s);
    EXPECT_EQ(r.FormatarQuantidade(1234, true), u"1.234,00"_s);
    EXPECT_EQ(r.FormatarQuantidade(1234.5), u"1.234,50"_s);
    // Only a positive fraction takes the places; a negative one keeps its own digits.
    EXPECT_EQ(r.FormatarQuantidade(-1.5), u"-1,5"_s);
    EXPECT_EQ(r.FormatarQuantidade(-3), u"-3"_s);
    r.CasasDecimais.Formato = TDetFormato::tdetMascara;
    // In mask mode the mask sets the format: its comma asks for thousands grouping and its three
    // zeros for three places. The output still uses the Brazilian separators, so 1234.5 gives
    // 1.234,500.
    r.CasasDecimais.MaskvUnCom = u",0.000"_s;
    EXPECT_EQ(r.FormatarValorUnitario(1234.5), u"1.234,500"_s);
}

TEST(REZaVOvReport, PastaENomeDoPdf)
{
    TREZaVOvReport r;
    EXPECT_EQ(r.PathPDF(), PastaBaseTeste() + u"/pdf/"_s);
    // A missing final slash is added, and an empty path is ignored, so the folder set here
    // survives the next call.
    r.SetPathPDF(u"/tmp/saida"_s);
    EXPECT_EQ(r.PathPDF(), u"/tmp/saida/"_s);
    r.SetPathPDF(QString());
    EXPECT_EQ(r.PathPDF(), u"/tmp/saida/"_s);
    // A name with a folder in it also moves the PDF folder. The extension is added only when there
    // is none, which is why relatorio.txt stays as it is.
    r.SetNomeDocumento(u"/tmp/outra/doc"_s);
    EXPECT_EQ(r.PathPDF(), u"/tmp/outra/"_s);
    EXPECT_EQ(r.NomeDocumento(), u"doc.pdf"_s);
    r.SetNomeDocumento(u"relatorio.txt"_s);
    EXPECT_EQ(r.NomeDocumento(), u"relatorio.txt"_s);
}

} // namespace
