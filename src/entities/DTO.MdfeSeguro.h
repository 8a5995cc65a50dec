/*
 * Joins a manifest to an insurer and says who is responsible for the insurance. The policy appears
 * twice, as the text Numeroapolice and as the nullable reference Codapolice, so a row can carry a
 * policy number while it refers to no policy row.
 */
#pragma once

#include "qxEntidade.h"

// An insurance row of a manifest; contractor and policy are optional.
#define QX_PROPS_TMdfeSeguro(P) \
    P(Codseguromdfe, Integer, Campo(u"codseguromdfe"_s, u"codseguromdfe"_s), PKPg{}, AutoIncPG{}) \
    P(Empresa_id, Integer, Campo(u"empresa_id"_s, u"empresa_id"_s), IgnorePg{}, FKMy{}) \
    P(Codmdfe, Integer, Campo(u"codmdfe"_s, u"codmdfe"_s), FKPg{}) \
    P(Codcontratante, NullableInteger, Campo(u"codcontratante"_s, u"codcontratante"_s), FKPg{}) \
    P(Codseguradora, Integer, Campo(u"codseguradora"_s, u"codseguradora"_s), FKPg{}) \
    P(Responsavel, String, Campo(u"responsavel"_s, u"responsavel"_s), FormatField(20, 0)) \
    P(Numeroapolice, String, Campo(u"numeroapolice"_s, u"numeroapolice"_s), FormatField(20, 0)) \
    P(Codapolice, NullableInteger, Campo(u"codapolice"_s, u"codapolice"_s), FKPg{})

class TMdfeSeguro : public TqxEntidade
{
    QX_PROPRIEDADES(TMdfeSeguro, QX_PROPS_TMdfeSeguro)
};
