/*
 * Maps a toll tag to its plate, supplier and payer, and gives new objects their starting values in
 * the constructor. The CNPJ and CPF columns are sized 18, enough for a punctuated CNPJ, and Placa
 * is sized 8, enough for a plate with its hyphen.
 */
#pragma once

#include "qxEntidade.h"

// A toll tag of the company; a new one is active and paid by the issuer ("Emitente").
#define QX_PROPS_TTagPedagio(P) \
    P(Codtagpedagio, Integer, Campo(u"codtagpedagio"_s, u"codtagpedagio"_s), PKPg{}, AutoIncPG{}) \
    P(Placa, String, Campo(u"placa"_s, u"placa"_s), FormatField(8, 0)) \
    P(Cnpj_fornecedor, String, Campo(u"cnpj_fornecedor"_s, u"cnpj_fornecedor"_s), FormatField(18, 0)) \
    P(Numero_tag, String, Campo(u"numero_tag"_s, u"numero_tag"_s), FormatField(20, 0)) \
    P(Descricao, String, Campo(u"descricao"_s, u"descricao"_s), FormatField(100, 0)) \
    P(Responsavel_pagamento, String, Campo(u"responsavel_pagamento"_s, u"responsavel_pagamento"_s), FormatField(10, 0)) \
    P(Cnpjcpf_responsavel, String, Campo(u"cnpjcpf_responsavel"_s, u"cnpjcpf_responsavel"_s), FormatField(18, 0)) \
    P(Ativo, Boolean, Campo(u"ativo"_s, u"ativo"_s)) \
    P(Created_at, NullableDateTime, Campo(u"created_at"_s, u"created_at"_s)) \
    P(Updated_at, NullableDateTime, Campo(u"updated_at"_s, u"updated_at"_s))

class TTagPedagio : public TqxEntidade
{
    QX_PROPRIEDADES(TTagPedagio, QX_PROPS_TTagPedagio)

public:
    TTagPedagio()
    {
        Ativo = true;
        // The stored value is this exact text, not a code; it has 8 characters and the column's
        // format allows 10.
        Responsavel_pagamento = QStringLiteral("Emitente");
    }
};
