/*
 * Declares the contractor entity, which manifests and payment groups refer to by Codcontratante.
 */
#pragma once

#include "qxEntidade.h"

// The contractor register.
#define QX_PROPS_TMdfeContratante(P) \
    P(Codcontratante, Integer, Campo(u"codcontratante"_s, u"codcontratante"_s), PKPg{}, AutoIncPG{}) \
    P(Empresa_id, Integer, Campo(u"empresa_id"_s, u"empresa_id"_s), IgnorePg{}, FKMy{}) \
    P(Razaosocialnome, String, Campo(u"razaosocialnome"_s, u"razaosocialnome"_s), FormatField(60, 0)) \
    P(Cnpjcpf, String, Campo(u"cnpjcpf"_s, u"cnpjcpf"_s), FormatField(14, 0)) \
    P(Telefone1, String, Campo(u"telefone1"_s, u"telefone1"_s), FormatField(20, 0)) \
    P(Telefone2, String, Campo(u"telefone2"_s, u"telefone2"_s), FormatField(20, 0)) \
    P(Telefone3, String, Campo(u"telefone3"_s, u"telefone3"_s), FormatField(20, 0))

// Cnpjcpf holds either kind of number in one column; its width of 14 fits a bare CNPJ, while a CPF
// fills 11. Punctuation would not fit a CNPJ.
class TMdfeContratante : public TqxEntidade
{
    QX_PROPRIEDADES(TMdfeContratante, QX_PROPS_TMdfeContratante)
};
