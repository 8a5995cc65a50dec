/*
 * Links a manifest to a city where it loads; class and descriptor expand the same property list,
 * so a new column is added in one place only.
 */
#pragma once

#include "qxEntidade.h"

// A loading municipality of a manifest.
#define QX_PROPS_TMdfeMunCarrega(P) \
    P(Codlocalcarregamento, Integer, Campo(u"codlocalcarregamento"_s, u"codlocalcarregamento"_s), PKPg{}, AutoIncPG{}) \
    P(Empresa_id, Integer, Campo(u"empresa_id"_s, u"empresa_id"_s), IgnorePg{}, FKMy{}) \
    P(Codmdfe, Integer, Campo(u"codmdfe"_s, u"codmdfe"_s), FKPg{}) \
    P(Codcidade, Integer, Campo(u"codcidade"_s, u"codcidade"_s), FKPg{})

class TMdfeMunCarrega : public TqxEntidade
{
    QX_PROPRIEDADES(TMdfeMunCarrega, QX_PROPS_TMdfeMunCarrega)
};
