#pragma once

#include "qxEntidade.h"

// A driver of a manifest: link between the manifest and a driver of the register.
#define QX_PROPS_TMdfeCondutorRel(P) \
    P(Codcondutornomdfe, Integer, Campo(u"codcondutornomdfe"_s, u"codcondutornomdfe"_s), PKPg{}, AutoIncPG{}) \
    P(Empresa_id, Integer, Campo(u"empresa_id"_s, u"empresa_id"_s), IgnorePg{}, FKMy{}) \
    P(Codmdfe, Integer, Campo(u"codmdfe"_s, u"codmdfe"_s), FKPg{}) \
    P(Codcondutor, Integer, Campo(u"codcondutor"_s, u"codcondutor"_s), FKPg{})

class TMdfeCondutorRel : public TqxEntidade
{
    QX_PROPRIEDADES(TMdfeCondutorRel, QX_PROPS_TMdfeCondutorRel)
};
