#pragma once

#include "uGeocodeCEP.h"

#include <QString>

// The geocoder over the public postal-code and city services: BrasilAPI (CEP version 2) for a
// CEP, Nominatim for a city, ViaCEP for a CEP of a city. Three process-wide caches keep every
// answer for the run, a miss included; a failed request is never cached (BuscarCEPPorCidade
// caches an empty CEP only when some service answered). Requests are spaced process-wide.
// Nothing here throws for a network failure. Main thread only.

// Where the services are and how requests go. Read from the section [Geocodificacao] of
// "arquivo.ini" (UrlBrasilAPI, UrlNominatim, UrlViaCEP, ArquivoCA, IntervaloMs), defaulting to
// the public services.
struct TConfigGeocode
{
    QString UrlBrasilAPI;
    QString UrlNominatim;
    QString UrlViaCEP;
    QString ArquivoCA;           // PEM file of trusted CAs; empty: the system roots
    int IntervaloMinimoMs = 1000; // between the starts of two requests, whatever the service
    int TimeOutConexaoMs = 8000;
    int TimeOutMs = 20000;       // the whole exchange
};

TConfigGeocode LerConfigGeocode();
// Replaces the configuration for the rest of the run (until the next call); the default reads
// "arquivo.ini" at the first request.
void DefineConfigGeocode(const TConfigGeocode &config);
// Empties the three caches and forgets the configuration read (tests).
void ReiniciaCachesGeocode();

TGeocodeResultado GeocodeCEP(const QString &CEP);
TGeocodeResultado GeocodeCidade(const QString &Cidade, const QString &UF);
TGeocodeResultado GeocodeCEPOuCidadeRede(const QString &CEP, const QString &Cidade, const QString &UF);
QString BuscarCEPPorCidadeRede(const QString &Cidade, const QString &UF);

// One GET with the geocoder's headers: the body whatever the status; false with "HTTP %d: %s"
// outside 200-299, or the exception's class and message on a transport failure.
bool HttpGetGeocode(const QString &URL, QString &Corpo, QString &Erro);

// Puts these routines behind GeocodeCEPOuCidade and BuscarCEPPorCidade.
void InstalaGeocodificadorRede();
