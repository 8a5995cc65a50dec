/*
 * Checks the small value types shared by the program: TDateTime, a count of days in a double,
 * Currency, an integer count of ten-thousandths, and the base folder. Tables of cases cover
 * conversion in both directions, and plain tests cover rounding, partial values and formatting.
 * Invalid input must stay recognisable: a TDateTime out of range reports no date instead of zero,
 * and Currency::FromString returns an empty optional.
 */
#include "util/Currency.h"
#include "util/DateTime.h"
#include "util/PastaBase.h"

#include "TestSupport.h"

#include <limits>

using namespace Qt::StringLiterals;

namespace {
// Day 0 is 30 December 1899; the fraction is the time of day, so 2.5 is noon two days later.
struct CasoData { const char *nome; double dias; QDateTime esperado; };
class TDateTimeConversao : public ::testing::TestWithParam<CasoData> {};

TEST_P(TDateTimeConversao, IdaEVolta)
{
    const auto &c = GetParam();
    EXPECT_EQ(TDateTime(c.dias).ToDateTime(), c.esperado);
    EXPECT_DOUBLE_EQ(TDateTime::FromDateTime(c.esperado).Value(), c.dias);
}

// In a negative value the fraction still counts forward from midnight: -1.25 is one day back, 29
// December, and then 0.25 of a day, 06:00, not 18:00 of the 28th. The last two rows are the ends
// of the accepted range.
INSTANTIATE_TEST_SUITE_P(Casos, TDateTimeConversao, ::testing::Values(
    CasoData{"zero_e_a_epoca",   0.0,     QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
    CasoData{"um_dia",           1.0,     QDateTime(QDate(1899, 12, 31), QTime(0, 0))},
    CasoData{"meio_dia",         2.5,     QDateTime(QDate(1900, 1, 1), QTime(12, 0))},
    CasoData{"negativo",         -1.25,   QDateTime(QDate(1899, 12, 29), QTime(6, 0))},
    CasoData{"data_atual",       46023.75, QDateTime(QDate(2026, 1, 1), QTime(18, 0))},
    CasoData{"primeiro_dia",     -693593.0, QDateTime(QDate(1, 1, 1), QTime(0, 0))},
    CasoData{"ultimo_dia",       2958465.5, QDateTime(QDate(9999, 12, 31), QTime(12, 0))}),
    [](const auto &info) { return std::string(info.param.nome); });

// Values outside 0001-01-01..9999-12-31, infinite or NaN have no date, never a made-up one.
struct CasoInvalida { const char *nome; double dias; };
class TDateTimeInvalida : public ::testing::TestWithParam<CasoInvalida> {};

TEST_P(TDateTimeInvalida, SemDataNemHora)
{
    const TDateTime t(GetParam().dias);
    EXPECT_FALSE(t.Valido());
    EXPECT_FALSE(t.Date().isValid());
    EXPECT_FALSE(t.Time().isValid());
    EXPECT_FALSE(t.ToDateTime().isValid());
    // Invalid must not pass for the zero date, which stands for a value of its own.
    EXPECT_FALSE(t.IsDateZero());
    // Cutting off the time must not turn an invalid value into a valid one.
    EXPECT_FALSE(t.DateOnly().Valido());
}

// The last two rows lie one day beyond each end of the range, next to the valid 2958465.5 and
// -693593.
INSTANTIATE_TEST_SUITE_P(Casos, TDateTimeInvalida, ::testing::Values(
    CasoInvalida{"nao_numero", std::numeric_limits<double>::quiet_NaN()},
    CasoInvalida{"infinito", std::numeric_limits<double>::infinity()},
    CasoInvalida{"menos_infinito", -std::numeric_limits<double>::infinity()},
    CasoInvalida{"enorme", 1e308},
    CasoInvalida{"enorme_negativo", -1e308},
    CasoInvalida{"depois_de_9999", 2958466.0},
    CasoInvalida{"antes_do_ano_1", -693594.0}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(TDateTime, ZeroEPartes)
{
    EXPECT_TRUE(TDateTime().IsZero());
    // Half a day has the zero date but a time of noon, so only the date part is zero.
    EXPECT_TRUE(TDateTime(0.5).IsDateZero());
    EXPECT_FALSE(TDateTime(0.5).IsZero());
    const TDateTime t = TDateTime::Encode(2026, 12, 13, 23, 59, 59, 999);
    EXPECT_EQ(t.Date(), QDate(2026, 12, 13));
    EXPECT_EQ(t.Time(), QTime(23, 59, 59, 999));
    EXPECT_EQ(t.DateOnly().ToDateTime(), QDateTime(QDate(2026, 12, 13), QTime(0, 0)));
    EXPECT_EQ(t.TimeOnly().Time(), QTime(23, 59, 59, 999));
    // An invalid QDate gives the zero value here, unlike a number out of range, which stays
    // invalid.
    EXPECT_TRUE(TDateTime::FromDate(QDate()).IsZero());
    // A fraction that rounds to a whole day moves to the next day, never to 24:00.
    EXPECT_EQ(TDateTime(1.9999999999).ToDateTime(), QDateTime(QDate(1900, 1, 1), QTime(0, 0)));
}

// Sao Paulo's clock skipped from midnight to one o'clock on 4 November 2018; those wall
// times used to become the zero date and an empty text.
TEST(TDateTime, HoraQueORelogioLocalPulouNaoViraZero)
{
    // The zone must be in force before the conversions below, since the gap exists only in that
    // local time.
    const ZonaDoProcesso saoPaulo("America/Sao_Paulo");
    const TDateTime t = TDateTime::Encode(2018, 11, 4, 0, 30);
    EXPECT_EQ(t.Date(), QDate(2018, 11, 4));
    EXPECT_EQ(t.Time(), QTime(0, 30));
    EXPECT_EQ(t.ToDateTime().toString(u"yyyy-MM-ddTHH:mm:ss"_s), u"2018-11-04T00:30:00"_s);
    EXPECT_EQ(TDateTime::FromDateTime(t.ToDateTime()), t);
    // This QDateTime asks for a local midnight that never happened; the conversion must still keep
    // day and hour.
    const TDateTime meiaNoite = TDateTime::FromDateTime(QDateTime(QDate(2018, 11, 4), QTime(0, 0)));
    EXPECT_EQ(meiaNoite, TDateTime::FromDate(QDate(2018, 11, 4)));
    EXPECT_EQ(meiaNoite.ToDateTime().toString(u"yyyy-MM-dd HH:mm"_s), u"2018-11-04 00:00"_s);
    // A wall time the clock shows stays in local time.
    EXPECT_EQ(TDateTime::Encode(2018, 11, 4, 1, 0).ToDateTime().timeSpec(), Qt::LocalTime);
}

struct CasoMoeda { const char *nome; QString texto; bool valido; std::int64_t bruto; QString saida; };
class CurrencyTexto : public ::testing::TestWithParam<CasoMoeda> {};

TEST_P(CurrencyTexto, LeEEscreve)
{
    const auto &c = GetParam();
    const auto v = Currency::FromString(c.texto);
    // Stops here on a mismatch, so that v is not read when it holds nothing.
    ASSERT_EQ(v.has_value(), c.valido);
    if (c.valido) {
        EXPECT_EQ(v->Raw(), c.bruto);
        EXPECT_EQ(v->ToString(), c.saida);
    }
}

// Raw() is the value times 10000. "1.00005" is 10000.5 and rounds up to 10001; "1.000049" is
// 10000.49 and falls to 10000, written "1" because trailing zeros are dropped. Point and comma
// both mark decimals, so a text with the two is refused rather than guessed at; output uses the
// point.
INSTANTIATE_TEST_SUITE_P(Casos, CurrencyTexto, ::testing::Values(
    CasoMoeda{"inteiro",          u"12"_s,        true,  120000,  u"12"_s},
    CasoMoeda{"ponto",            u"12.5"_s,      true,  125000,  u"12.5"_s},
    CasoMoeda{"virgula",          u"-0,0001"_s,   true,  -1,      u"-0.0001"_s},
    CasoMoeda{"arredonda_quinta", u"1.00005"_s,   true,  10001,   u"1.0001"_s},
    CasoMoeda{"trunca_sexta",     u"1.000049"_s,  true,  10000,   u"1"_s},
    CasoMoeda{"dois_separadores", u"1.234,56"_s,  false, 0,       QString()},
    CasoMoeda{"letras",           u"12a"_s,       false, 0,       QString()},
    CasoMoeda{"vazio",            QString(),      false, 0,       QString()},
    CasoMoeda{"so_sinal",         u"-"_s,         false, 0,       QString()}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(Currency, ArredondaEFormata)
{
    EXPECT_EQ(Currency::FromDouble(0.1 + 0.2).Raw(), 3000);
    // Halves round away from zero: -25000.5 becomes -25001.
    EXPECT_EQ(Currency::FromDouble(-2.50005).Raw(), -25001);
    EXPECT_EQ(Currency::FromRaw(12345).ToFixed(2, u','), u"1,23"_s);
    // 12350 is 1.235 and rounds to 1.24, while 12345 is 1.2345 and stays at 1.23.
    EXPECT_EQ(Currency::FromRaw(12350).ToFixed(2), u"1.24"_s);
    EXPECT_EQ(Currency::FromRaw(-12350).ToFixed(2), u"-1.24"_s);
    // -0.0040 rounds to zero and must lose its minus sign.
    EXPECT_EQ(Currency::FromRaw(-40).ToFixed(2), u"0.00"_s);
    EXPECT_EQ(Currency::FromInt(7).ToFixed(0), u"7"_s);
    EXPECT_EQ((Currency::FromInt(1) + Currency::FromRaw(5)).Raw(), 10005);
}

TEST(PastaBase, SegueAVariavelDoAmbiente)
{
    EXPECT_EQ(PastaBase(), PastaBaseTeste());
    EXPECT_EQ(CaminhoBase(u"arquivo.ini"_s), PastaBaseTeste() + u"/arquivo.ini"_s);
}
} // namespace
