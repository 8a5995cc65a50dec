/*
 * Ties an invoice to both its manifest and its unloading city. Codvenda is nullable, so an invoice
 * can be listed without pointing at a sale. Chaveacesso is sized 44, the length of an NF-e access
 * key in digits.
 */
#pragma once

#include "qxEntidade.h"

// A transported NF-e of a manifest, listed under an unloading city.
#define QX_PROPS_TMdfeNfe(P) \
    P(Codnfemdfe, Integer, Campo(u"codnfemdfe"_s, u"codnfemdfe"_s), PKPg{}, AutoIncPG{}) \
    P(Empresa_id, Integer, Campo(u"empresa_id"_s, u"empresa_id"_s), IgnorePg{}, FKMy{}) \
    P(Codmdfe, Integer, Campo(u"codmdfe"_s, u"codmdfe"_s), FKPg{}) \
    P(Codvenda, NullableInteger, Campo(u"codvenda"_s, u"codvenda"_s), FKPg{}) \
    P(Codcidade, Integer, Campo(u"codcidade"_s, u"codcidade"_s), FKPg{}) \
    P(Chaveacesso, String, Campo(u"chaveacesso"_s, u"chaveacesso"_s), FormatField(44, 0)) \
    P(Valormercadoria, Double, Campo(u"valormercadoria"_s, u"valormercadoria"_s)) \
    P(Valortotalnf, Double, Campo(u"valortotalnf"_s, u"valortotalnf"_s)) \
    P(Pesobruto, Double, Campo(u"pesobruto"_s, u"pesobruto"_s))

class TMdfeNfe : public TqxEntidade
{
    QX_PROPRIEDADES(TMdfeNfe, QX_PROPS_TMdfeNfe)
};
