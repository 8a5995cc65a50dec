/*
 * Checks the SQL fragments that TqxRTTI builds from entity metadata, with true selecting
 * PostgreSQL and false MySQL. The operations chain and write into strings passed by the caller;
 * some append to that string and some replace it. Finished texts go to TCacheMetaRTTI under a key
 * of class, dialect and entry, shared by separate TqxRTTI objects. For that reason the cache tests
 * at the end have an entity of their own.
 */
#include "TestSupport.h"
#include "qxRTTI.h"
#include "tst_SQLEntidades.h"

#include <gtest/gtest.h>

namespace {
// Used only by the cache tests, so that no other test fills its entries first.
#define QX_PROPS_TCacheSql(P) \
    P(Codigo, Integer, Campo(u"codigo"_s, u"codigo"_s), PKPg{}, PKMy{}, AutoIncMy{}) \
    P(Nome, String, Campo(u"nome"_s, u"nome"_s))

// Of its two columns, codigo is the one left out of a MySQL insert that skips auto-increment
// columns, which is why the cache test expects a count of 1.
class TCacheSql : public TqxEntidade
{
    QX_PROPRIEDADES(TCacheSql, QX_PROPS_TCacheSql)
};

// No Tabela attribute at all.
#define QX_PROPS_TSemTabelaSql(P) P(Nome, String, Campo(u"nome"_s, u"nome"_s))

class TSemTabelaSql : public TqxEntidade
{
    QX_PROPRIEDADES(TSemTabelaSql, QX_PROPS_TSemTabelaSql)
};
} // namespace

// The unit name and the class name form the start of the cache keys used below,
// DTO.CacheSql.TCacheSql. Changing either one breaks those lookups.
QX_DESCRITOR(TCacheSql, "DTO.CacheSql", QX_PROPS_TCacheSql, Tabela(u"Cache"_s, u"caches"_s, u"C"_s))
QX_DESCRITOR(TSemTabelaSql, "DTO.SemTabelaSql", QX_PROPS_TSemTabelaSql)

namespace {
// Runs one operation on a new TqxRTTI object and returns its text. The string starts empty, so the
// result holds nothing but that operation's output, and a cached text may be served.
template<class T>
QString Texto(bool pg, const std::function<void(const TqxRTTIClasse &, QString &)> &operacao)
{
    QString texto;
    operacao(TqxRTTI<T>(pg), texto);
    return texto;
}
} // namespace

TEST(RTTI, NomeDoTipoEmpresaIdENomeDeCampo)
{
    TqxRTTI<TPedidoSql> pg(true);
    EXPECT_EQ(pg.NomeDoTipo(), u"TPedidoSql"_s);
    EXPECT_TRUE(pg.TemEmpresaID()) << "even where PostgreSQL ignores the column";
    EXPECT_FALSE(TqxRTTI<TItemSql>(true).TemEmpresaID());
    // Lookup ignores case and returns the bare column, without the table alias.
    EXPECT_EQ(pg.GetNomeCampo(u"CLIENTE"_s), u"cliente"_s);
    EXPECT_EQ(pg.GetNomeCampo(u"SemColuna"_s), u"semcoluna"_s) << "no property: the name lower-cased";
    EXPECT_EQ(pg.GetNomeCampo(u"nomevendedor"_s), u"nome"_s) << "found by its result alias";
}

TEST(RTTI, ListaDeSelecaoPorDialeto)
{
    const auto campos = [](const TqxRTTIClasse &r, QString &t) { r.FieldsSelect(t); };
    EXPECT_EQ(Texto<TPedidoSql>(true, campos),
              u"p.codpedido, p.cliente, p.codvendedor, p.total, p.updated_at, v.nome as nomevendedor "_s);
    // MySQL keeps empresa_id, which PostgreSQL leaves out. The joined column comes last and
    // carries its result alias in both.
    EXPECT_EQ(Texto<TPedidoSql>(false, campos),
              u"p.codpedido, p.empresa_id, p.cliente, p.codvendedor, p.total, p.updated_at, v.nome as nomevendedor "_s);

    // A list of names is answered in the order requested, not in declaration order. Unknown names
    // drop out, and so does empresa_id on PostgreSQL, without leaving a stray comma.
    const auto nomeados = [](const TqxRTTIClasse &r, QString &t) {
        r.FieldsSelect(QStringList{u"TOTAL"_s, u"naoexiste"_s, u"empresa_id"_s, u"nomevendedor"_s}, t);
    };
    EXPECT_EQ(Texto<TPedidoSql>(true, nomeados), u"p.total, v.nome as nomevendedor "_s);
    EXPECT_EQ(Texto<TPedidoSql>(false, nomeados), u"p.total, p.empresa_id, v.nome as nomevendedor "_s);
    // When no name survives, the closing space is still written, so the result is one space and
    // not an empty string.
    EXPECT_EQ(Texto<TPedidoSql>(true, [](const TqxRTTIClasse &r, QString &t) { r.FieldsSelect(QStringList{u"x"_s}, t); }),
              u" "_s);
}

TEST(RTTI, TabelaAliasEJuncao)
{
    for (const bool pg : {true, false}) {
        // The join text starts with a leftover word to show that JoinTables replaces its output.
        // The table names inside the join follow the dialect too: vendedor on PostgreSQL,
        // vendedores on MySQL.
        QString comAlias, semAlias, juncao = u"lixo"_s;
        TqxRTTI<TPedidoSql>(pg).TableName(comAlias, true).TableName(semAlias, false).JoinTables(juncao);
        EXPECT_EQ(comAlias, pg ? u"pedido p"_s : u"pedidos p"_s);
        EXPECT_EQ(semAlias, pg ? u"pedido"_s : u"pedidos"_s);
        EXPECT_EQ(juncao, pg ? u" left join vendedor v on v.codvendedor = p.codvendedor"_s
                             : u" left join vendedores v on v.codvendedor = p.codvendedor"_s);
    }
    QString semJuncao = u"lixo"_s, tabela = u"antes"_s, vazia;
    // An entity with no join must clear the output, or the leftover word would end up in the
    // query.
    TqxRTTI<TItemSql>(true).JoinTables(semJuncao).TableName(tabela, true);
    EXPECT_EQ(semJuncao, QString());
    EXPECT_EQ(tabela, u"item_pedido"_s) << "replaced, not appended; no alias to add";
    // With no table attribute the name stays empty, even though the alias was asked for.
    TqxRTTI<TSemTabelaSql>(true).TableName(vazia, true);
    EXPECT_EQ(vazia, QString());
}

TEST(RTTI, AddWhereDescartaColunasDesconhecidasOuIgnoradas)
{
    // Mixed-case names still find their property; unknown ones are dropped.
    QString texto;
    // This overload writes values into the text as literals, quoting strings. Dropping the second
    // condition must also drop its connector, so no trailing "and" is left.
    TqxRTTI<TPedidoSql>(true).AddWhere({NovoCampoValor(u"CLIENTE"_s, u"Ana"_s, twIgual),
                                        NovoCampoValor(u"naoexiste"_s, 1, twIgual)},
                                       tAddAnd, texto);
    EXPECT_EQ(texto, u"(p.cliente = 'Ana')"_s);

    // The same two conditions run through both dialects and both connectors. PostgreSQL keeps one
    // of them, MySQL keeps both.
    const TCamposValor duas{NovoCampoValor(u"codpedido"_s, 1, twMaior), NovoCampoValor(u"empresa_id"_s, 3, twIgual)};
    QString pg, my, ou;
    TqxRTTI<TPedidoSql>(true).AddWhere(duas, tAddAnd, pg);
    TqxRTTI<TPedidoSql>(false).AddWhere(duas, tAddAnd, my);
    TqxRTTI<TPedidoSql>(false).AddWhere(duas, tAddOr, ou);
    EXPECT_EQ(pg, u"(p.codpedido > 1)"_s) << "empresa_id is ignored on PostgreSQL";
    EXPECT_EQ(my, u"(p.codpedido > 1 and p.empresa_id = 3)"_s);
    EXPECT_EQ(ou, u"(p.codpedido > 1 or p.empresa_id = 3)"_s);

    QString nenhuma;
    TqxParams params;
    // With every condition dropped the parentheses are still written and no parameter is added, so
    // a caller cannot detect this case by testing for an empty text.
    TqxRTTI<TPedidoSql>(true).AddWhere({NovoCampoValor(u"x"_s, 1, twIgual)}, tAddOr, nenhuma, params);
    EXPECT_EQ(nenhuma, u"()"_s);
    EXPECT_TRUE(params.isEmpty());
}

TEST(RTTI, AddWhereComParametrosContinuaALista)
{
    TqxParams params;
    // One parameter is already in the list, so numbering has to go on from :p_1. Restarting at
    // :p_0 would bind the new conditions to the old value.
    AdicionaParametro(params, FieldType::Integer, TVariant(1));
    QString texto;
    TqxRTTI<TPedidoSql>(false).AddWhere({NovoCampoValor(u"cliente"_s, u"An"_s, twLikeEnd),
                                         NovoCampoValor(u"codvendedor"_s, QList<qint32>{2, 3}, twIn)},
                                        tAddAnd, texto, params);
    EXPECT_EQ(texto, u"(p.cliente like :p_1 and p.codvendedor in (:p_2, :p_3))"_s);
    // One earlier parameter, one for the like and one for each of the two values of the in list
    // make four.
    ASSERT_EQ(params.size(), 4);
    // The wildcard goes into the bound value, turning An into An%, and the SQL text holds just the
    // placeholder.
    EXPECT_EQ(params[1].Valor, TVariant(u"An%"_s));
}

TEST(RTTI, WhereUpdateSemAliasERecusaCondicaoQueAmpliaria)
{
    QString texto;
    TqxParams params;
    // With an empty parameter list the placeholders start at 0 and follow the order of the
    // conditions.
    TqxRTTI<TItemSql>(true).WhereUpdate({NovoCampoValor(u"pedido"_s, 1, twIgual), NovoCampoValor(u"item"_s, 2, twIgual)},
                                        texto, params);
    EXPECT_EQ(texto, u"pedido = :p_0 and item = :p_1 "_s);

    // Leaving out an unknown or ignored condition would update or delete more rows than asked.
    for (const QString &coluna : {u"naoexiste"_s, u"item"_s}) {
        // The second name, item, is accepted on PostgreSQL above but ignored on MySQL, so the
        // dialect alone decides whether the same request is refused.
        QString parcial;
        TqxParams antes;
        const QString msg = mensagemDe<Exception>([&] {
            TqxRTTI<TItemSql>(false).WhereUpdate(
                {NovoCampoValor(u"pedido"_s, 1, twIgual), NovoCampoValor(coluna, 2, twIgual)}, parcial, antes);
        });
        EXPECT_EQ(msg, u"A condição sobre \"%1\" não corresponde a nenhuma coluna de TItemSql; a alteração ou "
                       "exclusão foi recusada para não atingir outros registros."_s.arg(coluna));
        // The valid condition on pedido comes first, yet neither output may hold any part of it
        // after the refusal. A caller that catches the error keeps clean buffers.
        EXPECT_TRUE(antes.isEmpty());
        EXPECT_EQ(parcial, QString());
    }
    QString vazio;
    // An empty condition list is refused as well, with its own message, here through the overload
    // that takes no parameter list.
    EXPECT_EQ(mensagemDe<Exception>([&] { TqxRTTI<TItemSql>(true).WhereUpdate({}, vazio); }),
              u"Nenhuma condição foi informada para alterar ou excluir registros de TItemSql; a operação foi "
              "recusada para não atingir a tabela inteira."_s);
}

TEST(RTTI, OrdenacaoRawDesconhecidaESemAlias)
{
    // A raw name need not match a property. It is lower-cased and kept with its own prefix, so
    // X.Apelido becomes x.apelido, while the unknown name without the raw flag is dropped.
    TCampoOrder bruto(u"X.Apelido"_s, tcoDecrescente);
    bruto.SetRaw(true);
    QString texto;
    // The last argument of NovoCampoOrder decides the table prefix: true gives p.cliente, false
    // gives plain total.
    TqxRTTI<TPedidoSql>(true).FieldsOrder({NovoCampoOrder(u"Cliente"_s, tcoCrescente, true), bruto,
                                           TCampoOrder(u"naoexiste"_s, tcoCrescente),
                                           NovoCampoOrder(u"total"_s, tcoDecrescente, false)},
                                          texto);
    EXPECT_EQ(texto, u"p.cliente asc, x.apelido desc, total desc "_s);

    // A raw name is still only a column name.
    for (const QString &expressao : {u"COUNT(*)"_s, u"p.total; delete from pedido"_s}) {
        // A function call and a second statement must both raise an error, because a raw name goes
        // into the SQL text without being matched to a property.
        TCampoOrder hostil(expressao, tcoCrescente);
        hostil.SetRaw(true);
        QString recusado;
        EXPECT_TRUE(mensagemDe<Exception>([&] { TqxRTTI<TPedidoSql>(true).FieldsOrder({hostil}, recusado); })
                        .startsWith(u"Ordenação inválida"_s));
    }

    QString vazio;
    // One name is unknown and the other is ignored on PostgreSQL. Unlike the select list, no
    // closing space is written when nothing remains.
    TqxRTTI<TPedidoSql>(true).FieldsOrder({TCampoOrder(u"naoexiste"_s, tcoCrescente),
                                           TCampoOrder(u"empresa_id"_s, tcoCrescente)},
                                          vazio);
    EXPECT_EQ(vazio, QString()) << "nothing to order by leaves the text empty";
}

TEST(RTTI, AgrupamentoListaSoColunasSimples)
{
    // Mixes plain columns, three aggregates, a joined column and an unknown name, so one list
    // shows how each kind is treated in both clauses.
    const TCamposAgrupado grupos{TCampoAgrupado(u"Cliente"_s, TCATNenhum), TCampoAgrupado(u"total"_s, TCATSum),
                                 TCampoAgrupado(u"codpedido"_s, TCATMax), TCampoAgrupado(u"updated_at"_s, TCATMin),
                                 TCampoAgrupado(u"nomevendedor"_s, TCATNenhum), TCampoAgrupado(u"x"_s, TCATNenhum)};
    QString campos, grupo;
    // The same list feeds both calls because SQL wants the selected columns that are not
    // aggregated in the group by. The aggregates appear in the select alone, and the joined column
    // is grouped as v.nome, not by its alias.
    TqxRTTI<TPedidoSql>(true).FieldsSelect(grupos, campos).GroupFields(grupos, grupo);
    EXPECT_EQ(campos, u"p.cliente as cliente, sum(p.total) as total, max(p.codpedido) as codpedido, "
                      "min(p.updated_at) as updated_at, v.nome as nomevendedor "_s);
    EXPECT_EQ(grupo, u"p.cliente, v.nome "_s);
}

TEST(RTTI, ColunasDeInsercaoChaveEUpsert)
{
    const auto insercao = [](bool ignora) {
        // The inner lambda copies ignora, since it is called after the outer parameter has gone
        // out of scope.
        return [ignora](const TqxRTTIClasse &r, QString &t) { r.FieldsInsert(ignora, t); };
    };
    EXPECT_EQ(Texto<TPedidoSql>(true, insercao(false)), u"codpedido, cliente, codvendedor, total, updated_at "_s);
    EXPECT_EQ(Texto<TPedidoSql>(true, insercao(true)), u"cliente, codvendedor, total, updated_at "_s);
    EXPECT_EQ(Texto<TPedidoSql>(false, insercao(true)), u"empresa_id, cliente, codvendedor, total, updated_at "_s);
    // Ties the count to the list itself by splitting the text at its commas. On PostgreSQL that
    // gives 5 columns, or 4 when the auto-increment key is skipped. A mismatch would give an
    // insert with more or fewer values than columns.
    for (const bool pg : {true, false})
        for (const bool ignora : {true, false})
            EXPECT_EQ(TqxRTTI<TPedidoSql>(pg).QtdCamposInsert(ignora),
                      Texto<TPedidoSql>(pg, insercao(ignora)).split(u',').size())
                << pg << ignora;

    EXPECT_EQ(Texto<TPedidoSql>(true, [](const TqxRTTIClasse &r, QString &t) { r.FieldsChave(t); }),
              u"p.codpedido "_s);
    // TItemSql has a two-column key on PostgreSQL and only pedido on MySQL, where item is ignored.
    // A class with no key yields a single space.
    EXPECT_EQ(Texto<TItemSql>(true, [](const TqxRTTIClasse &r, QString &t) { r.FieldsChave(t); }), u"pedido, item "_s);
    EXPECT_EQ(Texto<TItemSql>(false, [](const TqxRTTIClasse &r, QString &t) { r.OrderByPKs(t); }), u"pedido "_s);
    EXPECT_EQ(Texto<TSemChaveSql>(true, [](const TqxRTTIClasse &r, QString &t) { r.OrderByPKs(t); }), u" "_s);

    QString upsertPg = u"lixo"_s, upsertMy, upsertMyTodos;
    // PostgreSQL gets no upsert text here, and the leftover word must be cleared.
    TqxRTTI<TPedidoSql>(true).FieldsUpsert(true, upsertPg);
    TqxRTTI<TPedidoSql>(false).FieldsUpsert(true, upsertMy).FieldsUpsert(false, upsertMyTodos);
    EXPECT_EQ(upsertPg, QString());
    // In MySQL, assigning LAST_INSERT_ID(codpedido) makes a later LAST_INSERT_ID() return the id
    // of the row that was updated. With false the key is assigned like the other columns.
    EXPECT_EQ(upsertMy, u"codpedido = LAST_INSERT_ID(codpedido), empresa_id = VALUES(empresa_id), "
                        "cliente = VALUES(cliente), codvendedor = VALUES(codvendedor), total = VALUES(total), "
                        "updated_at = VALUES(updated_at) "_s);
    EXPECT_TRUE(upsertMyTodos.startsWith(u"codpedido = VALUES(codpedido), empresa_id"_s)) << upsertMyTodos.toStdString();
}

TEST(RTTI, CacheGuardaPorClasseDialetoEEntrada)
{
    TqxRTTI<TCacheSql> pg(true);
    QString comAlias, semAlias;
    // The alias flag is part of the entry name, so the two forms are stored separately and cannot
    // overwrite each other.
    pg.TableName(comAlias, true).TableName(semAlias, false);
    QString guardado;
    ASSERT_TRUE(TCacheMetaRTTI::Obter(u"DTO.CacheSql.TCacheSql|True|TableNameTrue"_s, guardado));
    EXPECT_EQ(guardado, u"cache c"_s);
    ASSERT_TRUE(TCacheMetaRTTI::Obter(u"DTO.CacheSql.TCacheSql|True|TableNameFalse"_s, guardado));
    EXPECT_EQ(guardado, u"cache"_s);
    // The table name was not requested for MySQL, and the PostgreSQL entry must not answer for it.
    // The variable still holds "cache" from the previous lookup, which shows that a miss clears
    // it.
    EXPECT_FALSE(TCacheMetaRTTI::Obter(u"DTO.CacheSql.TCacheSql|False|TableNameTrue"_s, guardado));
    EXPECT_EQ(guardado, QString()) << "a miss empties the output";

    QString campos, insercao, chave, ordem, juncao, upsert;
    TqxRTTI<TCacheSql> my(false);
    // Each operation runs once so that it stores its entry, and the loop below then looks for the
    // matching key.
    my.FieldsSelect(campos).FieldsInsert(true, insercao).FieldsChave(chave).OrderByPKs(ordem).JoinTables(juncao);
    my.FieldsUpsert(true, upsert);
    EXPECT_EQ(my.QtdCamposInsert(true), 1);
    const QString prefixo = u"DTO.CacheSql.TCacheSql|False|"_s;
    for (const QString &entrada : {u"FieldsSelect"_s, u"FieldsInsertTrue"_s, u"QtdCamposInsertTrue"_s,
                                   u"FieldsChave"_s, u"OrderByPKs"_s, u"JoinTables"_s, u"FieldsUpsertTrue"_s})
        EXPECT_TRUE(TCacheMetaRTTI::Obter(prefixo + entrada, guardado)) << entrada.toStdString();
    EXPECT_TRUE(TCacheMetaRTTI::Obter(prefixo + u"QtdCamposInsertTrue"_s, guardado));
    // The count is cached as text like the other entries. Only nome is left once the
    // auto-increment key is skipped.
    EXPECT_EQ(guardado, u"1"_s);
    EXPECT_FALSE(TCacheMetaRTTI::Obter(u"DTO.CacheSql.TCacheSql|True|FieldsUpsertTrue"_s, guardado))
        << "PostgreSQL has no upsert entry";
}

TEST(RTTI, CacheServeOTextoGuardadoSoComSaidaVazia)
{
    // Entries stored under the keys show which key each operation reads.
    const QString prefixo = u"DTO.CacheSql.TCacheSql|True|"_s;
    // These texts could not come from the metadata, so finding one in an output proves it was read
    // from the cache. They stay stored after this test, and a later PostgreSQL test on TCacheSql
    // would receive them.
    TCacheMetaRTTI::Guardar(prefixo + u"FieldsSelect"_s, u"guardado_select"_s);
    TCacheMetaRTTI::Guardar(prefixo + u"FieldsInsertFalse"_s, u"guardado_insert"_s);
    TCacheMetaRTTI::Guardar(prefixo + u"QtdCamposInsertFalse"_s, u"nao e numero"_s);
    TCacheMetaRTTI::Guardar(prefixo + u"OrderByPKs"_s, u"guardado_ordem"_s);
    TqxRTTI<TCacheSql> r(true);
    // Two outputs start with text. OrderByPKs replaces its output, so "xx" gives way to the stored
    // order, while FieldsSelect appends, so "a, " is kept and the stored select is passed over.
    QString campos, insercao, ordem = u"xx"_s, maisCampos = u"a, "_s;
    r.FieldsSelect(campos).FieldsInsert(false, insercao).OrderByPKs(ordem).FieldsSelect(maisCampos);
    EXPECT_EQ(campos, u"guardado_select"_s);
    EXPECT_EQ(insercao, u"guardado_insert"_s);
    EXPECT_EQ(ordem, u"guardado_ordem"_s);
    EXPECT_EQ(maisCampos, u"a, codigo, nome "_s) << "a text that is not empty is computed and appended to";
    // A stored count that is not a number reads as 0 and is not recomputed, although the class has
    // two columns.
    EXPECT_EQ(r.QtdCamposInsert(false), 0);
}
