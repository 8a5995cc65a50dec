#pragma once

#include "qxEntidade.h"

// One program of the maker's version list, as the version service returns it (JSON keys
// are the column names). PostgreSQL only.
#define QX_PROPS_TPrograma(P) \
    P(Codprogramas, Integer, Campo(u"codprogramas"_s, u""_s), PKPg{}) \
    P(Nomeprograma, String, Campo(u"nomeprograma"_s, u""_s), FormatField(100, 0)) \
    P(Obs, String, Campo(u"obs"_s, u""_s), FormatField(80, 0)) \
    P(Versao, Integer, Campo(u"versao"_s, u""_s)) \
    P(Projeto, String, Campo(u"projeto"_s, u""_s), FormatField(200, 0)) \
    P(Url, String, Campo(u"url"_s, u""_s)) \
    P(Nomeexe, String, Campo(u"nomeexe"_s, u""_s), FormatField(100, 0))

class TPrograma : public TqxEntidade
{
    QX_PROPRIEDADES(TPrograma, QX_PROPS_TPrograma)
};
