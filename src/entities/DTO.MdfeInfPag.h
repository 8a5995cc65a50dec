/*
 * Declares the payment group entity, which joins a manifest to the contractor concerned. Its
 * components and instalments point back to it by Codmdfe_infpag, so the group's key must be known
 * before they can be stored.
 */
#pragma once

#include "qxEntidade.h"

// A payment-information group of a manifest.
#define QX_PROPS_TMdfeInfPag(P) \
    P(Codmdfe_infpag, Integer, Campo(u"codmdfe_infpag"_s, u"codmdfe_infpag"_s), PKPg{}, AutoIncPG{}) \
    P(Empresa_id, Integer, Campo(u"empresa_id"_s, u"empresa_id"_s), IgnorePg{}, FKMy{}) \
    P(Codmdfe, Integer, Campo(u"codmdfe"_s, u"codmdfe"_s), FKPg{}) \
    P(Codcontratante, Integer, Campo(u"codcontratante"_s, u"codcontratante"_s), FKPg{}) \
    P(Codinstituicaopagamento, NullableInteger, Campo(u"codinstituicaopagamento"_s, u"codinstituicaopagamento"_s), FKPg{}) \
    P(Indpag, String, Campo(u"indpag"_s, u"indpag"_s), FormatField(20, 0)) \
    P(Valortotal, Double, Campo(u"valortotal"_s, u"valortotal"_s)) \
    P(Vadiant, Double, Campo(u"vadiant"_s, u"vadiant"_s)) \
    P(Indantecipaadiant, NullableInteger, Campo(u"indantecipaadiant"_s, u"indantecipaadiant"_s)) \
    P(Tpantecip, NullableInteger, Campo(u"tpantecip"_s, u"tpantecip"_s)) \
    P(Cnpjipef, String, Campo(u"cnpjipef"_s, u"cnpjipef"_s), FormatField(14, 0)) \
    P(Codbanco, String, Campo(u"codbanco"_s, u"codbanco"_s), FormatField(5, 0)) \
    P(Codagencia, String, Campo(u"codagencia"_s, u"codagencia"_s), FormatField(10, 0)) \
    P(Chavepix, String, Campo(u"chavepix"_s, u"chavepix"_s), FormatField(60, 0))

// Codinstituicaopagamento may be null, and the group has bank, branch, Pix and Cnpjipef columns of
// its own beside it. Cnpjipef is 14 wide here but 18 in the institution register, so a punctuated
// value must be reduced to its digits before it is copied.
class TMdfeInfPag : public TqxEntidade
{
    QX_PROPRIEDADES(TMdfeInfPag, QX_PROPS_TMdfeInfPag)
};
