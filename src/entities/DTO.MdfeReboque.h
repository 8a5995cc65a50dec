#pragma once

#include "qxEntidade.h"

// A trailer of a manifest: link between the manifest and a vehicle of the register.
#define QX_PROPS_TMdfeReboque(P) \
    P(Codveiculonomdfe, Integer, Campo(u"codveiculonomdfe"_s, u"codveiculonomdfe"_s), PKPg{}, AutoIncPG{}) \
    P(Empresa_id, Integer, Campo(u"empresa_id"_s, u"empresa_id"_s), IgnorePg{}, FKMy{}) \
    P(Codmdfe, Integer, Campo(u"codmdfe"_s, u"codmdfe"_s), FKPg{}) \
    P(Codveiculomdfe, Integer, Campo(u"codveiculomdfe"_s, u"codveiculomdfe"_s), FKPg{})

class TMdfeReboque : public TqxEntidade
{
    QX_PROPRIEDADES(TMdfeReboque, QX_PROPS_TMdfeReboque)
};
