/*
 * Checks the exact SQL text that TqxSQL builds from an entity's descriptor, for PostgreSQL
 * (constructed with true) and MySQL (constructed with false). A table of cases sends one builder
 * call each through the TqxSQLClasse base and compares the complete string, spaces included. The
 * separate tests after it cover bound parameters and their numbering, an entity without a key, and
 * statements that must be refused. Expected texts share the constants for columns, joins and the
 * upsert clause, so one change of spacing or column order in the builder fails many cases
 * together.
 */
#include "TestSupport.h"
#include "qxSQL.h"
#include "tst_SQLEntidades.h"

#include <gtest/gtest.h>

#include <functional>

namespace {
// The filled order behind most expected texts, so a value changed here must be changed in those
// literals too. The total 10.5 comes out as 10.50 because the property declares two decimals, and
// empresa_id 3 can only show up on MySQL.
TPedidoSql Pedido()
{
    TPedidoSql p;
    p.Codpedido = 7;
    p.Empresa_id = 3;
    p.Cliente = u"Ana"_s;
    p.Codvendedor = 2;
    p.Total = Currency::FromDouble(10.5);
    p.Updated_at = TDateTime::Encode(2024, 1, 2, 3, 4, 5);
    // A joined column is read as v.nome but must not be written. With a value set here, a builder
    // that tried to write it would put 'Rui' into an INSERT or UPDATE and fail the comparison.
    p.NomeVendedor = u"Rui"_s;
    return p;
}

// empresa_id is missing here because its property carries IgnorePg. The trailing space belongs to
// the compared text.
const QString kCamposPg = u"p.codpedido, p.cliente, p.codvendedor, p.total, p.updated_at, v.nome as nomevendedor "_s;
const QString kCamposMy =
    u"p.codpedido, p.empresa_id, p.cliente, p.codvendedor, p.total, p.updated_at, v.nome as nomevendedor "_s;
// The descriptor spells the PostgreSQL table "Pedido", the alias "P" and the join in capitals, so
// this lower-case text also pins that the builder folds them. One of the two spaces before "left"
// is the one the join text starts with.
const QString kDePg = u" FROM pedido p  left join vendedor v on v.codvendedor = p.codvendedor "_s;
const QString kDeMy = u" FROM pedidos p  left join vendedores v on v.codvendedor = p.codvendedor "_s;
// Expected when the insert leaves the key out. In MySQL, LAST_INSERT_ID(codpedido) makes the
// existing row's key the connection's last insert id, so the caller can still read the key when
// the insert turns into an update. An insert that carries its keys expects VALUES(codpedido)
// instead, as in insert_lista.
const QString kUpsertMy = u"  ON DUPLICATE KEY UPDATE  codpedido = LAST_INSERT_ID(codpedido), "
                          "empresa_id = VALUES(empresa_id), cliente = VALUES(cliente), "
                          "codvendedor = VALUES(codvendedor), total = VALUES(total), updated_at = VALUES(updated_at) "_s;
} // namespace

// The whole text of each statement kind, per dialect. Appending statements start from an
// empty text here.
struct CasoSql
{
    // Becomes the suffix of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char *nome;
    // Takes the base class, so one function serves the builders of both dialects. It appends to
    // the text it is given.
    std::function<void(const TqxSQLClasse &, QString &)> monta;
    QString pg, my;
};

class SqlTest : public ::testing::TestWithParam<CasoSql> {};

TEST_P(SqlTest, TextoPorDialeto)
{
    // The text is declared inside the loop because the builder appends: a shared one would put the
    // MySQL statement after the PostgreSQL one.
    for (const bool pg : {true, false}) {
        QString sql;
        // The temporary builder lives until the end of this full expression, so the reference
        // passed to monta stays valid during the call.
        GetParam().monta(TqxSQL<TPedidoSql>(pg), sql);
        EXPECT_EQ(sql, pg ? GetParam().pg : GetParam().my) << (pg ? "PostgreSQL" : "MySQL");
    }
}

// Field names match without regard to case and unknown ones are dropped from a SELECT: "Cliente",
// "x", "total" gives p.cliente, p.total. Pages hold 300 rows, so page 3 skips (3 - 1) * 300 = 600;
// PostgreSQL receives the expression, while MySQL, whose OFFSET takes no expression, receives the
// computed 600. A Delete given company 5 adds "and empresa_id = 5" on MySQL only, and company 0
// adds nothing.
INSTANTIATE_TEST_SUITE_P(
    Comandos, SqlTest,
    ::testing::Values(
        CasoSql{"select", [](const TqxSQLClasse &s, QString &t) { s.Select(t); }, u"SELECT "_s + kCamposPg + kDePg,
                u"SELECT "_s + kCamposMy + kDeMy},
        CasoSql{"select_nomeado",
                [](const TqxSQLClasse &s, QString &t) { s.Select(QStringList{u"Cliente"_s, u"x"_s, u"total"_s}, t); },
                u"SELECT p.cliente, p.total "_s + kDePg, u"SELECT p.cliente, p.total "_s + kDeMy},
        CasoSql{"select_item", [](const TqxSQLClasse &s, QString &t) { s.SelectItem(Pedido(), t); },
                u"SELECT "_s + kCamposPg + kDePg + u" where p.codpedido = 7  "_s,
                u"SELECT "_s + kCamposMy + kDeMy + u" where p.codpedido = 7  "_s},
        CasoSql{"select_agrupado",
                [](const TqxSQLClasse &s, QString &t) {
                    // A field without an aggregate is selected plainly and goes to GROUP BY; the
                    // sum does not. When the list holds only aggregates, as in the next case, the
                    // clause is left out altogether.
                    s.SelectAgrupado({TCampoAgrupado(u"cliente"_s, TCATNenhum), TCampoAgrupado(u"total"_s, TCATSum)}, t);
                },
                u"SELECT p.cliente as cliente, sum(p.total) as total "_s + kDePg + u" GROUP BY p.cliente "_s,
                u"SELECT p.cliente as cliente, sum(p.total) as total "_s + kDeMy + u" GROUP BY p.cliente "_s},
        CasoSql{"select_agrupado_sem_grupo",
                [](const TqxSQLClasse &s, QString &t) { s.SelectAgrupado({TCampoAgrupado(u"total"_s, TCATMax)}, t); },
                u"SELECT max(p.total) as total "_s + kDePg, u"SELECT max(p.total) as total "_s + kDeMy},
        CasoSql{"select_paginado", [](const TqxSQLClasse &s, QString &t) { s.SelectPaginado(3, t); },
                u" SELECT "_s + kCamposPg + kDePg + u" ORDER BY p.codpedido    LIMIT 300 OFFSET( 3 - 1) * 300   "_s,
                u" SELECT "_s + kCamposMy + kDeMy + u" ORDER BY p.codpedido    LIMIT 300 OFFSET 600   "_s},
        CasoSql{"count", [](const TqxSQLClasse &s, QString &t) { s.Count(t); },
                u" SELECT count(*) as qtd from pedido p"_s, u" SELECT count(*) as qtd from pedidos p"_s},
        CasoSql{"max_update", [](const TqxSQLClasse &s, QString &t) { s.MaxUpdate(t); },
                u" SELECT max(updated_at) as max from pedido p"_s, u" SELECT max(updated_at) as max from pedidos p"_s},
        CasoSql{"ultimo_update", [](const TqxSQLClasse &s, QString &t) { s.UltimoUpdate(t); },
                u" SELECT max(updated_at) as updated_at FROM pedido p"_s,
                u" SELECT max(updated_at) as updated_at FROM pedidos p"_s},
        CasoSql{"insert_item_sem_autoinc", [](const TqxSQLClasse &s, QString &t) { s.InsertItem(true, Pedido(), t); },
                u"INSERT INTO pedido (cliente, codvendedor, total, updated_at )  VALUES "
                "('Ana', 2, 10.50, '2024-01-02 03:04:05')"_s,
                u"INSERT INTO pedidos (empresa_id, cliente, codvendedor, total, updated_at )  VALUES "
                "(3, 'Ana', 2, 10.50, '2024-01-02 03:04:05')"_s + kUpsertMy},
        CasoSql{"insert_lista",
                [](const TqxSQLClasse &s, QString &t) {
                    // The list owns its entities, which is why each is handed over as a
                    // unique_ptr.
                    TObjectList<TPedidoSql> lista;
                    lista.Add(std::make_unique<TPedidoSql>(Pedido()));
                    // A default entity shows how unset fields are written: the key stays 0, the
                    // seller becomes null because a foreign key of 0 means none, the total is 0.00
                    // and the zero date-time is null.
                    lista.Add(std::make_unique<TPedidoSql>());
                    // Passing false keeps the auto-increment key in the column list, so the rows
                    // bring their own codpedido; insert_item_sem_autoinc passes true and loses
                    // that column.
                    s.InsertList(false, lista, t);
                },
                u"INSERT INTO pedido (codpedido, cliente, codvendedor, total, updated_at )  VALUES "
                "(7, 'Ana', 2, 10.50, '2024-01-02 03:04:05'), (0, '', null, 0.00, null) "_s,
                u"INSERT INTO pedidos (codpedido, empresa_id, cliente, codvendedor, total, updated_at )  VALUES "
                "(7, 3, 'Ana', 2, 10.50, '2024-01-02 03:04:05'), (0, 0, '', null, 0.00, null)   ON DUPLICATE KEY "
                "UPDATE  codpedido = VALUES(codpedido), empresa_id = VALUES(empresa_id), cliente = VALUES(cliente), "
                "codvendedor = VALUES(codvendedor), total = VALUES(total), updated_at = VALUES(updated_at) "_s},
        CasoSql{"monta_table", [](const TqxSQLClasse &s, QString &t) { s.MontaTable(Pedido(), t); },
                u"SELECT codpedido, cliente, codvendedor, total, updated_at  from pedido WHERE codpedido = 7 "_s,
                u"SELECT codpedido, empresa_id, cliente, codvendedor, total, updated_at  from pedidos "
                "WHERE codpedido = 7 "_s},
        CasoSql{"verifica_existe", [](const TqxSQLClasse &s, QString &t) { s.MontaVerificaExiste(Pedido(), t); },
                u"SELECT p.codpedido  from pedido p WHERE p.codpedido = 7 "_s,
                u"SELECT p.codpedido  from pedidos p WHERE p.codpedido = 7 "_s},
        CasoSql{"update", [](const TqxSQLClasse &s, QString &t) { s.Update(Pedido(), t); },
                u"UPDATE pedido SET cliente = 'Ana', codvendedor = 2, total = 10.50, updated_at = '2024-01-02 03:04:05'"
                "  WHERE codpedido = 7 "_s,
                u"UPDATE pedidos SET empresa_id = 3, cliente = 'Ana', codvendedor = 2, total = 10.50, "
                "updated_at = '2024-01-02 03:04:05'  WHERE codpedido = 7 "_s},
        CasoSql{"update_nomeado",
                [](const TqxSQLClasse &s, QString &t) { s.Update(Pedido(), QStringList{u"total"_s, u"codpedido"_s}, t); },
                u"UPDATE pedido SET total = 10.50  WHERE codpedido = 7 "_s,
                u"UPDATE pedidos SET total = 10.50  WHERE codpedido = 7 "_s},
        CasoSql{"update_condicoes",
                [](const TqxSQLClasse &s, QString &t) {
                    // The first list becomes SET and the second WHERE, joined with "and". The
                    // value 1.0 is written as 1.00 because the format comes from the total
                    // property, not from the value passed.
                    s.Update({NovoCampoValor(u"cliente"_s, u"Bia"_s, twIgual)},
                             {NovoCampoValor(u"codvendedor"_s, 2, twIgual), NovoCampoValor(u"total"_s, 1.0, twMaior)}, t);
                },
                u"UPDATE pedido SET cliente = 'Bia'  WHERE codvendedor = 2 and total > 1.00 "_s,
                u"UPDATE pedidos SET cliente = 'Bia'  WHERE codvendedor = 2 and total > 1.00 "_s},
        CasoSql{"delete_campo_empresa", [](const TqxSQLClasse &s, QString &t) { s.Delete(u"CodPedido"_s, 7, 5, t); },
                u"DELETE FROM pedido WHERE codpedido = 7"_s,
                u"DELETE FROM pedidos WHERE codpedido = 7 and empresa_id = 5"_s},
        CasoSql{"delete_campo_sem_empresa", [](const TqxSQLClasse &s, QString &t) { s.Delete(u"codvendedor"_s, 2, 0, t); },
                u"DELETE FROM pedido WHERE codvendedor = 2"_s, u"DELETE FROM pedidos WHERE codvendedor = 2"_s},
        CasoSql{"delete_condicoes",
                [](const TqxSQLClasse &s, QString &t) { s.Delete({NovoCampoValor(u"cliente"_s, u"Ana"_s, twIgual)}, 7, t); },
                u"DELETE FROM pedido WHERE cliente = 'Ana' "_s,
                u"DELETE FROM pedidos WHERE cliente = 'Ana'  and empresa_id = 7"_s},
        CasoSql{"order",
                [](const TqxSQLClasse &s, QString &t) {
                    // The order of the list is the order of sorting, and the alias p comes from
                    // the descriptor.
                    s.Order({NovoCampoOrder(u"total"_s, tcoDecrescente, true), TCampoOrder(u"cliente"_s, tcoCrescente)}, t);
                },
                u"p.total desc, p.cliente asc "_s, u"p.total desc, p.cliente asc "_s}),
    [](const auto &info) { return std::string(info.param.nome); });

// Parameters are numbered in the order they appear in the text, so the SET values take p_0 and p_1
// and the key conditions p_2 and p_3. The names in the text and the positions in the list must
// stay in step.
TEST(SQL, ComParametrosNumeraAtribuicoesAntesDaChave)
{
    TqxParams params;
    QString sql;
    TqxSQL<TPedidoSql>(true).Update({NovoCampoValor(u"cliente"_s, u"Bia"_s, twIgual),
                                     NovoCampoValor(u"total"_s, 20.0, twIgual)},
                                    {NovoCampoValor(u"codpedido"_s, 7, twIgual), NovoCampoValor(u"codvendedor"_s, 2, twIgual)},
                                    sql, params);
    EXPECT_EQ(sql, u"UPDATE pedido SET cliente = :p_0, total = :p_1  WHERE codpedido = :p_2 and codvendedor = :p_3 "_s);
    ASSERT_EQ(params.size(), 4);
    EXPECT_EQ(params[0].Valor, TVariant(u"Bia"_s));
    // The total is a Currency property, yet its parameter is bound as Float.
    EXPECT_EQ(params[1].Tipo, FieldType::Float);
    EXPECT_EQ(params[2].Valor, TVariant(7));
    EXPECT_EQ(params[3].Valor, TVariant(2));

    // One parameter list serves two statements here. Numbering goes on from the list's size, so
    // the select takes p_0 and the update starts at p_1.
    TqxParams doItem;
    QString item, entidade;
    const TqxSQL<TPedidoSql> my(false);
    my.SelectItem(Pedido(), item, doItem);
    EXPECT_EQ(item, u"SELECT "_s + kCamposMy + kDeMy + u" WHERE p.codpedido = :p_0 "_s);
    my.Update(Pedido(), entidade, doItem);
    EXPECT_EQ(entidade, u"UPDATE pedidos SET empresa_id = :p_1, cliente = :p_2, codvendedor = :p_3, total = :p_4, "
                        "updated_at = :p_5  WHERE codpedido = :p_6 "_s);
    // One key for the select, five assignments and one key for the update: 1 + 5 + 1 = 7.
    EXPECT_EQ(doItem.size(), 7);
}

TEST(SQL, SelectItemSemChaveTrazTodasAsLinhas)
{
    QString sql, comParametros;
    TqxParams params;
    // SelectItem returns the builder, so both forms can be chained while writing to separate
    // texts. The only property marked as key is ignored on PostgreSQL, hence no WHERE is written
    // and a caller expecting one row must be ready for many.
    TqxSQL<TSemChaveSql>(true).SelectItem(TSemChaveSql(), sql).SelectItem(TSemChaveSql(), comParametros, params);
    EXPECT_EQ(sql, u"SELECT nome  FROM semchave"_s);
    EXPECT_EQ(comParametros, sql);
    EXPECT_TRUE(params.isEmpty());
}

TEST(SQL, ExclusaoPorCampoSemColunaERecusada)
{
    // Neither an unknown name nor a column the dialect ignores reaches the statement.
    for (const auto &caso : {std::pair{true, u"empresa_id"_s}, std::pair{false, u"1=1 or codpedido"_s}}) {
        const bool pg = caso.first;
        const QString &campo = caso.second;
        // Starts with text from before the call, to show that a refusal leaves the caller's string
        // untouched.
        QString sql = u"anterior"_s;
        // The name is looked up among the mapped columns instead of being pasted into the
        // statement, and the message repeats it exactly as it was passed.
        EXPECT_EQ(mensagemDe<Exception>([&] { TqxSQL<TPedidoSql>(pg).Delete(campo, 1, 0, sql); }),
                  u"O campo \"%1\" não corresponde a nenhuma coluna de TPedidoSql; a exclusão foi recusada."_s.arg(campo));
        EXPECT_EQ(sql, u"anterior"_s);
    }
}

TEST(SQL, AlteracaoOuExclusaoPorCondicaoDesconhecidaERecusada)
{
    TqxParams params;
    // Stands for a parameter of an earlier statement. After the refusal the list must be back to
    // this one entry, not emptied.
    AdicionaParametro(params, FieldType::Integer, TVariant(1));
    QString sql;
    const TqxSQL<TPedidoSql> pg(true);
    // Dropping the condition on empresa_id (ignored on PostgreSQL) would update every order of the seller.
    EXPECT_FALSE(mensagemDe<Exception>([&] {
                     pg.Update({NovoCampoValor(u"cliente"_s, u"x"_s, twIgual)},
                               {NovoCampoValor(u"codvendedor"_s, 2, twIgual), NovoCampoValor(u"empresa_id"_s, 3, twIgual)},
                               sql, params);
                 }).isEmpty());
    EXPECT_EQ(params.size(), 1) << "parameters of the refused statement are taken back";
    EXPECT_EQ(sql, QString());
    // An empty condition list is refused as well, since a DELETE without WHERE would remove every
    // row.
    EXPECT_FALSE(mensagemDe<Exception>([&] { pg.Delete(TCamposValor{}, 0, sql); }).isEmpty());
}
