#pragma once

#include "qxEntidade.h"

// A document model and series with the number its numbering starts at. PostgreSQL only.
#define QX_PROPS_TModeloSerie(P) \
    P(Codmodeloserie, Integer, Campo(u"codmodeloserie"_s, u""_s), PKPg{}) \
    P(Modelo, String, Campo(u"modelo"_s, u""_s), FormatField(2, 0)) \
    P(Serie, String, Campo(u"serie"_s, u""_s), FormatField(3, 0)) \
    P(Numeroinicionf, Integer, Campo(u"numeroinicionf"_s, u""_s))

class TModeloSerie : public TqxEntidade
{
    QX_PROPRIEDADES(TModeloSerie, QX_PROPS_TModeloSerie)
};
