/*
 * Declares the entity for one leg of a CIOT's trip, with members and column mapping drawn from one
 * property list. Codciot links each leg to its CIOT, so a CIOT can have several legs, and Ordem is
 * stored with each of them.
 */
#pragma once

#include "qxEntidade.h"

// One trip leg of a CIOT: origin and destination with the distance between them.
#define QX_PROPS_TCiotOrigemDestino(P) \
    P(Codciotorigemdestino, Integer, Campo(u"codciotorigemdestino"_s, u"codciotorigemdestino"_s), PKPg{}, AutoIncPG{}) \
    P(Codciot, Integer, Campo(u"codciot"_s, u"codciot"_s), FKPg{}) \
    P(Ordem, Integer, Campo(u"ordem"_s, u"ordem"_s)) \
    P(Codcidade_origem, NullableInteger, Campo(u"codcidade_origem"_s, u"codcidade_origem"_s), FKPg{}) \
    P(Cep_origem, String, Campo(u"cep_origem"_s, u"cep_origem"_s), FormatField(8, 0)) \
    P(Lat_origem, NullableDouble, Campo(u"lat_origem"_s, u"lat_origem"_s)) \
    P(Lon_origem, NullableDouble, Campo(u"lon_origem"_s, u"lon_origem"_s)) \
    P(Codcidade_destino, NullableInteger, Campo(u"codcidade_destino"_s, u"codcidade_destino"_s), FKPg{}) \
    P(Cep_destino, String, Campo(u"cep_destino"_s, u"cep_destino"_s), FormatField(8, 0)) \
    P(Lat_destino, NullableDouble, Campo(u"lat_destino"_s, u"lat_destino"_s)) \
    P(Lon_destino, NullableDouble, Campo(u"lon_destino"_s, u"lon_destino"_s)) \
    P(Distancia_km, Integer, Campo(u"distancia_km"_s, u"distancia_km"_s)) \
    P(Created_at, NullableDateTime, Campo(u"created_at"_s, u"created_at"_s)) \
    P(Updated_at, NullableDateTime, Campo(u"updated_at"_s, u"updated_at"_s))

// Each end of the leg has three independent descriptions: a city code, a CEP and a pair of
// coordinates. City and coordinates are nullable while the CEP is a plain string, so an absent CEP
// shows as empty text. The class does not enforce that any of them is filled, or that a latitude
// comes with its longitude; code using a leg has to check. Distancia_km is a non-nullable whole
// number, so it carries no fractions and cannot tell "not set" from 0.
class TCiotOrigemDestino : public TqxEntidade
{
    QX_PROPRIEDADES(TCiotOrigemDestino, QX_PROPS_TCiotOrigemDestino)
};
