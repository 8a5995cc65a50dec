/*
 * Stores one state per row, so a route through three states takes three rows; unlike
 * TMdfeMunDescarga, it has no column for their position.
 */
#pragma once

#include "qxEntidade.h"

// A state on the route of a manifest.
#define QX_PROPS_TMdfeUfPercurso(P) \
    P(Codufspercurso, Integer, Campo(u"codufspercurso"_s, u"codufspercurso"_s), PKPg{}, AutoIncPG{}) \
    P(Empresa_id, Integer, Campo(u"empresa_id"_s, u"empresa_id"_s), IgnorePg{}, FKMy{}) \
    P(Codmdfe, Integer, Campo(u"codmdfe"_s, u"codmdfe"_s), FKPg{}) \
    P(Uf, String, Campo(u"uf"_s, u"uf"_s), FormatField(2, 0))

class TMdfeUfPercurso : public TqxEntidade
{
    QX_PROPRIEDADES(TMdfeUfPercurso, QX_PROPS_TMdfeUfPercurso)
};
