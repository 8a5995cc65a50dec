/*
 * Covers what sorting by field needs: reading a sort text into keys, comparing two values by field
 * type, and converting typed input into a field's value. Tables drive most checks, and a few
 * single tests cover refusals and conversions. Date texts get the closest look, because a local
 * time skipped by a daylight saving change must keep its typed hour and still sort by it. Those
 * tests set up a time zone before converting anything, and their expected hours are that zone's.
 */
#include "TestSupport.h"

#include "db/DataSetOrdenacao.h"
#include "db/DataSetValores.h"

#include <QDate>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

struct CasoOrdenacao
{
    const char *nome;
    QString texto;
    // Field name and descending flag, in the order of the text: f1, f2 DESC gives {f1, false} and
    // then {f2, true}.
    QList<TChaveOrdenacao> chaves;
};

class TextoOrdenacaoTest : public ::testing::TestWithParam<CasoOrdenacao> {};

TEST_P(TextoOrdenacaoTest, LeAsChaves)
{
    EXPECT_EQ(LeTextoOrdenacao(GetParam().texto), GetParam().chaves);
}

INSTANTIATE_TEST_SUITE_P(Casos, TextoOrdenacaoTest, ::testing::Values(
    CasoOrdenacao{"vazio", u" "_s, {}},
    CasoOrdenacao{"um_campo", u"nomecidade"_s, {{u"nomecidade"_s, false}}},
    CasoOrdenacao{"asc", u"nomecidade ASC"_s, {{u"nomecidade"_s, false}}},
    CasoOrdenacao{"desc_minusculo", u"nomecidade desc"_s, {{u"nomecidade"_s, true}}},
    CasoOrdenacao{"dois_campos", u"f1, f2 DESC"_s, {{u"f1"_s, false}, {u"f2"_s, true}}},
    CasoOrdenacao{"ponto_e_virgula", u"f1;f2"_s, {{u"f1"_s, false}, {u"f2"_s, false}}},
    CasoOrdenacao{"brancos_extras", u"  f1   Desc ,f2  "_s, {{u"f1"_s, true}, {u"f2"_s, false}}}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(TextoOrdenacao, RecusaItensMalFormados)
{
    // An empty item is an error even at the end, so "f1," is refused, while a text of blanks alone
    // simply yields no keys.
    for (const QString &texto : {u"f1,,f2"_s, u"f1 para baixo"_s, u"f1 DESCENDENTE"_s, u"f1,"_s})
        EXPECT_EQ(mensagemDe([&] { LeTextoOrdenacao(texto); }), u"Ordenação inválida: \"%1\"."_s.arg(texto));
}

struct CasoComparacao
{
    const char *nome;
    FieldType tipo;
    QVariantList valores;   // in the expected order
    bool semCaixa;
};

class ComparaValoresTest : public ::testing::TestWithParam<CasoComparacao> {};

TEST_P(ComparaValoresTest, OrdenaPeloTipo)
{
    QVariantList ordenados = GetParam().valores;
    // Starting from the reverse order makes the comparison do the work: stable_sort leaves equal
    // elements where they stand, so a Compara answering 0 for every pair would keep the list
    // reversed and fail the test.
    std::reverse(ordenados.begin(), ordenados.end());
    // The test must be < 0, because stable_sort needs a strict order; with <= 0 two equal values
    // would each come before the other.
    std::stable_sort(ordenados.begin(), ordenados.end(), [&](const QVariant &a, const QVariant &b) {
        return DataSetValores::Compara(GetParam().tipo, a, b, GetParam().semCaixa) < 0;
    });
    EXPECT_EQ(ordenados, GetParam().valores);
}

// Nulls come before values. Texts do not follow code points: Á is U+00C1, above every ASCII
// letter, yet Ávila must land between abacate and Bruno.
INSTANTIATE_TEST_SUITE_P(Casos, ComparaValoresTest, ::testing::Values(
    CasoComparacao{"inteiros_nulo_primeiro", FieldType::Integer, {QVariant(), 2, 9, 10}, false},
    CasoComparacao{"reais", FieldType::Float, {-1.5, 0.25, 0.5, 10.0}, false},
    CasoComparacao{"textos_acentos", FieldType::String, {u"abacate"_s, u"Ávila"_s, u"Bruno"_s, u"órgão"_s, u"Zé"_s}, false},
    CasoComparacao{"datas", FieldType::Date, {QVariant(), QDate(2023, 12, 31), QDate(2024, 1, 2)}, false},
    CasoComparacao{"logicos", FieldType::Boolean, {false, true}, false}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(ConverteValores, LeOQueOUsuarioDigita)
{
    using DataSetValores::Converte;
    EXPECT_EQ(Converte(FieldType::Float, u"1,5"_s), QVariant(1.5));
    // The comma is the decimal mark; a thousands dot beside it makes the text unreadable instead
    // of being dropped.
    EXPECT_EQ(Converte(FieldType::Float, u"1.234,5"_s), std::nullopt);
    EXPECT_EQ(Converte(FieldType::Integer, u" 42 "_s), QVariant(42));
    EXPECT_EQ(Converte(FieldType::Integer, 4.5), std::nullopt);
    // Above 2147483647, the largest 32-bit integer, so Integer refuses what Largeint accepts
    // below.
    EXPECT_EQ(Converte(FieldType::Integer, u"3000000000"_s), std::nullopt);
    EXPECT_EQ(Converte(FieldType::Largeint, u"3000000000"_s), QVariant(qlonglong(3000000000LL)));
    EXPECT_EQ(Converte(FieldType::Boolean, u"Não"_s), QVariant(false));
    EXPECT_EQ(Converte(FieldType::Boolean, u"talvez"_s), std::nullopt);
    EXPECT_EQ(Converte(FieldType::Date, u"29/02/2024"_s), QVariant(QDate(2024, 2, 29)));
    // 2023 has no 29 February, and the date is refused rather than rolled over to 1 March.
    EXPECT_EQ(Converte(FieldType::Date, u"29/02/2023"_s), std::nullopt);
    EXPECT_EQ(Converte(FieldType::String, 12), QVariant(u"12"_s));
    // Null converts: the optional is filled and holds a null variant, unlike the nullopt of input
    // that does not fit the type.
    EXPECT_TRUE(Converte(FieldType::Integer, QVariant())->isNull());
}

// Sao Paulo's clock went from midnight to one o'clock on 4 November 2018. A date alone is that
// day's first moment; a wall time the clock skipped is kept as typed, in UTC.
struct CasoDataTexto { const char *nome; QString texto; QDate data; QTime hora; Qt::TimeSpec spec; };
class DataHoraDeTextoTest : public ::testing::TestWithParam<CasoDataTexto> {};

TEST_P(DataHoraDeTextoTest, LeODiaEAHoraDoRelogio)
{
    // Must precede the conversions and outlive them, since what counts as a skipped hour depends
    // on the local zone.
    const ZonaDoProcesso saoPaulo("America/Sao_Paulo");
    const CasoDataTexto &caso = GetParam();
    const auto dataHora = DataSetValores::Converte(FieldType::DateTime, caso.texto);
    const auto data = DataSetValores::Converte(FieldType::Date, caso.texto);
    // A row with a default QDate marks a text that both field types must refuse.
    if (!caso.data.isValid()) {
        EXPECT_EQ(dataHora, std::nullopt);
        EXPECT_EQ(data, std::nullopt);
        return;
    }
    ASSERT_TRUE(dataHora.has_value());
    const QDateTime lido = dataHora->toDateTime();
    EXPECT_TRUE(lido.isValid());
    EXPECT_EQ(lido.date(), caso.data);
    EXPECT_EQ(lido.time(), caso.hora);
    // The spec tells the two outcomes apart: LocalTime for a time the clock showed, UTC for one it
    // skipped.
    EXPECT_EQ(lido.timeSpec(), caso.spec);
    // The Date conversion drops the hour, so 04/11/2018 00:30 gives the plain day although that
    // moment did not exist locally.
    EXPECT_EQ(data, QVariant(caso.data));
}

INSTANTIATE_TEST_SUITE_P(Casos, DataHoraDeTextoTest, ::testing::Values(
    CasoDataTexto{"meia_noite_pulada", u"04/11/2018"_s, QDate(2018, 11, 4), QTime(1, 0), Qt::LocalTime},
    CasoDataTexto{"meia_noite_pulada_iso", u" 2018-11-04 "_s, QDate(2018, 11, 4), QTime(1, 0), Qt::LocalTime},
    CasoDataTexto{"vespera", u"03/11/2018"_s, QDate(2018, 11, 3), QTime(0, 0), Qt::LocalTime},
    CasoDataTexto{"dia_seguinte", u"2018-11-05"_s, QDate(2018, 11, 5), QTime(0, 0), Qt::LocalTime},
    CasoDataTexto{"fim_do_horario_de_verao", u"17/02/2019"_s, QDate(2019, 2, 17), QTime(0, 0), Qt::LocalTime},
    CasoDataTexto{"hora_pulada", u"04/11/2018 00:30"_s, QDate(2018, 11, 4), QTime(0, 30), Qt::UTC},
    CasoDataTexto{"meia_noite_pulada_escrita", u"04/11/2018 00:00:00"_s, QDate(2018, 11, 4), QTime(0, 0), Qt::UTC},
    CasoDataTexto{"hora_pulada_iso", u"2018-11-04T00:59:59"_s, QDate(2018, 11, 4), QTime(0, 59, 59), Qt::UTC},
    CasoDataTexto{"hora_pulada_ms", u"2018-11-04 00:15:00.250"_s, QDate(2018, 11, 4), QTime(0, 15, 0, 250), Qt::UTC},
    CasoDataTexto{"primeira_hora", u"04/11/2018 01:00:00"_s, QDate(2018, 11, 4), QTime(1, 0), Qt::LocalTime},
    CasoDataTexto{"dia_inexistente", u"31/02/2018"_s, {}, {}, Qt::LocalTime},
    CasoDataTexto{"hora_inexistente", u"04/11/2018 24:00"_s, {}, {}, Qt::LocalTime},
    CasoDataTexto{"texto", u"amanhã"_s, {}, {}, Qt::LocalTime}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(DataHoraDeTextoTest, HoraPuladaOrdenaPeloRelogio)
{
    const ZonaDoProcesso saoPaulo("America/Sao_Paulo");
    const auto lido = [](const QString &texto) { return *DataSetValores::Converte(FieldType::DateTime, texto); };
    const QVariant antes = lido(u"03/11/2018 23:00"_s), pulada = lido(u"04/11/2018 00:30"_s),
                   depois = lido(u"04/11/2018 01:00"_s);
    // By instant the order would be wrong. 23:00 on the 3rd, at UTC-3, is 02:00 UTC on the 4th,
    // while the skipped 00:30 is held as 00:30 UTC, which is earlier. Compara must therefore go by
    // the clock reading.
    EXPECT_EQ(DataSetValores::Compara(FieldType::DateTime, antes, pulada), -1);
    EXPECT_EQ(DataSetValores::Compara(FieldType::DateTime, pulada, depois), -1);
    EXPECT_TRUE(DataSetValores::Iguais(FieldType::DateTime, pulada, lido(u"2018-11-04 00:30:00"_s)));
}

} // namespace
