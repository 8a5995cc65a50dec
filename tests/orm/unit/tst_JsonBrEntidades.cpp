/*
 * Registers the descriptors of the JSON test entities and builds a filled order from fixed values.
 * TJsFilho names TJsPar as its parent, and PedidoExemplo gets its three TJsItem objects from
 * ItemDe.
 */
#include "tst_JsonBrEntidades.h"

QX_DESCRITOR(TJsItem, "DTO.JsItem", QX_PROPS_TJsItem, Tabela(u"item"_s, u"item"_s))
QX_DESCRITOR(TJsPar, "DTO.JsPar", QX_PROPS_TJsPar, Tabela(u"par"_s, u"par"_s))
QX_DESCRITOR_FILHO(TJsFilho, TJsPar, "DTO.JsFilho", QX_PROPS_TJsFilho, Tabela(u"filho"_s, u"filho"_s))
QX_DESCRITOR(TJsVazio, "DTO.JsVazio", QX_PROPS_TJsVazio, Tabela(u"vazio"_s, u"vazio"_s))
QX_DESCRITOR(TJsPedido, "DTO.JsPedido", QX_PROPS_TJsPedido, Tabela(u"pedido"_s, u"pedido"_s))

std::unique_ptr<TJsItem> ItemDe(qint32 codigo, const QString &descricao)
{
    auto item = std::make_unique<TJsItem>();
    item->Codigo = codigo;
    item->Descricao = descricao;
    return item;
}

std::unique_ptr<TJsPedido> PedidoExemplo()
{
    auto p = std::make_unique<TJsPedido>();
    p->Id = 42;
    p->Nome = u"Transportes \"Açaí\"\nLtda"_s;
    p->Valor = 1234.5;
    // FromRaw counts ten-thousandths, so this total is 12345.6789.
    p->Total = Currency::FromRaw(123456789);
    // 2^53 + 1, the first whole number a double can't hold: a detour through floating point would
    // change it.
    p->Grande = 9007199254740993LL;
    p->Ativo = true;
    p->Emissao = TDateTime::Encode(2026, 2, 3, 9, 5, 7);
    p->Vencimento = TDateTime::Encode(2026, 3, 1);
    // Obs, Qtd and Pago are assigned empty, zero and false on purpose, while Peso is left
    // unassigned.
    p->Obs = u""_s;
    p->Qtd = 0;
    p->Pago = false;
    p->Entrega = TDateTime::Encode(2026, 2, 4);
    // The explicit length keeps the zero bytes; without it QByteArray would stop at the first one.
    p->Foto.SetBytes(QByteArray("\x00\x01\xFF", 3));
    p->Digitos = QByteArray("\x07\x00\xFE", 3);
    p->Cnpj = u"11222333000181"_s;
    p->CodCidade = 3550308;
    p->Emailsenha = u"segredo"_s;
    p->Principal = ItemDe(1, u"Cabeça"_s);
    p->Itens->Add(ItemDe(2, u"Soja"_s));
    p->Itens->Add(ItemDe(3, u"Milho"_s));
    return p;
}
