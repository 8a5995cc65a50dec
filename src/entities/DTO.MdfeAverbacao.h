/*
 * Declares the insurance endorsement entity, with a free-form number held as text.
 */
#pragma once

#include "qxEntidade.h"

// An endorsement of an insurance row.
#define QX_PROPS_TMdfeAverbacao(P) \
    P(Codaverbacaoseguro, Integer, Campo(u"codaverbacaoseguro"_s, u"codaverbacaoseguro"_s), PKPg{}, AutoIncPG{}) \
    P(Empresa_id, Integer, Campo(u"empresa_id"_s, u"empresa_id"_s), IgnorePg{}, FKMy{}) \
    P(Codseguromdfe, Integer, Campo(u"codseguromdfe"_s, u"codseguromdfe"_s), FKPg{}) \
    P(Codmdfe, Integer, Campo(u"codmdfe"_s, u"codmdfe"_s), FKPg{}) \
    P(Numeroaverbacao, String, Campo(u"numeroaverbacao"_s, u"numeroaverbacao"_s), FormatField(40, 0))

// Refers to both the insurance row and the manifest, so a change to one key must keep the other in
// step.
class TMdfeAverbacao : public TqxEntidade
{
    QX_PROPRIEDADES(TMdfeAverbacao, QX_PROPS_TMdfeAverbacao)
};
