/*
 * Declares the link entity that lets manifests share contractors from the register.
 */
#pragma once

#include "qxEntidade.h"

// A contractor of a manifest. Its key column is spelled "codmdfecontratane".
#define QX_PROPS_TMdfeContratanteRel(P) \
    P(Codmdfecontratane, Integer, Campo(u"codmdfecontratane"_s, u"codmdfecontratane"_s), PKPg{}, AutoIncPG{}) \
    P(Empresa_id, Integer, Campo(u"empresa_id"_s, u"empresa_id"_s), IgnorePg{}, FKMy{}) \
    P(Codmdfe, Integer, Campo(u"codmdfe"_s, u"codmdfe"_s), FKPg{}) \
    P(Codcontratante, Integer, Campo(u"codcontratante"_s, u"codcontratante"_s), FKPg{})

// The key's spelling is part of the mapping on both databases, so correcting it here alone would
// break the match with the column.
class TMdfeContratanteRel : public TqxEntidade
{
    QX_PROPRIEDADES(TMdfeContratanteRel, QX_PROPS_TMdfeContratanteRel)
};
