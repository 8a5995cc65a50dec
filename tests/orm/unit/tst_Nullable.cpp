/*
 * Checks that the Nullable types keep "no value" apart from zero, false or empty text, through
 * comparison, text, variants and pointers. Each test builds its own values.
 */
#include "TestSupport.h"
#include "qxNullable.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(Nullable, VazioDiferenteDeZero)
{
    const NullableInteger vazio;
    const NullableInteger zero = 0;
    // The cast hides the difference: an empty value also reads as 0, so code that must tell them
    // apart needs HasValue or a comparison.
    EXPECT_EQ(static_cast<qint32>(vazio), 0);
    EXPECT_FALSE(vazio.Equals(zero));
    EXPECT_FALSE(vazio == 0);
    EXPECT_TRUE(zero == 0);
    EXPECT_TRUE(vazio == NullableInteger());
    EXPECT_TRUE(vazio != zero);
    EXPECT_EQ(vazio.GetValueOrDefault(7), 7);
    EXPECT_EQ(zero.GetValueOrDefault(7), 0);
}

TEST(Nullable, ClearNaoGuardaValorAntigo)
{
    NullableString texto = u"abc"_s;
    texto.Clear();
    EXPECT_FALSE(texto.HasValue());
    // After Clear, Value gives the type's default and not the old abc.
    EXPECT_EQ(texto.Value(), QString());
}

TEST(Nullable, TextoDeCadaTipo)
{
    EXPECT_EQ(NullableString().ToString(), u"Null"_s);
    EXPECT_EQ(NullableDate().ToString(), u"Null"_s);
    EXPECT_EQ(NullableBoolean(true).ToString(), u"True"_s);
    EXPECT_EQ(NullableInteger(-5).ToString(), u"-5"_s);
    EXPECT_EQ(NullableDouble(2.5).ToString(), u"2,5"_s);
    // The sum is 0.30000000000000004; fifteen digits round it to 0,3, with a comma as decimal
    // separator.
    EXPECT_EQ(NullableDouble(0.1 + 0.2).ToString(), u"0,3"_s) << "15 significant digits";
    EXPECT_EQ(NullableCurrency(Currency::FromRaw(125000)).ToString(), u"12,5"_s);
    const TDateTime quando = TDateTime::Encode(2024, 1, 15, 10, 20, 30);
    EXPECT_EQ(NullableDate(quando.DateOnly()).ToString(), u"15/01/2024"_s);
    EXPECT_EQ(NullableTime(quando.TimeOnly()).ToString(), u"10:20:30"_s);
    EXPECT_EQ(NullableDateTime(quando).ToString(), u"15/01/2024 10:20:30"_s);
    EXPECT_EQ(NullableDateTime(quando.DateOnly()).ToString(), u"15/01/2024"_s) << "midnight leaves the time out";
}

TEST(Nullable, VariantDeIdaEVolta)
{
    EXPECT_TRUE(NullableInteger().ToVariant().IsNull());
    const TVariant zero = NullableDouble(0.0).ToVariant();
    EXPECT_EQ(zero.Tipo(), TVarTipo::Double);
    EXPECT_EQ(zero.ToDouble(), 0.0);
    EXPECT_EQ(NullableBoolean(false).ToVariant().Tipo(), TVarTipo::Boolean);
    // The variant remembers that it holds a date alone, not a date with time.
    EXPECT_EQ(NullableDate(TDateTime(45000)).ToVariant().TipoData(), TTipoData::Data);

    // Unassigned and NULL variants both give an empty value.
    EXPECT_FALSE(NullableInteger(TVariant()).HasValue());
    EXPECT_FALSE(NullableInteger(TVariant::Null()).HasValue());
    EXPECT_EQ(NullableInt64(TVariant(qint32(9))), qint64(9));
    EXPECT_EQ(NullableDate(TVariant(u"2024-01-15"_s)), TDateTime::Encode(2024, 1, 15));
    EXPECT_EQ(NullableString(TVariant(12)), u"12"_s);
}

TEST(Nullable, ConversaoInvalidaMantemOValor)
{
    NullableInteger n = 3;
    // The conversion throws before anything is stored, so n is still 3.
    mensagemDe<EVariantConversao>([&] { n = TVariant(u"três"_s); });
    EXPECT_EQ(n, 3);
    // 2^40 is 1099511627776, above the 32-bit maximum of 2147483647; it must be refused, not
    // truncated.
    mensagemDe<EVariantConversao>([&] { n = TVariant(qint64(1) << 40); });
    EXPECT_EQ(n, 3);
}

TEST(Nullable, Ponteiros)
{
    NullableString s = u"x"_s;
    s = nullptr;
    EXPECT_FALSE(s.HasValue());
    s = u"y"_s;
    int qualquer = 0;
    // A non-null pointer is refused and the held text survives.
    EXPECT_EQ(mensagemDe([&] { s = &qualquer; }), u"Cannot assigned non-null pointer to nullable type."_s);
    EXPECT_EQ(s, u"y"_s);
    // A typed null pointer clears the value just as the nullptr literal does.
    int *nulo = nullptr;
    s = nulo;
    EXPECT_FALSE(s.HasValue());
}
