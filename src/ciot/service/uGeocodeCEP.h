#pragma once

#include <QString>

#include <functional>

// Coordinates of a postal code (CEP) or a city, a CEP for a city, and the great-circle
// distance between two points. The network routines run through a replaceable back end; until
// one is installed they fail with a clear text. Main thread only.

enum class TGeocodeFonte { gfCepCache, gfCepApi, gfCidadeCache, gfCidadeApi, gfErro };

struct TGeocodeResultado
{
    bool Sucesso = false;
    double Lat = 0.0; // decimal degrees, south negative; meaningful only on success
    double Lon = 0.0; // west negative
    TGeocodeFonte Fonte = TGeocodeFonte::gfErro;
    QString MensagemErro; // empty on success
};

// The two routines the screens call. Neither throws: failures come back as a result without
// success (with its text) or an empty CEP.
struct TGeocodificador
{
    std::function<TGeocodeResultado(const QString &CEP, const QString &Cidade, const QString &UF)> GeocodeCEPOuCidade;
    std::function<QString(const QString &Cidade, const QString &UF)> BuscarCEPPorCidade;
};

// Replaces the back end; an empty member falls back to the unavailable one.
void DefineGeocodificador(TGeocodificador geocodificador);

// The CEP first, the city as the fall-back.
TGeocodeResultado GeocodeCEPOuCidade(const QString &CEP, const QString &Cidade, const QString &UF);
// One CEP of the city, 8 digits, or empty.
QString BuscarCEPPorCidade(const QString &Cidade, const QString &UF);

// Haversine on a sphere of radius 6371 km; degrees in, kilometres out.
double DistanciaHaversineKm(double Lat1, double Lon1, double Lat2, double Lon2);
// The road estimate of a straight-line distance: times 1.3, rounded to whole kilometres,
// halves to the even neighbour.
qint32 EstimativaRodoviariaKm(double distanciaRetaKm);
