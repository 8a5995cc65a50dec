/*
 * Checks TVariant: the difference between Empty and Null, the conversions between kinds, the text
 * of each kind and the rules of equality. Conversions run from a table in which a case either
 * names the expected value or leaves it out to demand EVariantConversao. Results are compared as
 * variants, so a result of the wrong kind can fail as well as a wrong value.
 */
#include "TestSupport.h"
#include "qxVariant.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(Variant, EmptyDiferenteDeNull)
{
    const TVariant vazio;
    const TVariant nulo = TVariant::Null();
    EXPECT_TRUE(vazio.IsEmpty());
    EXPECT_FALSE(vazio.IsNull());
    EXPECT_TRUE(nulo.IsNull());
    EXPECT_FALSE(vazio == nulo);
    EXPECT_EQ(vazio.Codigo(), 0);
    EXPECT_EQ(nulo.Codigo(), 1);
    // Empty reads as zero; Null only as text.
    EXPECT_EQ(vazio.ToInt32(), 0);
    EXPECT_EQ(vazio.ToString(), QString());
    EXPECT_EQ(nulo.ToString(), QString());
    // Null must raise here instead of turning into 0 or false, or a missing value would pass for a
    // real one.
    EXPECT_FALSE(mensagemDe<EVariantConversao>([&] { nulo.ToInt32(); }).isEmpty());
    EXPECT_FALSE(mensagemDe<EVariantConversao>([&] { nulo.ToBool(); }).isEmpty());
}

struct CasoConversao
{
    const char *nome;
    TVariant valor;
    // Wraps the converted value in a TVariant again, so conversions with different result types
    // fit in one table.
    std::function<TVariant(const TVariant &)> converte;
    std::optional<TVariant> esperado;   // nullopt: must raise
};

class ConversaoTest : public ::testing::TestWithParam<CasoConversao> {};

TEST_P(ConversaoTest, Converte)
{
    const CasoConversao &c = GetParam();
    if (c.esperado) {
        EXPECT_EQ(c.converte(c.valor), *c.esperado);
    } else {
        // The converted value is dropped; only the raised message counts.
        const QString msg = mensagemDe<EVariantConversao>([&] { c.converte(c.valor); });
        EXPECT_FALSE(msg.isEmpty());
    }
}

namespace {
TVariant Int32(const TVariant &v) { return v.ToInt32(); }
TVariant Int64(const TVariant &v) { return v.ToInt64(); }
TVariant Dbl(const TVariant &v) { return v.ToDouble(); }
TVariant Moeda(const TVariant &v) { return v.ToCurrency(); }
TVariant Logico(const TVariant &v) { return v.ToBool(); }
TVariant Data(const TVariant &v) { return TVariant(v.ToDateTime()); }
TVariant Bytes(const TVariant &v) { return v.ToBytes(); }
} // namespace

// Text is trimmed before it is read as an integer, and 2.5 rounds to the even neighbour 2. 2^40
// raises instead of being cut to 32 bits. A point or a comma may mark the decimals, but "1.234,5"
// has both and is refused. Currency counts ten-thousandths, so 0.1 is raw 1000.
INSTANTIATE_TEST_SUITE_P(Casos, ConversaoTest, ::testing::Values(
    CasoConversao{"texto_inteiro", u" 42 "_s, Int32, TVariant(42)},
    CasoConversao{"texto_nao_inteiro", u"4x"_s, Int32, std::nullopt},
    CasoConversao{"texto_decimal_para_inteiro", u"1.5"_s, Int32, std::nullopt},
    CasoConversao{"texto_vazio_para_inteiro", QString(), Int32, std::nullopt},
    CasoConversao{"double_arredonda_par", 2.5, Int32, TVariant(2)},
    CasoConversao{"int64_fora_de_32", TVariant(qint64(1) << 40), Int32, std::nullopt},
    CasoConversao{"int64_de_texto", u"-9000000000"_s, Int64, TVariant(qint64(-9000000000))},
    CasoConversao{"logico_para_inteiro", true, Int32, TVariant(1)},
    CasoConversao{"texto_ponto", u"12.5"_s, Dbl, TVariant(12.5)},
    CasoConversao{"texto_virgula", u"12,5"_s, Dbl, TVariant(12.5)},
    CasoConversao{"texto_grupos", u"1.234,5"_s, Dbl, std::nullopt},
    CasoConversao{"data_para_double", TVariant(TDateTime(45000.5)), Dbl, TVariant(45000.5)},
    CasoConversao{"moeda_de_texto", u"12.3456"_s, Moeda, TVariant(Currency::FromRaw(123456))},
    CasoConversao{"moeda_de_double", 0.1, Moeda, TVariant(Currency::FromRaw(1000))},
    CasoConversao{"logico_texto", u"TRUE"_s, Logico, TVariant(true)},
    CasoConversao{"logico_numero", u"0"_s, Logico, TVariant(false)},
    CasoConversao{"logico_invalido", u"talvez"_s, Logico, std::nullopt},
    CasoConversao{"data_de_texto", u"15/01/2024"_s, Data, TVariant(TDateTime::Encode(2024, 1, 15))},
    CasoConversao{"data_texto_invalido", u"ontem"_s, Data, std::nullopt},
    CasoConversao{"bytes_de_texto", u"abc"_s, Bytes, std::nullopt}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(Variant, TextoDeCadaTipo)
{
    EXPECT_EQ(TVariant(true).ToString(), u"True"_s);
    EXPECT_EQ(TVariant(0.1).ToString(), u"0.1"_s);
    // Raw -5 is -5 / 10000, so both the sign and the leading zeros must survive.
    EXPECT_EQ(TVariant(Currency::FromRaw(-5)).ToString(), u"-0.0005"_s);
    const TDateTime quando = TDateTime::Encode(2024, 1, 15, 10, 20, 30);
    EXPECT_EQ(TVariant(quando).ToString(), u"15/01/2024 10:20:30"_s);
    // The kind passed with the value selects the part that is shown; the variant is built from the
    // same moment each time.
    EXPECT_EQ(TVariant(quando, TTipoData::Data).ToString(), u"15/01/2024"_s);
    EXPECT_EQ(TVariant(quando, TTipoData::Hora).ToString(), u"10:20:30"_s);
    // Without a kind, a time of exactly midnight is left out of the text.
    EXPECT_EQ(TVariant(quando.DateOnly()).ToString(), u"15/01/2024"_s);
}

TEST(Variant, DataNaoEDouble)
{
    const TVariant data(TDateTime(45000.0));
    EXPECT_EQ(data.Tipo(), TVarTipo::Date);
    EXPECT_FALSE(data == TVariant(45000.0));
    // The kind takes part in equality: the same moment held as a date-time and as a plain date is
    // not equal.
    EXPECT_FALSE(data == TVariant(TDateTime(45000.0), TTipoData::Data));
}
