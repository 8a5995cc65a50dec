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
    std::reverse(ordenados.begin(), ordenados.end());
    std::stable_sort(ordenados.begin(), ordenados.end(), [&](const QVariant &a, const QVariant &b) {
        return DataSetValores::Compara(GetParam().tipo, a, b, GetParam().semCaixa) < 0;
    });
    EXPECT_EQ(ordenados, GetParam().valores);
}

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
    EXPECT_EQ(Converte(FieldType::Float, u"1.234,5"_s), std::nullopt);
    EXPECT_EQ(Converte(FieldType::Integer, u" 42 "_s), QVariant(42));
    EXPECT_EQ(Converte(FieldType::Integer, 4.5), std::nullopt);
    EXPECT_EQ(Converte(FieldType::Integer, u"3000000000"_s), std::nullopt);
    EXPECT_EQ(Converte(FieldType::Largeint, u"3000000000"_s), QVariant(qlonglong(3000000000LL)));
    EXPECT_EQ(Converte(FieldType::Boolean, u"Não"_s), QVariant(false));
    EXPECT_EQ(Converte(FieldType::Boolean, u"talvez"_s), std::nullopt);
    EXPECT_EQ(Converte(FieldType::Date, u"29/02/2024"_s), QVariant(QDate(2024, 2, 29)));
    EXPECT_EQ(Converte(FieldType::Date, u"29/02/2023"_s), std::nullopt);
    EXPECT_EQ(Converte(FieldType::String, 12), QVariant(u"12"_s));
    EXPECT_TRUE(Converte(FieldType::Integer, QVariant())->isNull());
}

} // namespace
