/*
 * Stores the voucher's supplier, payer, receipt number and value for one manifest. The payer has
 * two separate columns, sized 14 for a CNPJ and 11 for a CPF. Those sizes fit the bare digits: a
 * CNPJ with its punctuation takes 18 characters, as in TTagPedagio, and would not fit here.
 */
#pragma once

#include "qxEntidade.h"

// A toll voucher of a manifest.
#define QX_PROPS_TMdfePedagio(P) \
    P(Codpedagio, Integer, Campo(u"codpedagio"_s, u"codpedagio"_s), PKPg{}, AutoIncPG{}) \
    P(Empresa_id, Integer, Campo(u"empresa_id"_s, u"empresa_id"_s), IgnorePg{}, FKMy{}) \
    P(Codmdfe, Integer, Campo(u"codmdfe"_s, u"codmdfe"_s), FKPg{}) \
    P(Cnpjempresafornecedoracnpj, String, Campo(u"cnpjempresafornecedoracnpj"_s, u"cnpjempresafornecedoracnpj"_s), FormatField(14, 0)) \
    P(Cnpjresponsavelpagamento, String, Campo(u"cnpjresponsavelpagamento"_s, u"cnpjresponsavelpagamento"_s), FormatField(14, 0)) \
    P(Cpfresponsavelpagamento, String, Campo(u"cpfresponsavelpagamento"_s, u"cpfresponsavelpagamento"_s), FormatField(11, 0)) \
    P(Numerocomprovamente, String, Campo(u"numerocomprovamente"_s, u"numerocomprovamente"_s), FormatField(20, 0)) \
    P(Valorvalepedagio, Double, Campo(u"valorvalepedagio"_s, u"valorvalepedagio"_s)) \
    P(Tpvalepedagio, String, Campo(u"tpvalepedagio"_s, u"tpvalepedagio"_s), FormatField(2, 0))

class TMdfePedagio : public TqxEntidade
{
    QX_PROPRIEDADES(TMdfePedagio, QX_PROPS_TMdfePedagio)
};
