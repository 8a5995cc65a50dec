/*
 * Declares small entities, each generated from a property list macro. A list calls the macro it
 * receives, P, once per property with the name, the type and then the attributes. QX_PROPRIEDADES
 * takes the list in the class and the .cpp passes the same list to the descriptor, so a property
 * is added in one place only.
 */
#pragma once

#include "qxEntidade.h"

using namespace Qt::StringLiterals;

// Small entities that exercise every attribute and type the mapping reads.

#define QX_PROPS_TItemTeste(P) \
    P(Codigo, Integer, Campo(u"codigo"_s, u"codigo"_s), PKPg{}) \
    P(Descricao, String, Campo(u"descricao"_s, u"descricao"_s))

class TItemTeste : public TqxEntidade
{
    QX_PROPRIEDADES(TItemTeste, QX_PROPS_TItemTeste)
};

// A // comment inside this list would swallow the rest of it, because the backslashes join the
// lines first. Some entries differ from the rest: CodCidade has no Campo, SemCampo has just an
// alias and a format, JsonProprio has blanks and a tab around its JSON name, and Duplicado maps to
// the same column as Codigo. The key mark also depends on the dialect: PKPg on Codigo, PKMy on
// Empresa_id.
#define QX_PROPS_TEntidadeTeste(P) \
    P(Codigo, Integer, Campo(u"Codigo"_s, u"codigo"_s), PKPg{}, AutoIncPG{}) \
    P(Empresa_id, Integer, Campo(u"empresa_id"_s, u"empresa_id"_s), IgnorePg{}, FKMy{}, PKMy{}, AutoIncMy{}) \
    P(CodCidade, Integer) \
    P(Nome, String, Campo(u"nome"_s, u"nome"_s, u"e"_s), FormatField(20, 0), VazioNull{}) \
    P(Cnpj, String, Campo(u"cnpj"_s, u""_s, u"cont"_s, u""_s), AliasCampo(u"Contador_CNPJ"_s), IgnoreMy{}, CampoJoinPg{}) \
    P(SemCampo, String, AliasCampo(u"apelido"_s), FormatField(3, 0)) \
    P(JsonProprio, String, Campo(u"json_col"_s, u"json_col"_s, u""_s, u""_s, u"  MeuJson\t"_s)) \
    P(Ativo, Boolean, Campo(u"ativo"_s, u"ativo"_s)) \
    P(Valor, Double, Campo(u"valor"_s, u"valor"_s), FormatField(15, 2), DoubleZeroNull{}) \
    P(Preco, Currency, Campo(u"preco"_s, u"preco"_s)) \
    P(Grande, Int64, Campo(u"grande"_s, u"grande"_s)) \
    P(Emissao, TDateTime, Campo(u"emissao"_s, u"emissao"_s)) \
    P(Vencimento, TDate, Campo(u"vencimento"_s, u"vencimento"_s)) \
    P(Hora, TTime, Campo(u"hora"_s, u"hora"_s)) \
    P(Foto, String, Campo(u"foto"_s, u"foto"_s), FotoBytea{}) \
    P(Certificado, AnsiString, Campo(u"certificado"_s, u"certificado"_s), PfxPg{}) \
    P(Arquivo, TBlob, Campo(u"arquivo"_s, u"arquivo"_s)) \
    P(Livre, Variant, Campo(u"livre"_s, u"livre"_s)) \
    P(NInteiro, NullableInteger, Campo(u"ninteiro"_s, u"ninteiro"_s)) \
    P(NTexto, NullableString, Campo(u"ntexto"_s, u"ntexto"_s)) \
    P(NLogico, NullableBoolean, Campo(u"nlogico"_s, u"nlogico"_s)) \
    P(NDouble, NullableDouble, Campo(u"ndouble"_s, u"ndouble"_s)) \
    P(NMoeda, NullableCurrency, Campo(u"nmoeda"_s, u"nmoeda"_s)) \
    P(NGrande, NullableInt64, Campo(u"ngrande"_s, u"ngrande"_s)) \
    P(NDataHora, NullableDateTime, Campo(u"ndatahora"_s, u"ndatahora"_s)) \
    P(NData, NullableDate, Campo(u"ndata"_s, u"ndata"_s)) \
    P(NHora, NullableTime, Campo(u"nhora"_s, u"nhora"_s)) \
    P(Principal, Objeto(TItemTeste), Campo(u"principal"_s, u"principal"_s)) \
    P(Itens, Lista(TItemTeste), Campo(u"itens"_s, u"itens"_s)) \
    P(Duplicado, String, Campo(u"codigo"_s, u"codigo"_s))

class TEntidadeTeste : public TqxEntidade
{
    QX_PROPRIEDADES(TEntidadeTeste, QX_PROPS_TEntidadeTeste)
};

#define QX_PROPS_TDerivadaTeste(P) \
    P(Extra, String, Campo(u"extra"_s, u"extra"_s))

// Lists only Extra; Codigo and Descricao come from the base class, which the .cpp names in
// QX_DESCRITOR_FILHO where the other descriptors give a table.
class TDerivadaTeste : public TItemTeste
{
    QX_PROPRIEDADES(TDerivadaTeste, QX_PROPS_TDerivadaTeste)
};
