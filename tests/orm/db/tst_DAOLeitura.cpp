/*
 * Reads a fixed set of six customers through the data-access object and checks filters, order,
 * grouping, paging, JSON and pooling. Conditions and order build up on the object through chained
 * calls and are spent by the query that runs, except that Count leaves them for the next one. Many
 * tests therefore end with a bare Find, which must return all six rows again if nothing was left
 * behind.
 */
#include "TestSupport.h"
#include "tst_DAOEntidades.h"

#include "db/Connection.h"

namespace {
class TqxDAOLeitura : public TesteDao
{
protected:
    void SetUp() override
    {
        TesteDao::SetUp();
        // Without this check a skipped or failed base SetUp would still go on to the insert.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The expected values below rest on these rows: keys 1 to 6 in this order, cities 1, 2, 1,
        // none, 2, 1, and Bruno and Eva the only inactive ones.
        Executa(u"INSERT INTO cliente_dao (nome, codcidade, limite, ativo) VALUES "
                "('Ana', 1, 100, TRUE), ('Bruno', 2, 200, FALSE), ('Carla', 1, 300, TRUE), "
                "('Davi', NULL, 400, TRUE), ('Eva', 2, 500, FALSE), ('Fábio', 1, 600, TRUE)"_s);
    }

    // Keeps the order of the list, so comparing the result checks the sorting as well.
    static QStringList Nomes(const TObjectList<TClienteDao> &lista)
    {
        QStringList nomes;
        for (const auto &c : lista)
            nomes << c->Nome;
        return nomes;
    }
};

TEST_P(TqxDAOLeitura, CondicoesEOuSeJuntamECountUsaAsMesmas)
{
    // Active leaves Ana, Carla, Davi and Fábio; a limit above 150 drops Ana; the OR group keeps
    // Carla and Fábio by city and Davi by name. The condition on an unmapped column is left out,
    // or the statement would fail.
    const auto filtra = [](iqxDAO<TClienteDao> &dao) -> iqxDAO<TClienteDao> & {
        return dao.AddWhere(u"ativo"_s, true, twIgual)
            .AddWhere(u"limite"_s, 150.0, twMaior)
            .AddWhere(u"coluna_que_nao_existe"_s, u"x"_s, twIgual)
            .AddWhereOr({NovoCampoValor(u"codcidade"_s, 1, twIgual), NovoCampoValor(u"nome"_s, u"Davi"_s, twIgual)});
    };
    auto dao = Dao<TClienteDao>();
    filtra(*dao).Order(u"codigo"_s).Find();
    EXPECT_EQ(Nomes(dao->Itens()), (QStringList{u"Carla"_s, u"Davi"_s, u"Fábio"_s}));
    EXPECT_EQ(dao->Itens()[0]->NomeCidade, u"Campinas"_s);
    EXPECT_EQ(dao->Itens()[0]->Situacao, u"A"_s);

    // Count keeps its conditions for the query that follows.
    auto outro = Dao<TClienteDao>();
    EXPECT_EQ(filtra(*outro).Count(), 3);
    EXPECT_EQ(outro->Find().Itens().Count(), 3);
    // The Find before this one spent the conditions, so all six rows return.
    EXPECT_EQ(outro->Find().Itens().Count(), 6);
}

// Sums limite per city: 200 + 500 = 700 for city 2 and 100 + 300 + 600 = 1000 for city 1. Davi has
// no city and is filtered out before grouping. The last Find has no conditions but is still
// grouped, so his NULL city makes a third group.
TEST_P(TqxDAOLeitura, AgrupadoPoeWhereAntesDoGroupByEOrdemDepois)
{
    auto dao = Dao<TClienteDao>();
    dao->CamposAgrupado({TCampoAgrupado(u"codcidade"_s, TCATNenhum), TCampoAgrupado(u"limite"_s, TCATSum)})
        .AddWhere(u"limite"_s, 50.0, twMaior)
        .AddWhereIsNotNull(u"codcidade"_s)
        .Order(u"limite"_s)
        .Order(NovoCampoOrder(u"codcidade"_s, tcoDecrescente, true))
        .Find();
    // Both orders agree on the result: 700 comes before 1000, and city 2 before city 1 when
    // descending.
    ASSERT_EQ(dao->Itens().Count(), 2);
    EXPECT_EQ(dao->Itens()[0]->Codcidade, 2);
    EXPECT_EQ(dao->Itens()[0]->Limite, Currency::FromInt(700));
    EXPECT_EQ(dao->Itens()[1]->Codcidade, 1);
    EXPECT_EQ(dao->Itens()[1]->Limite, Currency::FromInt(1000));
    // The grouped shape stays for the next query of the object.
    EXPECT_EQ(dao->Find().Itens().Count(), 3);
}

TEST_P(TqxDAOLeitura, LimitesEPaginas)
{
    auto dao = Dao<TClienteDao>();
    EXPECT_EQ(dao->Find(1).Itens().Count(), 1);
    // A limit of 0 means no limit.
    EXPECT_EQ(dao->Find(0).Itens().Count(), 6);
    dao->Order(u"codigo"_s).FindOffset(2, 2);
    EXPECT_EQ(Nomes(dao->Itens()), (QStringList{u"Carla"_s, u"Davi"_s}));

    // The arguments are limit and offset: rows 5 and 6 remain after skipping four. TotalItems
    // counts the whole set, and 4 + 4 reaches past 6, so there is no next page.
    auto ultima = dao->Order(u"codigo"_s).FindPage(4, 4);
    EXPECT_EQ(ultima->TotalItems, 6);
    EXPECT_EQ(Nomes(*ultima->Items), (QStringList{u"Eva"_s, u"Fábio"_s}));
    EXPECT_FALSE(ultima->HasNextPage);

    // Four customers are active and the page ends at 0 + 2, so more remain.
    auto primeira = dao->AddWhere(u"ativo"_s, true, twIgual).Order(u"codigo"_s).FindPage(2, 0);
    EXPECT_EQ(primeira->TotalItems, 4);
    EXPECT_EQ(Nomes(*primeira->Items), (QStringList{u"Ana"_s, u"Carla"_s}));
    EXPECT_TRUE(primeira->HasNextPage);

    // A limit below 1 becomes 1 and a negative offset becomes 0. The filter of the previous page
    // is spent, so one of the six rows comes back.
    auto corrigida = dao->FindPage(0, -5);
    EXPECT_EQ(corrigida->Limit, 1);
    EXPECT_EQ(corrigida->Offset, 0);
    EXPECT_EQ(corrigida->Items->Count(), 1);

    // No match still gives a page with an empty list, not a null one.
    auto vazia = dao->AddWhere(u"nome"_s, u"Ninguém"_s, twIgual).FindPage(10, 0);
    EXPECT_EQ(vazia->TotalItems, 0);
    EXPECT_EQ(vazia->Items->Count(), 0);
    EXPECT_FALSE(vazia->HasNextPage);
    EXPECT_EQ(dao->Count(), 6) << "a page of no rows clears its conditions";
}

TEST_P(TqxDAOLeitura, PaginaJsonEAtualizacoesPelaInterface)
{
    // As the controllers hand it out: the interface, chained, never cast to the class.
    const std::shared_ptr<iqxDAO<TClienteDao>> dao = Dao<TClienteDao>();
    // The active rows are Ana, Carla, Davi and Fábio, so skipping three leaves just one.
    const auto pagina = dao->AddWhere(u"ativo"_s, true, twIgual).Order(u"codigo"_s).FindPage(3, 3);
    EXPECT_EQ(pagina->TotalItems, 4);
    EXPECT_EQ(Nomes(*pagina->Items), (QStringList{u"Fábio"_s}));
    EXPECT_FALSE(pagina->HasNextPage);

    // City 2 holds Bruno and Eva: FirstJson must show the first alone, as an object, and ItensJson
    // both, as an array in query order. The Gzip forms must unpack to the same texts.
    dao->AddWhere(u"codcidade"_s, 2, twIgual).Order(u"codigo"_s).Find();
    const QString primeiro = dao->FirstJson();
    EXPECT_TRUE(primeiro.startsWith(u'{') && primeiro.contains(u"Bruno"_s) && primeiro.contains(u"Santos"_s))
        << primeiro.toStdString();
    EXPECT_FALSE(primeiro.contains(u"Eva"_s));
    EXPECT_EQ(DescompactarTexto(dao->FirstGzip()), primeiro);
    const QString itens = dao->ItensJson();
    EXPECT_TRUE(itens.startsWith(u'[') && itens.indexOf(u"Bruno"_s) < itens.indexOf(u"Eva"_s)) << itens.toStdString();
    EXPECT_EQ(DescompactarTexto(dao->ItensGzip()), itens);

    Executa(u"UPDATE cliente_dao SET updated_at = '2023-01-01 00:00:00'"_s);
    // Only keys 1 and 2 are changed after the start date of the search below.
    Executa(u"UPDATE cliente_dao SET updated_at = '2024-05-01 10:00:00' WHERE codigo <= 2"_s);
    TAtualizacaoApp<TClienteDao> att;
    att.DataInicio = TDateTime::Encode(2024, 1, 1);
    att.Pagina = 1;
    dao->FindUpdate(att);
    EXPECT_EQ(att.QtdRegistros, 2);
    ASSERT_TRUE(att.Dados);
    QStringList alterados = Nomes(*att.Dados);
    // Both rows have the same change time, so the test does not rely on their order.
    alterados.sort();
    EXPECT_EQ(alterados, (QStringList{u"Ana"_s, u"Bruno"_s}));
}

// A statement with more than 200 parameters runs outside the pool of prepared queries, so the
// pool's size for this connection must not grow.
TEST_P(TqxDAOLeitura, MaisDe200ParametrosNaoUsamOPool)
{
    QList<qint32> ate250, ate199;
    for (int i = 1; i <= 250; ++i) {
        ate250 << i;
        if (i <= 199)
            ate199 << i;
    }

    // A baseline, so the checks measure only what these queries add.
    const int antes = TqxPoolQuery::QuantidadeDaConexao(m_conexao.get());
    auto dao = Dao<TClienteDao>();
    EXPECT_EQ(dao->AddWhereIn(u"codigo"_s, ate250).Find().Itens().Count(), 6);
    EXPECT_EQ(TqxPoolQuery::QuantidadeDaConexao(m_conexao.get()), antes);
    // 199 + 1 = 200 parameters: pooled.
    EXPECT_EQ(dao->AddWhereIn(u"codigo"_s, ate199).AddWhereNotIn(u"codigo"_s, QList<qint32>{1}).Find().Itens().Count(), 5);
    // MySQL objects never pool (their wrapper counts as ephemeral).
    EXPECT_EQ(TqxPoolQuery::QuantidadeDaConexao(m_conexao.get()), Pg() ? antes + 1 : antes);
}

// A failed Find must clean up as a successful one does, and its error must arrive as a plain
// Exception carrying the server's text.
TEST_P(TqxDAOLeitura, FindQueFalhaLimpaAsCondicoesEGuardaAMensagem)
{
    auto dao = Dao<TClienteDao>();
    TCampoOrder invalida(u"coluna_que_nao_existe"_s, tcoCrescente);
    // Raw sends the unknown name to the server as it stands, which is what makes the query fail.
    invalida.SetRaw(true);
    dao->AddWhere(u"nome"_s, u"Ana"_s, twIgual).Order(invalida);
    try {
        dao->Find();
        ADD_FAILURE() << "Find devia falhar";
    } catch (const EDatabaseError &) {
        ADD_FAILURE() << "a falha chega como Exception, não como erro de banco";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().contains(u"coluna_que_nao_existe"_s)) << e.Message().toStdString();
    }
    // Neither the filter on Ana nor the invalid order may remain; either would change this result.
    EXPECT_EQ(dao->Find().Itens().Count(), 6);
}

TEST_P(TqxDAOLeitura, SemLinhasFirstEmBrancoECopiasVazias)
{
    auto dao = Dao<TClienteDao>();
    dao->Find();
    auto copias = dao->ItensCopia();
    ASSERT_EQ(copias->Count(), 6);
    // The copies are separate objects with equal values, so changing one leaves the object's own
    // list alone.
    EXPECT_NE((*copias)[0], dao->Itens()[0]);
    EXPECT_EQ((*copias)[0]->Nome, dao->Itens()[0]->Nome);

    dao->AddWhere(u"nome"_s, u"Ninguém"_s, twIgual).Find();
    // With no rows First returns a blank entity rather than null, so callers can read its fields.
    const auto primeiro = dao->First();
    ASSERT_TRUE(primeiro);
    EXPECT_EQ(primeiro->Codigo, 0);
    EXPECT_TRUE(primeiro->Nome.isEmpty());
    EXPECT_EQ(dao->ItensCopia()->Count(), 0);
    EXPECT_EQ(dao->ItensJson(), u"[]"_s);
    EXPECT_EQ(DescompactarTexto(dao->ItensGzip()), u"[]"_s);
}

TEST_P(TqxDAOLeitura, FirstEJsonDoPrimeiro)
{
    auto dao = Dao<TClienteDao>();
    dao->AddWhere(u"nome"_s, u"Bruno"_s, twIgual).Find();
    const auto primeiro = dao->First();
    EXPECT_EQ(primeiro->Nome, u"Bruno"_s);
    EXPECT_EQ(primeiro->NomeCidade, u"Santos"_s);
    EXPECT_FALSE(primeiro->Ativo);
    const QString json = dao->FirstJson();
    // Accepts the JSON with or without a space after the colon.
    EXPECT_TRUE(json.contains(u"\"nome\":\"Bruno\""_s) || json.contains(u"\"nome\": \"Bruno\""_s)) << json.toStdString();
    EXPECT_EQ(DescompactarTexto(dao->FirstGzip()), json);
}

// FindField runs the filtered query and returns one field of its first row, or null for a column
// that does not exist.
TEST_P(TqxDAOLeitura, FindFieldLeOPrimeiroENaoPrendeOFiltro)
{
    auto dao = Dao<TClienteDao>();
    Field *limite = dao->AddWhere(u"nome"_s, u"Bruno"_s, twIgual).FindField(u"limite"_s);
    ASSERT_NE(limite, nullptr);
    EXPECT_EQ(limite->AsCurrency(), Currency::FromInt(200));
    EXPECT_EQ(dao->FindField(u"coluna_que_nao_existe"_s), nullptr);
    // Before: the filtered select stayed as the object's statement and the next query failed.
    EXPECT_EQ(dao->Find().Itens().Count(), 6);
    EXPECT_EQ(dao->AddWhere(u"nome"_s, u"Eva"_s, twIgual).Find().Itens().Count(), 1);
}

TEST_P(TqxDAOLeitura, EmpresaSoFiltraNoMySql)
{
    // Gives Ana and Bruno to company 5. On PostgreSQL there is no such column, so AddEmpresaID
    // filters nothing and six rows are expected.
    if (!Pg())
        Executa(u"UPDATE cliente_dao SET empresa_id = CASE WHEN codigo <= 2 THEN 5 ELSE 7 END"_s);
    auto dao = Dao<TClienteDao>();
    EXPECT_EQ(dao->AddEmpresaID(5).Find().Itens().Count(), Pg() ? 6 : 2);
    // An entity without empresa_id is not filtered either.
    auto lote = Dao<TLoteDao>();
    // The table is empty, so 0 is expected anyway; the point is that the query runs, as a
    // condition on the missing column would make it fail.
    EXPECT_EQ(lote->AddEmpresaID(5).Count(), 0);
}

// ExecuteQuery runs the statement as given: Bruno and Eva, of city 2, get the text. Count then
// keeps its condition, which is why the Find after it returns two rows and not six.
TEST_P(TqxDAOLeitura, ExecuteQueryRodaOComandoESemCondicoes)
{
    auto dao = Dao<TClienteDao>();
    dao->ExecuteQuery(u"UPDATE cliente_dao SET obs = 'x' WHERE codcidade = 2"_s);
    EXPECT_EQ(dao->AddWhere(u"obs"_s, u"x"_s, twIgual).Count(), 2);
    EXPECT_EQ(dao->Find().Itens().Count(), 2);
}

INSTANTIATE_TEST_SUITE_P(Dialetos, TqxDAOLeitura, DialetosDeTeste(), NomeDialeto);
} // namespace
