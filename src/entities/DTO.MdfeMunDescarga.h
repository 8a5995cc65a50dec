/*
 * Links a manifest to a city where it unloads. Sequencia is the one nullable property, so a row
 * without an order number can be told apart from one numbered 0.
 */
#pragma once

#include "qxEntidade.h"

// An unloading municipality of a manifest, with an optional order number.
#define QX_PROPS_TMdfeMunDescarga(P) \
    P(Codmunicipiodescarregamento, Integer, Campo(u"codmunicipiodescarregamento"_s, u"codmunicipiodescarregamento"_s), PKPg{}, AutoIncPG{}) \
    P(Empresa_id, Integer, Campo(u"empresa_id"_s, u"empresa_id"_s), IgnorePg{}, FKMy{}) \
    P(Codmdfe, Integer, Campo(u"codmdfe"_s, u"codmdfe"_s), FKPg{}) \
    P(Codcidade, Integer, Campo(u"codcidade"_s, u"codcidade"_s), FKPg{}) \
    P(Sequencia, NullableInteger, Campo(u"sequencia"_s, u"sequencia"_s))

class TMdfeMunDescarga : public TqxEntidade
{
    QX_PROPRIEDADES(TMdfeMunDescarga, QX_PROPS_TMdfeMunDescarga)
};
