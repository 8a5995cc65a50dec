// Every statement the SQL builder writes, run on real PostgreSQL and MariaDB: the texts parse,
// the inline and the parameter forms store and find the same rows.
#include "ConexaoTeste.h"
#include "TestSupport.h"
#include "qxSQL.h"
#include "unit/tst_SQLEntidades.h"

#include "db/Connection.h"
#include "db/Query.h"

#include <gtest/gtest.h>

#include <functional>

namespace {
// Rebuilds the tables for the dialect under test before each test, then runs the texts made by
// TqxSQL on them. A test asks SqlPedido or SqlProduto for texts, runs them with Executa or Abre,
// and compares what the server stored or found. Parameters travel beside their text, so a
// parameter text has to be run with the list filled along with it; inline texts run with the empty
// default.
class SQLBancoTest : public TesteComBanco
{
protected:
    bool Pg() const { return GetParam() == Dialeto::PostgreSQL; }

    void SetUp() override
    {
        TesteComBanco::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        CriaTabelas();
        m_conexao = ConexaoDeTeste(Banco());
    }

    void CriaTabelas()
    {
        // Singular and plural names are both dropped, whichever dialect runs, since the order and
        // vendor tables are named differently in each.
        for (const QString &t : {u"pedido"_s, u"pedidos"_s, u"vendedor"_s, u"vendedores"_s, u"produto"_s})
            Banco().Executa(u"DROP TABLE IF EXISTS "_s + t);
        if (Pg()) {
            Banco().Executa(u"CREATE TABLE vendedor (codvendedor INTEGER PRIMARY KEY, nome VARCHAR(40))"_s);
            Banco().Executa(u"CREATE TABLE pedido (codpedido SERIAL PRIMARY KEY, cliente VARCHAR(20), "
                            "codvendedor INTEGER, total NUMERIC(15,2), updated_at TIMESTAMP)"_s);
            Banco().Executa(u"CREATE TABLE produto (codproduto SERIAL PRIMARY KEY, descricao VARCHAR(10), "
                            "codgrupo INTEGER, preco NUMERIC(15,2), peso DOUBLE PRECISION, ativo BOOLEAN, cadastro DATE, "
                            "alteracao TIMESTAMP, hora TIME, cnpj VARCHAR(20), obs TEXT, estoque INTEGER, grande BIGINT)"_s);
            // The schema brings this function later; the accent-free comparisons need it.
            Banco().Executa(u"CREATE SCHEMA IF NOT EXISTS programa_mdfe"_s);
            // translate pairs the two strings by position, and a character with no partner is
            // deleted, so both must keep the same length and order: 23 lower-case letters, then
            // their 23 upper-case forms.
            Banco().Executa(u"CREATE OR REPLACE FUNCTION programa_mdfe.remove_acento(text) RETURNS text AS $$"
                            " SELECT translate($1, "
                            "'áàâãäéèêëíìîïóòôõöúùûüçÁÀÂÃÄÉÈÊËÍÌÎÏÓÒÔÕÖÚÙÛÜÇ', "
                            "'aaaaaeeeeiiiiooooouuuucAAAAAEEEEIIIIOOOOOUUUUC') $$ LANGUAGE sql IMMUTABLE"_s);
        } else {
            // This collation ignores case and accents, so on MySQL a plain comparison already
            // finds Café for cafe.
            const QString charset = u" DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_general_ci"_s;
            Banco().Executa(u"CREATE TABLE vendedores (codvendedor INTEGER PRIMARY KEY, nome VARCHAR(40))"_s + charset);
            // The MySQL tables for orders and products also have empresa_id, which the PostgreSQL
            // ones lack; the delete test depends on this difference.
            Banco().Executa(u"CREATE TABLE pedidos (codpedido INTEGER AUTO_INCREMENT PRIMARY KEY, empresa_id INTEGER, "
                            "cliente VARCHAR(20), codvendedor INTEGER, total DECIMAL(15,2), updated_at DATETIME)"_s + charset);
            Banco().Executa(u"CREATE TABLE produto (codproduto INTEGER AUTO_INCREMENT PRIMARY KEY, descricao VARCHAR(10), "
                            "codgrupo INTEGER, preco DECIMAL(15,2), peso DOUBLE, ativo BOOLEAN, cadastro DATE, "
                            "alteracao DATETIME, hora TIME, cnpj VARCHAR(20), obs TEXT, estoque INTEGER, grande BIGINT, "
                            "empresa_id INTEGER)"_s + charset);
        }
    }

    int Executa(const QString &sql, const TqxParams &params = {})
    {
        Query q(m_conexao.get());
        q.SetSQL(sql);
        AplicaParametros(q.GetParams(), params);
        q.ExecSQL();
        return q.RowsAffected();
    }

    // The caller owns the open query, which stands on its first row, so fields can be read at
    // once. It uses m_conexao and must be gone before the fixture is.
    std::unique_ptr<Query> Abre(const QString &sql, const TqxParams &params = {})
    {
        auto q = std::make_unique<Query>(m_conexao.get());
        q->SetSQL(sql);
        AplicaParametros(q->GetParams(), params);
        q->Open();
        return q;
    }

    int Conta(const QString &sql, const TqxParams &params = {}) { return Abre(sql, params)->RecordCount(); }

    // Vendors 1 and 2, and orders 1 to n for company 1 (odd) and 2 (even).
    void InserePedidos(int n)
    {
        Executa(Pg() ? u"INSERT INTO vendedor VALUES (1, 'Rui'), (2, 'Eva')"_s
                     : u"INSERT INTO vendedores VALUES (1, 'Rui'), (2, 'Eva')"_s);
        TObjectList<TPedidoSql> lista;
        for (int i = 1; i <= n; ++i) {
            auto p = std::make_unique<TPedidoSql>();
            p->Codpedido = i;
            // Odd orders get company 1 (2 - 1) and even ones company 2 (2 - 0).
            p->Empresa_id = 2 - i % 2;
            p->Cliente = u"Cliente %1"_s.arg(i);
            // Runs the other way: odd orders go to seller 2, Eva, and even ones to seller 1, Rui.
            p->Codvendedor = i % 2 + 1;
            p->Total = Currency::FromInt(i);
            // Grows with i, so the last order has the latest stamp, which the MaxUpdate and
            // UltimoUpdate checks rely on.
            p->Updated_at = TDateTime(TDateTime::Encode(2024, 1, 1).Value() + i);
            lista.Add(std::move(p));
        }
        QString sql;
        // false writes the entities' own Codpedido, so order i has key i; true, as used for
        // products, leaves the key to the server.
        SqlPedido().InsertList(false, lista, sql);
        Executa(sql);
    }

    TqxSQL<TPedidoSql> SqlPedido() const { return TqxSQL<TPedidoSql>(Pg()); }
    TqxSQL<TProdutoSql> SqlProduto() const { return TqxSQL<TProdutoSql>(Pg()); }

    std::unique_ptr<Connection> m_conexao;
};

// Builds a product whose values are hard to carry through SQL text. Estoque is left unset, so that
// it must come back null.
std::unique_ptr<TProdutoSql> Produto(const QString &descricao, const QString &cnpj, int grupo)
{
    auto p = std::make_unique<TProdutoSql>();
    p->Descricao = descricao;
    p->Cnpj = cnpj;
    p->Codgrupo = grupo;
    p->Preco = Currency::FromDouble(12.5);
    // This double is 0.30000000000000004: written with fewer than 17 digits it would come back as
    // 0.3 and fail the exact comparison.
    p->Peso = 0.1 + 0.2;
    p->Ativo = true;
    p->Cadastro = TDateTime::Encode(2024, 2, 29);
    // The 999 ms must be cut, not rounded: 23:59:58 is expected back, and rounding would give
    // 23:59:59.
    p->Alteracao = TDateTime::Encode(2024, 2, 29, 23, 59, 58, 999);
    p->Hora = TDateTime::Encode(1899, 12, 30, 7, 8, 9);
    p->Obs = NullableString(u"nota"_s);
    // Beyond 32 bits (the unsigned limit is 4294967295), so a narrower step on the way would spoil
    // it.
    p->Grande = 5000000000LL;
    p->Empresa_id = 1;
    return p;
}
} // namespace

TEST_P(SQLBancoTest, InsercaoInlineEComParametrosGravamOMesmo)
{
    // The quote ends a literal and the backslash is an escape in MySQL, so inline text must handle
    // both. The text is longer than descricao's 10 characters, and group 0 tests the foreign key
    // rule.
    const auto produto = Produto(uR"(d'água\x e mais)"_s, u"01.234.567/0001-89"_s, 0);
    TObjectList<TProdutoSql> dois;
    dois.Add(Produto(u"a"_s, QString(), 3));
    dois.Add(Produto(u"b"_s, QString(), 4));
    QString inline_, lista;
    TqxParams params, paramsLista;
    QString comParametros, listaComParametros;
    // One chain fills four texts, each into its own output; the run order below then fixes the
    // rows: 0 inline, 1 with parameters, 2 and 3 the inline list, 4 and 5 the list with
    // parameters.
    SqlProduto()
        .InsertItem(true, *produto, inline_)
        .InsertItem(true, *produto, comParametros, params)
        .InsertList(true, dois, lista)
        .InsertList(true, dois, listaComParametros, paramsLista);
    EXPECT_EQ(Executa(inline_), 1);
    EXPECT_EQ(Executa(comParametros, params), 1);
    EXPECT_EQ(Executa(lista), 2);
    EXPECT_EQ(Executa(listaComParametros, paramsLista), 2);

    QString select;
    SqlProduto().Select(select);
    const auto q = Abre(select + u" ORDER BY p.codproduto"_s);
    ASSERT_EQ(q->RecordCount(), 6);
    QList<QVariantList> linhas;
    for (q->First(); !q->Eof(); q->Next()) {
        QVariantList linha;
        for (int i = 1; i < q->FieldCount(); ++i)   // every column but the generated key
            linha << q->FieldAt(i).Value();
        linhas << linha;
    }
    EXPECT_EQ(linhas[0], linhas[1]);
    EXPECT_EQ(linhas[2], linhas[4]);
    EXPECT_EQ(linhas[3], linhas[5]);

    q->First();
    EXPECT_EQ(q->FieldByName(u"descricao"_s).AsString(), uR"(d'água\x e)"_s) << "cut to the column's 10 characters";
    EXPECT_EQ(q->FieldByName(u"codgrupo"_s).IsNull(), Pg()) << "a zero foreign key is null on PostgreSQL only";
    EXPECT_TRUE(q->FieldByName(u"estoque"_s).IsNull());
    EXPECT_EQ(q->FieldByName(u"peso"_s).AsFloat(), 0.1 + 0.2) << "no digit of the double is lost";
    EXPECT_EQ(q->FieldByName(u"grande"_s).AsLargeInt(), 5000000000LL);
    EXPECT_EQ(q->FieldByName(u"alteracao"_s).AsDateTime(), TDateTime::Encode(2024, 2, 29, 23, 59, 58));
    EXPECT_EQ(q->FieldByName(u"hora"_s).AsDateTime().Time(), QTime(7, 8, 9));
    EXPECT_TRUE(q->FieldByName(u"ativo"_s).AsBoolean());
    EXPECT_EQ(q->FieldByName(u"preco"_s).AsCurrency(), Currency::FromDouble(12.5));
}

TEST_P(SQLBancoTest, InsercaoNoMySqlAtualizaChaveRepetida)
{
    InserePedidos(2);
    TPedidoSql pedido;
    // Key 2 already exists, and passing false below keeps it, so the insert collides on purpose.
    pedido.Codpedido = 2;
    pedido.Empresa_id = 2;
    pedido.Cliente = u"Trocado"_s;
    pedido.Codvendedor = 1;
    QString sql;
    TqxParams params;
    SqlPedido().InsertItem(false, pedido, sql, params);
    if (Pg()) {
        EXPECT_THROW(Executa(sql, params), EDatabaseError) << "PostgreSQL has no duplicate-key update";
    } else {
        Executa(sql, params);
        const auto q = Abre(u"SELECT cliente FROM pedidos WHERE codpedido = 2"_s);
        EXPECT_EQ(q->FieldByName(u"cliente"_s).AsString(), u"Trocado"_s);
        // Still two rows: the insert became an update of order 2 and added nothing.
        EXPECT_EQ(Conta(u"SELECT codpedido FROM pedidos"_s), 2);
    }
}

TEST_P(SQLBancoTest, SelecoesContagemEPaginas)
{
    // One more than the 300 rows of a page, so the second page holds exactly order 301.
    InserePedidos(301);
    QString todos, nomeados, agrupado, contagem, maximo, ultimo, pagina1, pagina2, item, itemParam;
    TqxParams params;
    TPedidoSql chave;
    chave.Codpedido = 10;
    SqlPedido()
        .Select(todos)
        .Select(QStringList{u"cliente"_s, u"nomevendedor"_s}, nomeados)
        .SelectAgrupado({TCampoAgrupado(u"nomevendedor"_s, TCATNenhum), TCampoAgrupado(u"total"_s, TCATSum),
                         TCampoAgrupado(u"codpedido"_s, TCATMax)},
                        agrupado)
        .Count(contagem)
        .MaxUpdate(maximo)
        .UltimoUpdate(ultimo)
        .SelectPaginado(1, pagina1)
        .SelectPaginado(2, pagina2)
        .SelectItem(chave, item)
        .SelectItem(chave, itemParam, params);

    EXPECT_EQ(Conta(todos), 301);
    const auto q = Abre(nomeados + u" ORDER BY p.codpedido"_s);
    EXPECT_EQ(q->FieldByName(u"nomevendedor"_s).AsString(), u"Eva"_s) << "the join is followed";

    // Sorts by the first selected column, the seller's name, so Eva comes before Rui.
    const auto grupos = Abre(agrupado + u" ORDER BY 1"_s);
    ASSERT_EQ(grupos->RecordCount(), 2);
    EXPECT_EQ(grupos->FieldByName(u"nomevendedor"_s).AsString(), u"Eva"_s);
    EXPECT_EQ(grupos->FieldByName(u"codpedido"_s).AsInteger(), 301);
    // Eva has the odd orders, 151 of them, and the first 151 odd numbers add up to 151 * 151 =
    // 22801.
    EXPECT_EQ(grupos->FieldByName(u"total"_s).AsCurrency(), Currency::FromInt(151 * 151)) << "1 + 3 + ... + 301";

    EXPECT_EQ(Abre(contagem)->FieldByName(u"qtd"_s).AsInteger(), 301);
    EXPECT_EQ(Abre(maximo)->FieldByName(u"max"_s).AsDateTime(), TDateTime(TDateTime::Encode(2024, 1, 1).Value() + 301));
    EXPECT_EQ(Abre(ultimo)->FieldByName(u"updated_at"_s).AsDateTime(),
              TDateTime(TDateTime::Encode(2024, 1, 1).Value() + 301));

    const auto primeira = Abre(pagina1);
    EXPECT_EQ(primeira->RecordCount(), 300);
    EXPECT_EQ(primeira->FieldByName(u"codpedido"_s).AsInteger(), 1);
    const auto segunda = Abre(pagina2);
    ASSERT_EQ(segunda->RecordCount(), 1);
    EXPECT_EQ(segunda->FieldByName(u"codpedido"_s).AsInteger(), 301);

    for (const auto &[sql, parametros] : {std::pair{item, TqxParams()}, std::pair{itemParam, params}}) {
        const auto consulta = Abre(sql, parametros);
        ASSERT_EQ(consulta->RecordCount(), 1);
        EXPECT_EQ(consulta->FieldByName(u"cliente"_s).AsString(), u"Cliente 10"_s);
    }
}

// Each operator filters on the server, inline and with parameters alike.
TEST_P(SQLBancoTest, CondicoesFiltramNoServidor)
{
    TObjectList<TProdutoSql> produtos;
    // The three differ in accent, case and number format; the third also gets its own note,
    // status, price and date, so that conditions on those can tell it from the others.
    produtos.Add(Produto(u"Café"_s, u"01.234.567/0001-89"_s, 1));
    produtos.Add(Produto(u"cafe"_s, u"001234"_s, 2));
    produtos.Add(Produto(u"Pão"_s, u"(11) 98765-4321"_s, 0));
    produtos[2]->Obs = nullptr;
    produtos[2]->Ativo = false;
    produtos[2]->Preco = Currency::FromInt(3);
    produtos[2]->Cadastro = TDateTime::Encode(2024, 3, 1);
    QString insert;
    SqlProduto().InsertList(true, produtos, insert);
    Executa(insert);

    TCampoValor hora(u"hora"_s, TCVTTime, twIgual);
    hora.SetAsTime(TDateTime::Encode(1899, 12, 30, 7, 8, 9));
    struct Caso
    {
        TCampoValor condicao;
        int linhas;
    };
    // The counts follow from the three products. The OnlyNumber operators compare digits alone:
    // 01.234.567/0001-89 becomes 01234567000189, which contains 2345670, and (11) 98765-4321
    // becomes 11987654321, which begins with 1198. twLikeEnd leaves the end of the text open, so
    // ca finds Café and cafe. twIgualSemZeros disregards leading zeros, so 0001234 equals 001234.
    // An empty list makes twIn match nothing and twNotIn match all three rows. The 500 ms in
    // alteracao are dropped like the 999 of the products, so the three match.
    const QList<Caso> casos{
        {NovoCampoValor(u"descricao"_s, u"Pão"_s, twIgual), 1},
        {NovoCampoValor(u"descricao"_s, u"Pão"_s, twDiferente), 2},
        {NovoCampoValor(u"preco"_s, 5.0, twMaior), 2},
        {NovoCampoValor(u"preco"_s, 3.0, twMenorIgual), 1},
        {NovoCampoValor(u"descricao"_s, u"cafe"_s, twLikeSemAcento), 2},
        {NovoCampoValor(u"descricao"_s, u"AF"_s, twLikeAll), 2},
        {NovoCampoValor(u"descricao"_s, u"AFE"_s, twLikeAllSemAcento), 2},
        {NovoCampoValor(u"cnpj"_s, u"2345670"_s, twLikeAllOnlyNumber), 1},
        {NovoCampoValor(u"cnpj"_s, u"1198"_s, twLikeEndOnlyNumber), 1},
        {NovoCampoValor(u"descricao"_s, u"ca"_s, twLikeEnd), 2},
        {NovoCampoValor(u"codgrupo"_s, QList<qint32>{1, 2}, twIn), 2},
        {NovoCampoValor(u"descricao"_s, QStringList{u"Pão"_s, u"x"_s}, twNotIn), 2},
        {NovoCampoValor(u"codgrupo"_s, QList<qint32>{}, twIn), 0},
        {NovoCampoValor(u"codgrupo"_s, QList<qint32>{}, twNotIn), 3},
        {NovoCampoValorNulo(u"obs"_s), 1},
        {NovoCampoValorNaoNulo(u"obs"_s), 2},
        {NovoCampoValor(u"cnpj"_s, u"0001234"_s, twIgualSemZeros), 1},
        {NovoCampoValor(u"cadastro"_s, QDate(2024, 3, 1), twIgual), 1},
        {NovoCampoValor(u"alteracao"_s, TDateTime::Encode(2024, 2, 29, 23, 59, 58, 500), twIgual), 3},
        {hora, 3},
        {NovoCampoValor(u"ativo"_s, true, twIgual), 2},
        // 0 is a null foreign key on PostgreSQL (matches nothing) and a plain 0 on MySQL.
        {NovoCampoValor(u"codgrupo"_s, 0, twIgual), Pg() ? 0 : 1},
    };
    QString contagem;
    SqlProduto().Count(contagem);
    for (const Caso &caso : casos) {
        const std::string nome = caso.condicao.Nome().toStdString() + " #" + std::to_string(caso.condicao.TipoWhere());
        QString inline_, comParametros;
        TqxParams params;
        // AddWhere writes the condition without the word where, which is put between it and the
        // count text below.
        TqxRTTI<TProdutoSql>(Pg())
            .AddWhere({caso.condicao}, tAddAnd, inline_)
            .AddWhere({caso.condicao}, tAddAnd, comParametros, params);
        EXPECT_EQ(Abre(contagem + u" where "_s + inline_)->FieldByName(u"qtd"_s).AsInteger(), caso.linhas) << nome;
        EXPECT_EQ(Abre(contagem + u" where "_s + comParametros, params)->FieldByName(u"qtd"_s).AsInteger(), caso.linhas)
            << nome;
    }
}

TEST_P(SQLBancoTest, AlteracoesELeituraPorChave)
{
    InserePedidos(4);
    TPedidoSql pedido;
    pedido.Codpedido = 1;
    pedido.Empresa_id = 1;
    pedido.Cliente = u"Primeiro"_s;
    // Comes back null in both dialects, unlike the product's codgrupo, which stays non-null on
    // MySQL.
    pedido.Codvendedor = 0;
    // The column holds two decimals, so 7.255 reads back as 7.26.
    pedido.Total = Currency::FromDouble(7.255);
    TPedidoSql renomeado;
    renomeado.Codpedido = 1;
    renomeado.Cliente = u"O'Brien"_s;
    // Must not reach the table: the update below names cliente alone, and the total read back is
    // still 7.26.
    renomeado.Total = Currency::FromInt(1);
    QString porEntidade, porNomes, porCondicoes, tabela, existe;
    TqxParams pNomes, pCondicoes, pTabela;
    SqlPedido()
        .Update(pedido, porEntidade)
        .Update(renomeado, QStringList{u"cliente"_s}, porNomes, pNomes)
        .Update({NovoCampoValor(u"total"_s, 99.0, twIgual)},
                {NovoCampoValor(u"codvendedor"_s, 1, twIgual), NovoCampoValor(u"codpedido"_s, 2, twMaior)}, porCondicoes,
                pCondicoes)
        .MontaTable(pedido, tabela, pTabela)
        .MontaVerificaExiste(pedido, existe);
    // The order matters: the update by name has to follow the full one, or Primeiro would
    // overwrite O'Brien.
    EXPECT_EQ(Executa(porEntidade), 1);
    EXPECT_EQ(Executa(porNomes, pNomes), 1);
    EXPECT_EQ(Executa(porCondicoes, pCondicoes), 1) << "only order 4 has seller 1 and a key above 2";

    const auto linha = Abre(tabela, pTabela);
    ASSERT_EQ(linha->RecordCount(), 1);
    EXPECT_EQ(linha->FieldByName(u"cliente"_s).AsString(), u"O'Brien"_s);
    EXPECT_TRUE(linha->FieldByName(u"codvendedor"_s).IsNull());
    EXPECT_EQ(linha->FieldByName(u"total"_s).AsCurrency(), Currency::FromDouble(7.26));
    // Updated_at was not set in pedido, so the full update replaced the date from InserePedidos
    // with null.
    EXPECT_TRUE(linha->FieldByName(u"updated_at"_s).IsNull());
    EXPECT_EQ(Conta(existe), 1);
    EXPECT_EQ(Abre(u"SELECT total FROM %1 WHERE codpedido = 4"_s.arg(Pg() ? u"pedido"_s : u"pedidos"_s))
                  ->FieldByName(u"total"_s).AsCurrency(),
              Currency::FromInt(99));
}

TEST_P(SQLBancoTest, ExclusoesPorCampoECondicoes)
{
    InserePedidos(6);
    const QString tabela = Pg() ? u"pedido"_s : u"pedidos"_s;
    QString porCampo, porCondicoes, porCondicoesInline;
    TqxParams params;
    // Seller 1 has the even orders, all of company 2: the company rule (MySQL only) spares them.
    SqlPedido()
        .Delete(u"codvendedor"_s, 1, 1, porCampo)
        .Delete({NovoCampoValor(u"cliente"_s, u"Cliente 1"_s, twIgual)}, 1, porCondicoes, params)
        .Delete({NovoCampoValor(u"codpedido"_s, QList<qint32>{3, 5}, twIn)}, 0, porCondicoesInline);
    // On MySQL the text asks for seller 1 and company 1, a pair no order has; PostgreSQL ignores
    // the company and deletes orders 2, 4 and 6.
    EXPECT_EQ(Executa(porCampo), Pg() ? 3 : 0);
    EXPECT_EQ(Executa(porCondicoes, params), 1);
    // Company 0 means no company rule: orders 3 and 5 belong to company 1 and are still deleted on
    // MySQL.
    EXPECT_EQ(Executa(porCondicoesInline), 2);
    EXPECT_EQ(Conta(u"SELECT codpedido FROM "_s + tabela), Pg() ? 0 : 3);
}

INSTANTIATE_TEST_SUITE_P(Dialetos, SQLBancoTest, DialetosDeTeste(), NomeDialeto);
