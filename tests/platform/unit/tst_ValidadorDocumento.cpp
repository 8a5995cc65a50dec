/*
 * Checks the validation and formatting of Brazilian document numbers: CPF, CNPJ and the state
 * registration (Inscrição Estadual). The validators return the message for the user, with an empty
 * text meaning valid, and have boolean counterparts that must agree with them. Two tables drive
 * the parameterised tests: one pairs a document with its exact message, the other pairs a valid
 * registration with a slightly altered one for the same state. Plain tests cover the masks and the
 * messages of the state registration.
 */
#include "util/ValidadorDocumento.h"

#include "TestSupport.h"

using namespace Qt::StringLiterals;

namespace {
// An empty erro marks a document that must be accepted.
struct CasoDocumento { const char *nome; TTipoDocto tipo; QString texto; QString erro; };
class ValidarDocumentoTest : public ::testing::TestWithParam<CasoDocumento> {};

TEST_P(ValidarDocumentoTest, DaAMensagemDoCaso)
{
    const auto &c = GetParam();
    EXPECT_EQ(ValidarDocumento(c.tipo, c.texto), c.erro);
    // The boolean function must say yes exactly when there is no message, so that callers may use
    // either one.
    EXPECT_EQ(c.tipo == docCPF ? ValidarCPF(c.texto) : ValidarCNPJ(c.texto), c.erro.isEmpty());
}

// For 123456789 the weights 10 to 2 sum to 210, remainder 1 by 11, so the first digit is 0;
// weights 11 to 2 then give 255, remainder 2, so the second is 11 - 2 = 9. Equal digits such as
// 111.111.111-11 pass this arithmetic and need a rule and message of their own. In a CNPJ a letter
// weighs its ASCII code minus 48, "A" being 17, but the two check digits must be numeric. A lone
// space counts as empty.
INSTANTIATE_TEST_SUITE_P(Casos, ValidarDocumentoTest, ::testing::Values(
    CasoDocumento{"cpf_valido_com_mascara",  docCPF, u"123.456.789-09"_s, {}},
    CasoDocumento{"cpf_vazio",               docCPF, u""_s, u"CPF não pode ser vazio."_s},
    CasoDocumento{"cpf_curto",               docCPF, u"1234567890"_s, u"CPF deve ter 11 dígitos. (Apenas números)"_s},
    CasoDocumento{"cpf_com_letra",           docCPF, u"1234567890A"_s, u"CPF deve ter 11 dígitos. (Apenas números)"_s},
    CasoDocumento{"cpf_digitos_iguais",      docCPF, u"111.111.111-11"_s, u"CPF inválido !"_s},
    CasoDocumento{"cpf_digito_errado",       docCPF, u"12345678900"_s, u"CPF inválido."_s},
    CasoDocumento{"cnpj_valido",             docCNPJ, u"11.222.333/0001-81"_s, {}},
    CasoDocumento{"cnpj_alfanumerico",       docCNPJ, u"12.ABC.345/01DE-35"_s, {}},
    CasoDocumento{"cnpj_alfanumerico_minusc",docCNPJ, u"12.abc.345/01de-35"_s, {}},
    CasoDocumento{"cnpj_alfanumerico_errado",docCNPJ, u"12ABC34501DF35"_s, u"CNPJ inválido."_s},
    CasoDocumento{"cnpj_letra_no_digito",    docCNPJ, u"12ABC34501DE3A"_s, u"CNPJ inválido."_s},
    CasoDocumento{"cnpj_zeros",              docCNPJ, u"00000000000000"_s, u"CNPJ inválido."_s},
    CasoDocumento{"cnpj_digito_errado",      docCNPJ, u"11222333000182"_s, u"CNPJ inválido."_s},
    CasoDocumento{"cnpj_curto",              docCNPJ, u"1122233300018"_s, u"CNPJ deve ter 14 dígitos. (Apenas letras e números)"_s},
    CasoDocumento{"cnpj_vazio",              docCNPJ, u" "_s, u"CNPJ não pode ser vazio."_s}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(FormatarDocumento, MascarasDeCpfECnpj)
{
    // Short input is filled with zeros on the left: "123" becomes 00000000123 before the mask goes
    // on.
    EXPECT_EQ(FormatarDocumento(docCPF, u"123"_s), u"000.000.001-23"_s);
    // Letters come out in upper case, whatever the input has.
    EXPECT_EQ(FormatarDocumento(docCNPJ, u"12abc34501de35"_s), u"12.ABC.345/01DE-35"_s);
    // The fifteenth character is dropped, leaving 11222333000181.
    EXPECT_EQ(FormatarDocumento(docCNPJ, u"112223330001819"_s), u"11.222.333/0001-81"_s);
}

// Both numbers belong to the state in uf. A state has more than one row when it takes several
// lengths, or when a prefix or the first check digit is tested on its own.
struct CasoIE { const char *nome; QString uf; QString valida; QString invalida; };
class InscricaoEstadualTest : public ::testing::TestWithParam<CasoIE> {};

TEST_P(InscricaoEstadualTest, AceitaAValidaERecusaAAlterada)
{
    // Masks are accepted, and so is a state in lower case, as the "sp" row shows. For SP
    // 110042490114 the first eight digits, weighted 1, 3, 4, 5, 6, 7, 8 and 10, sum to 164; the
    // remainder by 11 is 10, whose last digit gives the 0 in ninth place. The SP_d1 row changes
    // just that digit. In TO_11, 01 becomes 04 in places three and four while the check digit
    // stays, so the refusal comes from the rule on those two digits.
    const auto &c = GetParam();
    EXPECT_EQ(ValidarDocumentoIE(c.valida, c.uf), QString());
    EXPECT_TRUE(ValidarInscricaoEstadual(c.valida, c.uf));
    EXPECT_FALSE(ValidarInscricaoEstadual(c.invalida, c.uf)) << c.invalida.toStdString();
}

// One sample of every state; the invalid one differs in a check digit or in a rule of the
// state (prefix, length).
INSTANTIATE_TEST_SUITE_P(Estados, InscricaoEstadualTest, ::testing::Values(
    CasoIE{"AC",          u"AC"_s, u"01.004.823/001-12"_s, u"0100482300113"_s},
    CasoIE{"AC_prefixo",  u"AC"_s, u"0100482300112"_s,     u"0200482300112"_s},
    CasoIE{"AL",          u"AL"_s, u"240000048"_s,         u"240000049"_s},
    CasoIE{"AL_tipo",     u"AL"_s, u"240000048"_s,         u"241000048"_s},
    CasoIE{"AP",          u"AP"_s, u"03.012.345-9"_s,      u"030123458"_s},
    CasoIE{"AM",          u"AM"_s, u"04.145.871-0"_s,      u"041458711"_s},
    CasoIE{"BA_8",        u"BA"_s, u"123456-63"_s,         u"12345664"_s},
    CasoIE{"BA_9",        u"BA"_s, u"1000003-06"_s,        u"100000307"_s},
    CasoIE{"CE",          u"CE"_s, u"06000001-5"_s,        u"060000016"_s},
    CasoIE{"DF",          u"DF"_s, u"07300001001-09"_s,    u"0730000100108"_s},
    CasoIE{"ES",          u"ES"_s, u"082560218"_s,         u"082560217"_s},
    CasoIE{"GO",          u"GO"_s, u"10.987.654-7"_s,      u"109876548"_s},
    CasoIE{"GO_prefixo",  u"GO"_s, u"109876547"_s,         u"129876547"_s},
    CasoIE{"MA",          u"MA"_s, u"12000038-5"_s,        u"120000386"_s},
    CasoIE{"MT",          u"MT"_s, u"0013000001-9"_s,      u"00130000018"_s},
    CasoIE{"MT_curta",    u"MT"_s, u"130000019"_s,         u"130000018"_s},
    CasoIE{"MS",          u"MS"_s, u"283123451"_s,         u"283123452"_s},
    CasoIE{"MG",          u"MG"_s, u"062.307.904/0081"_s,  u"0623079040082"_s},
    CasoIE{"MG_d1",       u"MG"_s, u"0623079040081"_s,     u"0623079040071"_s},
    CasoIE{"PA",          u"PA"_s, u"15-999999-5"_s,       u"159999996"_s},
    CasoIE{"PB",          u"PB"_s, u"06000001-5"_s,        u"060000016"_s},
    CasoIE{"PR",          u"PR"_s, u"123.45678-50"_s,      u"1234567851"_s},
    CasoIE{"PE_9",        u"PE"_s, u"0321418-40"_s,        u"032141841"_s},
    CasoIE{"PE_14",       u"PE"_s, u"18.1.001.0000004-9"_s, u"18100100000048"_s},
    CasoIE{"PI",          u"PI"_s, u"012345679"_s,         u"012345670"_s},
    CasoIE{"RJ",          u"RJ"_s, u"99.999.99-3"_s,       u"99999994"_s},
    CasoIE{"RN_9",        u"RN"_s, u"20.040.040-1"_s,      u"200400402"_s},
    CasoIE{"RN_10",       u"RN"_s, u"20.0.040.040-0"_s,    u"2000400401"_s},
    CasoIE{"RS",          u"RS"_s, u"224/3658792"_s,       u"2243658793"_s},
    CasoIE{"RO_14",       u"RO"_s, u"0000000062521-3"_s,   u"00000000625214"_s},
    CasoIE{"RO_9",        u"RO"_s, u"101.62521-3"_s,       u"101625214"_s},
    CasoIE{"RR",          u"RR"_s, u"24006628-1"_s,        u"240066282"_s},
    CasoIE{"SC",          u"SC"_s, u"251.040.852"_s,       u"251040853"_s},
    CasoIE{"SP",          u"SP"_s, u"110.042.490.114"_s,   u"110042490115"_s},
    CasoIE{"SP_d1",       u"SP"_s, u"110042490114"_s,      u"110042491114"_s},
    CasoIE{"SP_rural",    u"sp"_s, u"P-01100424.3/002"_s,  u"P011004244002"_s},
    CasoIE{"SE",          u"SE"_s, u"27123456-3"_s,        u"271234564"_s},
    CasoIE{"TO_11",       u"TO"_s, u"29010227836"_s,       u"29040227836"_s},
    CasoIE{"TO_9",        u"TO"_s, u"290227836"_s,         u"290227837"_s}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(InscricaoEstadual, MensagensEIsento)
{
    // The word for an exempt company stands in for a number, in lower case too.
    EXPECT_EQ(ValidarDocumentoIE(u"isento"_s, u"SP"_s), QString());
    EXPECT_EQ(ValidarDocumentoIE(u""_s, u"SP"_s), u"Inscrição Estadual não pode ser vazia."_s);
    // The number is valid for SP, so the message can come only from the unknown state, which it
    // repeats.
    EXPECT_EQ(ValidarDocumentoIE(u"110042490114"_s, u"XX"_s), u"UF inválida para a Inscrição Estadual: XX"_s);
    // A letter gets its own message, different from the one for a wrong check digit on the next
    // line.
    EXPECT_EQ(ValidarDocumentoIE(u"11004249011A"_s, u"SP"_s), u"Inscrição Estadual deve ter apenas números."_s);
    EXPECT_EQ(ValidarDocumentoIE(u"110042490115"_s, u"SP"_s), u"Inscrição Estadual inválida para SP."_s);
    // A registration valid in one state is not taken for another.
    EXPECT_FALSE(ValidarInscricaoEstadual(u"110042490114"_s, u"RJ"_s));
}
} // namespace
