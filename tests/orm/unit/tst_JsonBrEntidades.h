/*
 * Declares the entities from property lists written as macros that take another macro, P.
 * QX_PROPRIEDADES applies each list inside its class and QX_DESCRITOR applies the same list in the
 * .cpp, so a property is added or changed in one place.
 */
#pragma once

#include "qxEntidade.h"

using namespace Qt::StringLiterals;

// Entities for the JSON mapping tests.

#define QX_PROPS_TJsItem(P) \
    P(Codigo, Integer, Campo(u"codigo"_s, u"codigo"_s)) \
    P(Descricao, String, Campo(u"descricao"_s, u"descricao"_s))

class TJsItem : public TqxEntidade
{
    QX_PROPRIEDADES(TJsItem, QX_PROPS_TJsItem)
};

// Two columns a and b, and a class derived from it with c of its own.
#define QX_PROPS_TJsPar(P) \
    P(A, Integer, Campo(u"a"_s, u"a"_s)) \
    P(B, String, Campo(u"b"_s, u"b"_s))

class TJsPar : public TqxEntidade
{
    QX_PROPRIEDADES(TJsPar, QX_PROPS_TJsPar)
};

// Holds only C; A and B arrive through the TJsPar base and must not be repeated here.
#define QX_PROPS_TJsFilho(P) \
    P(C, Boolean, Campo(u"c"_s, u"c"_s))

class TJsFilho : public TJsPar
{
    QX_PROPRIEDADES(TJsFilho, QX_PROPS_TJsFilho)
};

// Expands to nothing, which gives an entity with no properties at all.
#define QX_PROPS_TJsVazio(P)

class TJsVazio : public TqxEntidade
{
    QX_PROPRIEDADES(TJsVazio, QX_PROPS_TJsVazio)
};

// CodCidade is the one property without a Campo, and Cnpj the one with a third Campo argument and
// an alias.
#define QX_PROPS_TJsPedido(P) \
    P(Id, Integer, Campo(u"id"_s, u"id"_s), PKPg{}) \
    P(Nome, String, Campo(u"nome"_s, u"nome"_s)) \
    P(Valor, Double, Campo(u"valor"_s, u"valor"_s)) \
    P(Total, Currency, Campo(u"total"_s, u"total"_s)) \
    P(Grande, Int64, Campo(u"grande"_s, u"grande"_s)) \
    P(Ativo, Boolean, Campo(u"ativo"_s, u"ativo"_s)) \
    P(Emissao, TDateTime, Campo(u"emissao"_s, u"emissao"_s)) \
    P(Vencimento, TDate, Campo(u"vencimento"_s, u"vencimento"_s)) \
    P(Obs, NullableString, Campo(u"obs"_s, u"obs"_s)) \
    P(Qtd, NullableInteger, Campo(u"qtd"_s, u"qtd"_s)) \
    P(Peso, NullableDouble, Campo(u"peso"_s, u"peso"_s)) \
    P(Pago, NullableBoolean, Campo(u"pago"_s, u"pago"_s)) \
    P(Entrega, NullableDateTime, Campo(u"entrega"_s, u"entrega"_s)) \
    P(Foto, TBlob, Campo(u"foto"_s, u"foto"_s)) \
    P(Digitos, Bytes, Campo(u"digitos"_s, u"digitos"_s)) \
    P(Cnpj, String, Campo(u"cnpj"_s, u"cnpj"_s, u"c"_s), AliasCampo(u"Contador_Cnpj"_s)) \
    P(CodCidade, Integer) \
    P(Emailsenha, String, Campo(u"emailsenha"_s, u"emailsenha"_s)) \
    P(Principal, Objeto(TJsItem), Campo(u"principal"_s, u"principal"_s)) \
    P(Itens, Lista(TJsItem), Campo(u"itens"_s, u"itens"_s))

class TJsPedido : public TqxEntidade
{
    QX_PROPRIEDADES(TJsPedido, QX_PROPS_TJsPedido)

public:
    TJsPedido()
    {
        // PedidoExemplo calls Itens->Add straight after construction, so the list must already
        // exist; Principal is created here too, then replaced there by a filled item.
        Principal = std::make_unique<TJsItem>();
        Itens = std::make_unique<TObjectList<TJsItem>>();
    }
};

// A filled order with two items and a main item.
std::unique_ptr<TJsPedido> PedidoExemplo();
// Ownership passes to the caller, who can move the item into Principal or into a list.
std::unique_ptr<TJsItem> ItemDe(qint32 codigo, const QString &descricao);
