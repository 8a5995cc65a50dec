/*
 * Declares the entity that ties a CT-e to a manifest and to a city.
 */
#pragma once

#include "qxEntidade.h"

// A transported CT-e of a manifest, listed under an unloading city.
#define QX_PROPS_TMdfeCte(P) \
    P(Codctemdfe, Integer, Campo(u"codctemdfe"_s, u"codctemdfe"_s), PKPg{}, AutoIncPG{}) \
    P(Empresa_id, Integer, Campo(u"empresa_id"_s, u"empresa_id"_s), IgnorePg{}, FKMy{}) \
    P(Codmdfe, Integer, Campo(u"codmdfe"_s, u"codmdfe"_s), FKPg{}) \
    P(Codcte, NullableInteger, Campo(u"codcte"_s, u"codcte"_s), FKPg{}) \
    P(Codcidade, Integer, Campo(u"codcidade"_s, u"codcidade"_s), FKPg{}) \
    P(Numerocte, NullableInteger, Campo(u"numerocte"_s, u"numerocte"_s)) \
    P(Chaveacesso, String, Campo(u"chaveacesso"_s, u"chaveacesso"_s), FormatField(44, 0)) \
    P(Valortotalnf, Double, Campo(u"valortotalnf"_s, u"valortotalnf"_s))

// Codcte and Numerocte may be null, so don't rely on them to identify the document; Chaveacesso,
// whose width matches the 44 digits of an access key, can do so without them.
class TMdfeCte : public TqxEntidade
{
    QX_PROPRIEDADES(TMdfeCte, QX_PROPS_TMdfeCte)
};
