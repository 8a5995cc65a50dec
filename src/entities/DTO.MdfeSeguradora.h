/*
 * Holds the insurers that TMdfeSeguro rows refer to through Codseguradora. There is no Codmdfe
 * here, so one insurer can serve many manifests, and an edit shows on them all. Cnpj fits the 14
 * bare digits, without punctuation.
 */
#pragma once

#include "qxEntidade.h"

// The insurer register.
#define QX_PROPS_TMdfeSeguradora(P) \
    P(Codseguradora, Integer, Campo(u"codseguradora"_s, u"codseguradora"_s), PKPg{}, AutoIncPG{}) \
    P(Empresa_id, Integer, Campo(u"empresa_id"_s, u"empresa_id"_s), IgnorePg{}, FKMy{}) \
    P(Razaosocialnome, String, Campo(u"razaosocialnome"_s, u"razaosocialnome"_s), FormatField(30, 0)) \
    P(Cnpj, String, Campo(u"cnpj"_s, u"cnpj"_s), FormatField(14, 0)) \
    P(Telefone1, String, Campo(u"telefone1"_s, u"telefone1"_s), FormatField(20, 0)) \
    P(Telefone2, String, Campo(u"telefone2"_s, u"telefone2"_s), FormatField(20, 0)) \
    P(Telefone3, String, Campo(u"telefone3"_s, u"telefone3"_s), FormatField(20, 0))

class TMdfeSeguradora : public TqxEntidade
{
    QX_PROPRIEDADES(TMdfeSeguradora, QX_PROPS_TMdfeSeguradora)
};
