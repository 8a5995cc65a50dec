/*
 * Declares the insurance-policy entity from one property list, which the class uses for its
 * members and the descriptor in the .cpp uses for the column mapping. A property added to the list
 * therefore reaches both without a second edit.
 */
#pragma once

#include "qxEntidade.h"

// A reusable cargo-insurance policy; a new one is active.
#define QX_PROPS_TApoliceSeguro(P) \
    P(Codapolice, Integer, Campo(u"codapolice"_s, u"codapolice"_s), PKPg{}, AutoIncPG{}) \
    P(Codseguradora, NullableInteger, Campo(u"codseguradora"_s, u"codseguradora"_s), FKPg{}) \
    P(Responsavel, String, Campo(u"responsavel"_s, u"responsavel"_s), FormatField(15, 0)) \
    P(Cnpjcpf_responsavel, String, Campo(u"cnpjcpf_responsavel"_s, u"cnpjcpf_responsavel"_s), FormatField(18, 0)) \
    P(Numero_apolice, String, Campo(u"numero_apolice"_s, u"numero_apolice"_s), FormatField(20, 0)) \
    P(Descricao, String, Campo(u"descricao"_s, u"descricao"_s), FormatField(255, 0)) \
    P(Ativo, Boolean, Campo(u"ativo"_s, u"ativo"_s)) \
    P(Created_at, NullableDateTime, Campo(u"created_at"_s, u"created_at"_s)) \
    P(Updated_at, NullableDateTime, Campo(u"updated_at"_s, u"updated_at"_s))

// Codseguradora is nullable, so a policy can exist without an insurer; check it for null before
// looking the insurer up.
class TApoliceSeguro : public TqxEntidade
{
    QX_PROPRIEDADES(TApoliceSeguro, QX_PROPS_TApoliceSeguro)

public:
    // This runs for each default-constructed object, so a blank entity also has Ativo true. Use
    // Codapolice, not Ativo, to tell whether a policy is stored.
    TApoliceSeguro() { Ativo = true; }
};
