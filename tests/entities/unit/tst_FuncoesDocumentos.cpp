/*
 * Tests the CPF and CNPJ functions on plain texts: cleaning, validation and masking. Validation
 * and masking both work on the cleaned text, whose length decides between CPF and CNPJ, so the
 * same input may be typed with or without punctuation. The tables share one case type, with an
 * input and the text expected for it; for validation an empty text means the document is valid.
 */
#include "uFuncoesDocumentos.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct CasoTexto
{
    const char *nome;
    QString entrada;
    QString esperado;
};

// Names each test after its case instead of its index, so a failure tells which input broke.
std::string NomeCaso(const ::testing::TestParamInfo<CasoTexto> &info)
{
    return info.param.nome;
}

class LimpaCnpjCpfTest : public ::testing::TestWithParam<CasoTexto> {};

TEST_P(LimpaCnpjCpfTest, GuardaSoLetrasEDigitosEmMaiusculas)
{
    EXPECT_EQ(LimpaCnpjCpf(GetParam().entrada), GetParam().esperado);
}

// Accented letters are dropped, not turned into their base letter: "ç" and "é" leave nothing
// behind.
INSTANTIATE_TEST_SUITE_P(Casos, LimpaCnpjCpfTest, ::testing::Values(
    CasoTexto{"cnpj_com_mascara", u"11.222.333/0001-81"_s, u"11222333000181"_s},
    CasoTexto{"minusculas_sobem", u"12.abc.345/01de-35"_s, u"12ABC34501DE35"_s},
    CasoTexto{"acentos_e_brancos_caem", u" ab-ç 1é\t"_s, u"AB1"_s},
    CasoTexto{"vazio", QString(), QString()}), NomeCaso);

// The message a user sees for what was typed: the length of the cleaned text picks the rules.
class ValidaCnpjCpfTest : public ::testing::TestWithParam<CasoTexto> {};

TEST_P(ValidaCnpjCpfTest, Mensagem)
{
    EXPECT_EQ(ValidaCnpjCpf(GetParam().entrada), GetParam().esperado);
}

// Up to 11 cleaned characters are judged as a CPF, more as a CNPJ. For 529.982.247 the weighted
// sums are 295 and 347, which leave 9 and 6 modulo 11, so the check digits are 11 - 9 = 2 and 11 -
// 6 = 5 and an ending of 24 is refused. In 111.111.111-11 the check digits do add up, so equal
// digits need a rule of their own, with its own message.
INSTANTIATE_TEST_SUITE_P(Casos, ValidaCnpjCpfTest, ::testing::Values(
    CasoTexto{"vazio_e_cpf", QString(), u"CPF não pode ser vazio."_s},
    CasoTexto{"so_pontuacao_e_cpf_vazio", u"..-/"_s, u"CPF não pode ser vazio."_s},
    CasoTexto{"cpf_valido_com_mascara", u"529.982.247-25"_s, QString()},
    CasoTexto{"cpf_digito_errado", u"529.982.247-24"_s, u"CPF inválido."_s},
    CasoTexto{"cpf_digitos_iguais", u"111.111.111-11"_s, u"CPF inválido !"_s},
    CasoTexto{"cpf_curto", u"123"_s, u"CPF deve ter 11 dígitos. (Apenas números)"_s},
    CasoTexto{"cpf_com_letra", u"1234567890A"_s, u"CPF deve ter 11 dígitos. (Apenas números)"_s},
    CasoTexto{"cnpj_valido_com_mascara", u"11.222.333/0001-81"_s, QString()},
    CasoTexto{"cnpj_alfanumerico_minusculo", u"12.abc.345/01de-35"_s, QString()},
    CasoTexto{"cnpj_digito_errado", u"11.222.333/0001-82"_s, u"CNPJ inválido."_s},
    CasoTexto{"cnpj_zeros", u"00.000.000/0000-00"_s, u"CNPJ inválido."_s},
    CasoTexto{"doze_caracteres_e_cnpj", u"123456789012"_s,
              u"CNPJ deve ter 14 dígitos. (Apenas letras e números)"_s}), NomeCaso);

TEST(ValidaCnpjCpf, CpfECnpjDiretosLimpamAntes)
{
    EXPECT_EQ(ValidaCpf(u" 529-982-247 25 "_s), QString());
    EXPECT_EQ(ValidaCnpj(u"11 222 333 0001 81"_s), QString());
    // Asked as a CNPJ, a valid CPF is still a wrong CNPJ.
    EXPECT_EQ(ValidaCnpj(u"52998224725"_s), u"CNPJ deve ter 14 dígitos. (Apenas letras e números)"_s);
}

class FormataCnpjCpfTest : public ::testing::TestWithParam<CasoTexto> {};

TEST_P(FormataCnpjCpfTest, Mascara)
{
    EXPECT_EQ(FormataCnpjCpf(GetParam().entrada), GetParam().esperado);
}

// Short texts are filled with zeros on the left up to 11 or 14 characters, long ones are cut on
// the right.
INSTANTIATE_TEST_SUITE_P(Casos, FormataCnpjCpfTest, ::testing::Values(
    CasoTexto{"curto_completa_com_zeros", u"123"_s, u"000.000.001-23"_s},
    CasoTexto{"cpf", u"52998224725"_s, u"529.982.247-25"_s},
    CasoTexto{"cpf_ja_formatado", u"529.982.247-25"_s, u"529.982.247-25"_s},
    CasoTexto{"cnpj", u"11222333000181"_s, u"11.222.333/0001-81"_s},
    CasoTexto{"cnpj_alfanumerico", u"12abc34501de35"_s, u"12.ABC.345/01DE-35"_s},
    CasoTexto{"quinze_caracteres_corta_em_14", u"112223330001819"_s, u"11.222.333/0001-81"_s},
    CasoTexto{"doze_caracteres_cnpj_com_zeros", u"123456789012"_s, u"00.123.456/7890-12"_s}), NomeCaso);

TEST(FormataCnpjCpf, TipoPeloComprimentoLimpo)
{
    EXPECT_EQ(TipoDocumentoCnpjCpf(QString()), docCPF);
    EXPECT_EQ(TipoDocumentoCnpjCpf(u"12345678901"_s), docCPF);
    EXPECT_EQ(TipoDocumentoCnpjCpf(u"123456789012"_s), docCNPJ);
    // Asked for a CPF, the 14 characters are cut to the first 11, 11222333000, and then masked.
    EXPECT_EQ(FormataCpf(u"11.222.333/0001-81"_s), u"112.223.330-00"_s);
}

} // namespace
