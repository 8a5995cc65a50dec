/*
 * Checks the distance arithmetic and the replaceable geocoding back end. The distance functions
 * are pure, while DefineGeocodificador sets callbacks that the later lookups go through, so the
 * test that installs them also removes them at its end.
 */
#include "service/uGeocodeCEP.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(GeocodeCEP, DistanciaEEstimativaRodoviaria)
{
    // One degree of latitude on a sphere of radius 6371 km is 6371 × π / 180, about 111.195 km,
    // just inside the tolerance.
    EXPECT_NEAR(DistanciaHaversineKm(0, 0, 1, 0), 111.19, 0.005);
    EXPECT_NEAR(DistanciaHaversineKm(-23.5, -46.6, -23.5, -46.6), 0.0, 1e-9);
    EXPECT_NEAR(DistanciaHaversineKm(10, 20, -5, 30), DistanciaHaversineKm(-5, 30, 10, 20), 1e-9);
    // The rows fit a factor of 1.3 rounded to the nearest kilometre: 101.1 gives 131.43 and so
    // 131, 1.5 gives 1.95 and so 2, and 0.3 gives 0.39 and so 0.
    const struct
    {
        double reta;
        qint32 km;
    } casos[] = {{100, 130}, {101.1, 131}, {1.5, 2}, {0, 0}, {0.3, 0}};
    for (const auto &c : casos)
        EXPECT_EQ(EstimativaRodoviariaKm(c.reta), c.km) << c.reta;
}

TEST(GeocodeCEP, SemBackEndFalhaComTexto)
{
    DefineGeocodificador({});
    const TGeocodeResultado r = GeocodeCEPOuCidade(u"01001000"_s, u"São Paulo"_s, u"SP"_s);
    EXPECT_FALSE(r.Sucesso);
    EXPECT_EQ(r.Fonte, TGeocodeFonte::gfErro);
    EXPECT_EQ(r.MensagemErro, u"Geocodificação indisponível nesta instalação."_s);
    EXPECT_EQ(BuscarCEPPorCidade(u"São Paulo"_s, u"SP"_s), QString());

    DefineGeocodificador({.GeocodeCEPOuCidade =
                              [](const QString &cep, const QString &, const QString &) {
                                  // The stub hands the CEP back in the error text, so the check
                                  // below shows that the argument reached the callback.
                                  return TGeocodeResultado{true, -1.5, 2.5, TGeocodeFonte::gfCepApi, cep};
                              },
                          .BuscarCEPPorCidade = {}});
    EXPECT_EQ(GeocodeCEPOuCidade(u"x"_s, {}, {}).MensagemErro, u"x"_s);
    // Only one callback was installed; the lookup without one answers an empty string.
    EXPECT_EQ(BuscarCEPPorCidade(u"a"_s, u"b"_s), QString());
    DefineGeocodificador({});
}
} // namespace
