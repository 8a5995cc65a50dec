/*
 * Declares the entity for one typed, valued part of a payment group.
 */
#pragma once

#include "qxEntidade.h"

// A component of a payment-information group.
#define QX_PROPS_TMdfeComp(P) \
    P(Codmdfe_comp, Integer, Campo(u"codmdfe_comp"_s, u"codmdfe_comp"_s), PKPg{}, AutoIncPG{}) \
    P(Empresa_id, Integer, Campo(u"empresa_id"_s, u"empresa_id"_s), IgnorePg{}, FKMy{}) \
    P(Codmdfe_infpag, Integer, Campo(u"codmdfe_infpag"_s, u"codmdfe_infpag"_s), FKPg{}) \
    P(Tpcomp, String, Campo(u"tpcomp"_s, u"tpcomp"_s), FormatField(2, 0)) \
    P(Vcomp, Double, Campo(u"vcomp"_s, u"vcomp"_s)) \
    P(Xcomp, String, Campo(u"xcomp"_s, u"xcomp"_s), FormatField(60, 0))

// Has no Codmdfe: the manifest is reached through Codmdfe_infpag and then the TMdfeInfPag row it
// names.
class TMdfeComp : public TqxEntidade
{
    QX_PROPRIEDADES(TMdfeComp, QX_PROPS_TMdfeComp)
};
