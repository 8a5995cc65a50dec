/*
 * Declares the driver entity, which is independent of any one manifest.
 */
#pragma once

#include "qxEntidade.h"

// The driver register.
#define QX_PROPS_TMdfeCondutor(P) \
    P(Codcondutor, Integer, Campo(u"codcondutor"_s, u"codcondutor"_s), PKPg{}, AutoIncPG{}) \
    P(Empresa_id, Integer, Campo(u"empresa_id"_s, u"empresa_id"_s), IgnorePg{}, FKMy{}) \
    P(Nomecondutor, String, Campo(u"nomecondutor"_s, u"nomecondutor"_s), FormatField(60, 0)) \
    P(Cpfcondutor, String, Campo(u"cpfcondutor"_s, u"cpfcondutor"_s), FormatField(11, 0)) \
    P(Telefone, String, Campo(u"telefone"_s, u"telefone"_s), FormatField(20, 0)) \
    P(Tipo_vinculo, String, Campo(u"tipo_vinculo"_s, u"tipo_vinculo"_s), FormatField(20, 0))

// TMdfeCondutorRel links drivers to manifests, so editing a row here affects what its linked
// manifests show. Cpfcondutor's width of 11 fits the bare CPF digits, without punctuation.
class TMdfeCondutor : public TqxEntidade
{
    QX_PROPRIEDADES(TMdfeCondutor, QX_PROPS_TMdfeCondutor)
};
