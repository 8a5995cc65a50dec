/*
 * Forwards the two look-ups to the installed back end and computes distances locally, without it.
 */
#include "uGeocodeCEP.h"

#include <cfenv>
#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace {
const QString kGeocodeIndisponivel = u"Geocodificação indisponível nesta instalação."_s;

TGeocodificador &Geocodificador()
{
    // Built on the first call, so static initializers elsewhere can already install a back end.
    static TGeocodificador geocodificador;
    return geocodificador;
}
} // namespace

void DefineGeocodificador(TGeocodificador geocodificador)
{
    Geocodificador() = std::move(geocodificador);
}

TGeocodeResultado GeocodeCEPOuCidade(const QString &CEP, const QString &Cidade, const QString &UF)
{
    if (Geocodificador().GeocodeCEPOuCidade)
        return Geocodificador().GeocodeCEPOuCidade(CEP, Cidade, UF);
    // The defaults already mean failure (Sucesso false, gfErro), so only the text is set.
    TGeocodeResultado resultado;
    resultado.MensagemErro = kGeocodeIndisponivel;
    return resultado;
}

QString BuscarCEPPorCidade(const QString &Cidade, const QString &UF)
{
    if (Geocodificador().BuscarCEPPorCidade)
        return Geocodificador().BuscarCEPPorCidade(Cidade, UF);
    return {};
}

double DistanciaHaversineKm(double Lat1, double Lon1, double Lat2, double Lon2)
{
    constexpr double grau = std::numbers::pi / 180.0;
    const double dLat = (Lat2 - Lat1) * grau;
    const double dLon = (Lon2 - Lon1) * grau;
    const double a = std::pow(std::sin(dLat / 2), 2)
        + std::cos(Lat1 * grau) * std::cos(Lat2 * grau) * std::pow(std::sin(dLon / 2), 2);
    // Central angle times the radius: one degree along the equator gives about 111.19 km.
    return 2 * 6371.0 * std::atan2(std::sqrt(a), std::sqrt(1 - a));
}

qint32 EstimativaRodoviariaKm(double distanciaRetaKm)
{
    // nearbyint follows the thread's current rounding mode, so to-nearest is set here and the
    // caller's mode restored afterwards: 5 km gives 6.5, hence 6.
    const int modo = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double km = std::nearbyint(distanciaRetaKm * 1.3);
    std::fesetround(modo);
    return static_cast<qint32>(km);
}
