/*
 * Declares the payment institution entity, which a payment group may refer to by
 * Codinstituicaopagamento.
 */
#pragma once

#include "qxEntidade.h"

// The register of payment institutions.
#define QX_PROPS_TMdfeInstituicaoPagamento(P) \
    P(Codinstituicaopagamento, Integer, Campo(u"codinstituicaopagamento"_s, u"codinstituicaopagamento"_s), PKPg{}, AutoIncPG{}) \
    P(Empresa_id, Integer, Campo(u"empresa_id"_s, u"empresa_id"_s), IgnorePg{}, FKMy{}) \
    P(Nome, String, Campo(u"nome"_s, u"nome"_s), FormatField(60, 0)) \
    P(Cnpjipef, String, Campo(u"cnpjipef"_s, u"cnpjipef"_s), FormatField(18, 0)) \
    P(Codbanco, String, Campo(u"codbanco"_s, u"codbanco"_s), FormatField(5, 0)) \
    P(Codagencia, String, Campo(u"codagencia"_s, u"codagencia"_s), FormatField(10, 0)) \
    P(Chavepix, String, Campo(u"chavepix"_s, u"chavepix"_s), FormatField(60, 0)) \
    P(Ativo, Boolean, Campo(u"ativo"_s, u"ativo"_s))

// Cnpjipef's width of 18 fits a punctuated CNPJ: 14 digits plus 4 separators. Ativo is only a
// stored flag, so code that lists institutions must filter on it itself.
class TMdfeInstituicaoPagamento : public TqxEntidade
{
    QX_PROPRIEDADES(TMdfeInstituicaoPagamento, QX_PROPS_TMdfeInstituicaoPagamento)
};
