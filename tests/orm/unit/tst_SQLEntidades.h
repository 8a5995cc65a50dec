#pragma once

// Entities of the SQL builder's tests, shared by the headless and the database tests
// (descriptors inline, so each test program that includes this header has them once).

#include "qxEntidade.h"

using namespace Qt::StringLiterals;

// An order with a joined seller: keys, auto-increment on both dialects, a column that only
// MySQL has, a foreign key and a joined read-only column.
#define QX_PROPS_TPedidoSql(P) \
    P(Codpedido, Integer, Campo(u"codpedido"_s, u"codpedido"_s, u"p"_s), PKPg{}, AutoIncPG{}, PKMy{}, AutoIncMy{}) \
    P(Empresa_id, Integer, Campo(u"empresa_id"_s, u"empresa_id"_s, u"p"_s), IgnorePg{}) \
    P(Cliente, String, Campo(u"Cliente"_s, u"cliente"_s, u"p"_s), FormatField(20, 0)) \
    P(Codvendedor, Integer, Campo(u"codvendedor"_s, u"codvendedor"_s, u"p"_s), FKPg{}, FKMy{}) \
    P(Total, Currency, Campo(u"total"_s, u"total"_s, u"p"_s), FormatField(15, 2)) \
    P(Updated_at, TDateTime, Campo(u"updated_at"_s, u"updated_at"_s, u"p"_s)) \
    P(NomeVendedor, String, Campo(u"nome"_s, u"nome"_s, u"v"_s), AliasCampo(u"nomevendedor"_s), CampoJoinPg{}, \
      CampoJoinMy{})

class TPedidoSql : public TqxEntidade
{
    QX_PROPRIEDADES(TPedidoSql, QX_PROPS_TPedidoSql)
};

inline QX_DESCRITOR(TPedidoSql, "DTO.PedidoSql", QX_PROPS_TPedidoSql, Tabela(u"Pedido"_s, u"pedidos"_s, u"P"_s),
                    RelacionamentoPg(u" LEFT JOIN vendedor v ON v.codvendedor = p.codvendedor"_s),
                    RelacionamentoMy(u" left join vendedores v on v.codvendedor = p.codvendedor"_s))

// A product with a value of every kind and the markers that turn values into null.
#define QX_PROPS_TProdutoSql(P) \
    P(Codproduto, Integer, Campo(u"codproduto"_s, u"codproduto"_s, u"p"_s), PKPg{}, AutoIncPG{}, PKMy{}, AutoIncMy{}) \
    P(Descricao, String, Campo(u"descricao"_s, u"descricao"_s, u"p"_s), FormatField(10, 0), VazioNull{}) \
    P(Codgrupo, Integer, Campo(u"codgrupo"_s, u"codgrupo"_s, u"p"_s), FKPg{}) \
    P(Preco, Currency, Campo(u"preco"_s, u"preco"_s, u"p"_s), FormatField(15, 2)) \
    P(Peso, Double, Campo(u"peso"_s, u"peso"_s, u"p"_s), DoubleZeroNull{}) \
    P(Ativo, Boolean, Campo(u"ativo"_s, u"ativo"_s, u"p"_s), BooleanFalseNull{}) \
    P(Cadastro, TDate, Campo(u"cadastro"_s, u"cadastro"_s, u"p"_s)) \
    P(Alteracao, TDateTime, Campo(u"alteracao"_s, u"alteracao"_s, u"p"_s)) \
    P(Hora, TTime, Campo(u"hora"_s, u"hora"_s, u"p"_s)) \
    P(Cnpj, String, Campo(u"cnpj"_s, u"cnpj"_s, u"p"_s)) \
    P(Obs, NullableString, Campo(u"obs"_s, u"obs"_s, u"p"_s)) \
    P(Estoque, NullableInteger, Campo(u"estoque"_s, u"estoque"_s, u"p"_s)) \
    P(Grande, Int64, Campo(u"grande"_s, u"grande"_s, u"p"_s)) \
    P(Empresa_id, Integer, Campo(u"empresa_id"_s, u"empresa_id"_s, u"p"_s), IgnorePg{})

class TProdutoSql : public TqxEntidade
{
    QX_PROPRIEDADES(TProdutoSql, QX_PROPS_TProdutoSql)
};

inline QX_DESCRITOR(TProdutoSql, "DTO.ProdutoSql", QX_PROPS_TProdutoSql, Tabela(u"produto"_s, u"produto"_s, u"p"_s))

// Two key columns, no alias and no join; on MySQL the second key column is not mapped.
#define QX_PROPS_TItemSql(P) \
    P(Pedido, Integer, Campo(u"pedido"_s, u"pedido"_s), PKPg{}, PKMy{}) \
    P(Item, Integer, Campo(u"item"_s, u""_s), PKPg{}, IgnoreMy{}) \
    P(Quantidade, Double, Campo(u"quantidade"_s, u"quantidade"_s), FormatField(15, 3))

class TItemSql : public TqxEntidade
{
    QX_PROPRIEDADES(TItemSql, QX_PROPS_TItemSql)
};

inline QX_DESCRITOR(TItemSql, "DTO.ItemSql", QX_PROPS_TItemSql, Tabela(u"item_pedido"_s, u"item_pedido"_s))

// A key that is ignored on PostgreSQL and not a key on MySQL: no key on either dialect.
#define QX_PROPS_TSemChaveSql(P) \
    P(Codigo, Integer, Campo(u"codigo"_s, u"codigo"_s), PKPg{}, IgnorePg{}) \
    P(Nome, String, Campo(u"nome"_s, u"nome"_s))

class TSemChaveSql : public TqxEntidade
{
    QX_PROPRIEDADES(TSemChaveSql, QX_PROPS_TSemChaveSql)
};

inline QX_DESCRITOR(TSemChaveSql, "DTO.SemChaveSql", QX_PROPS_TSemChaveSql, Tabela(u"semchave"_s, u"semchave"_s))
