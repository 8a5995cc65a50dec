#pragma once

#include "qxEntidade.h"

// A city of the national municipality table. The key is the municipality code
// (Codigomunicipio), not the row number Codcidade that manifests and CIOTs refer to.
#define QX_PROPS_TCidade(P) \
    P(Codcidade, Integer, Campo(u"codcidade"_s, u"id"_s, u""_s, u""_s)) \
    P(Codigomunicipio, Integer, Campo(u"codigomunicipio"_s, u"codigo"_s, u""_s, u""_s), PKPg{}, PKMy{}) \
    P(Nomecidade, String, Campo(u"nomecidade"_s, u"nome"_s, u""_s, u""_s), FormatField(41, 0)) \
    P(Uf, String, Campo(u"uf"_s, u"uf"_s, u""_s, u""_s), FormatField(2, 0)) \
    P(Created_at, TDateTime, Campo(u"created_at"_s, u"created_at"_s, u""_s, u""_s)) \
    P(Updated_at, TDateTime, Campo(u"updated_at"_s, u"updated_at"_s, u""_s, u""_s))

class TCidade : public TqxEntidade
{
    QX_PROPRIEDADES(TCidade, QX_PROPS_TCidade)
};
