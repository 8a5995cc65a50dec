/*
 * Declares the entity for one numbered instalment with its due date and amount.
 */
#pragma once

#include "qxEntidade.h"

// An instalment of a payment-information group.
#define QX_PROPS_TMdfeInfPrazo(P) \
    P(Codmdfe_infprazo, Integer, Campo(u"codmdfe_infprazo"_s, u"codmdfe_infprazo"_s), PKPg{}, AutoIncPG{}) \
    P(Empresa_id, Integer, Campo(u"empresa_id"_s, u"empresa_id"_s), IgnorePg{}, FKMy{}) \
    P(Codmdfe_infpag, Integer, Campo(u"codmdfe_infpag"_s, u"codmdfe_infpag"_s), FKPg{}) \
    P(Nparcela, Integer, Campo(u"nparcela"_s, u"nparcela"_s)) \
    P(Dvenc, TDate, Campo(u"dvenc"_s, u"dvenc"_s)) \
    P(Vparcela, Double, Campo(u"vparcela"_s, u"vparcela"_s))

// Dvenc is a date without a time, unlike the manifest's date-time fields. The manifest is reached
// through the payment group.
class TMdfeInfPrazo : public TqxEntidade
{
    QX_PROPRIEDADES(TMdfeInfPrazo, QX_PROPS_TMdfeInfPrazo)
};
