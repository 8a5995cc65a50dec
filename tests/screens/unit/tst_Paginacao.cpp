/*
 * Checks the arithmetic of a paged list and the SQL condition built from a search field, an
 * operator and typed text. Two tables of cases feed CalculaPaginas and CondicaoPesquisa, and a
 * last test covers the helpers that sort field types into groups, list a group's operators and
 * tidy a column label. Conditions are compared character by character, so the double blanks in the
 * expected texts count.
 */
#include "TestSupport.h"
#include "uPaginacao.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct CasoPaginas
{
    const char *nome;
    int total, pagina, itens;
    // Record numbers start at 1 and the last one stops at the total: page 3 of 60 records by 25
    // runs from (3 - 1) * 25 + 1 = 51 to 60, not 75. With no records there is still one page, but
    // both record numbers are 0.
    int paginaTotal, inicial, final;
    // Page numbers for five buttons in a row. Page 7 of 20 sits in the middle of 5 to 9; near the
    // ends the row shifts, so page 2 gives 1 to 5 and page 19 gives 16 to 20. With three pages the
    // row ends at 3 and starts at -1, and numbers below 1 name no page.
    std::array<int, 5> botoes;
};

class PaginasTest : public ::testing::TestWithParam<CasoPaginas> {};

TEST_P(PaginasTest, Calcula)
{
    const CasoPaginas &c = GetParam();
    const TPaginas p = CalculaPaginas(c.total, c.pagina, c.itens);
    EXPECT_EQ(p.paginaTotal, c.paginaTotal);
    EXPECT_EQ(p.registroInicial, c.inicial);
    EXPECT_EQ(p.registroFinal, c.final);
    EXPECT_EQ(p.botoes, c.botoes);
}

// The row with 0 items per page expects the result for 25: 30 records make 2 pages, and the first
// ends at record 25.
INSTANTIATE_TEST_SUITE_P(
    Casos, PaginasTest,
    ::testing::Values(CasoPaginas{"ultima_de_tres", 60, 3, 25, 3, 51, 60, {-1, 0, 1, 2, 3}},
                      CasoPaginas{"primeira_de_tres", 60, 1, 25, 3, 1, 25, {-1, 0, 1, 2, 3}},
                      CasoPaginas{"meio_de_vinte", 500, 7, 25, 20, 151, 175, {5, 6, 7, 8, 9}},
                      CasoPaginas{"inicio_de_vinte", 500, 2, 25, 20, 26, 50, {1, 2, 3, 4, 5}},
                      CasoPaginas{"fim_de_vinte", 500, 19, 25, 20, 451, 475, {16, 17, 18, 19, 20}},
                      CasoPaginas{"pagina_incompleta", 101, 5, 25, 5, 101, 101, {1, 2, 3, 4, 5}},
                      // Four pages from the first: the fifth button names a page that is not there.
                      CasoPaginas{"quatro_paginas", 100, 1, 25, 4, 1, 25, {1, 2, 3, 4, 5}},
                      CasoPaginas{"vazio", 0, 1, 25, 1, 0, 0, {-3, -2, -1, 0, 1}},
                      CasoPaginas{"itens_invalidos", 30, 1, 0, 2, 1, 25, {-2, -1, 0, 1, 2}}),
    [](const auto &info) { return std::string(info.param.nome); });

std::vector<TCampoPesquisa> CamposDeTeste()
{
    return {{u"Nome"_s, u"p.nome"_s, TGrupoCampo::Texto},
            {u"Cidade"_s, u"c.nomecidade"_s, TGrupoCampo::Texto},
            {u"Valor"_s, u"p.valor"_s, TGrupoCampo::Numero},
            {u"Nascimento"_s, u"p.nascimento"_s, TGrupoCampo::Data},
            {u"Ativo"_s, u"p.ativo"_s, TGrupoCampo::Booleano}};
}

struct CasoCondicao
{
    const char *nome;
    QString campo, operador, texto;
    // Empty when the text gives no usable condition, such as blanks, letters for a number or a day
    // that does not exist.
    QString esperada;
    // Chooses how a backslash is written: doubled in a plain literal for MySQL, doubled inside an
    // E'' literal for PostgreSQL.
    bool mysql = false;
};

class CondicaoPesquisaTest : public ::testing::TestWithParam<CasoCondicao> {};

TEST_P(CondicaoPesquisaTest, Monta)
{
    const CasoCondicao &c = GetParam();
    EXPECT_EQ(CondicaoPesquisa(CamposDeTeste(), c.campo, c.operador, c.texto, c.mysql), c.esperada);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, CondicaoPesquisaTest,
    ::testing::Values(
        CasoCondicao{"entre_numeros", u"Valor"_s, u"Entre"_s, u"10*20"_s, u" p.valor >= 10  and  p.valor <= 20 "_s},
        CasoCondicao{"entre_terceiro_termo_ignorado", u"Valor"_s, u"Entre"_s, u"10 20 30"_s,
                     u" p.valor >= 10  and  p.valor <= 20 "_s},
        CasoCondicao{"texto_em_todos", u"Todos"_s, QString(), u"ab cd"_s,
                     u"(  p.nome ilike '%ab%'  or  c.nomecidade ilike '%ab%'  ) and "
                     u"(  p.nome ilike '%cd%'  or  c.nomecidade ilike '%cd%'  )"_s},
        CasoCondicao{"dois_brancos_e_asterisco", u"Nome"_s, u"Contém"_s, u"  ab  *cd "_s,
                     u"(  p.nome ilike '%ab%'  ) and (  p.nome ilike '%cd%'  )"_s},
        CasoCondicao{"barras_guardam_brancos", u"Nome"_s, u"Igual"_s, u"|são paulo|"_s, u"(  p.nome = 'são paulo'  )"_s},
        CasoCondicao{"aspas_dobradas", u"Nome"_s, u"Igual"_s, u"D'Ávila"_s, u"(  p.nome = 'D''Ávila'  )"_s},
        CasoCondicao{"barra_invertida_no_mysql", u"Nome"_s, u"Igual"_s, u"a\\'b"_s, u"(  p.nome = 'a\\\\''b'  )"_s, true},
        CasoCondicao{"barra_invertida_no_postgres", u"Nome"_s, u"Igual"_s, u"a\\b"_s, uR"((  p.nome = E'a\\b'  ))"_s},
        CasoCondicao{"curingas_e_barra_valem_o_que_sao", u"Nome"_s, u"Contém"_s, uR"(50%_a\b)"_s,
                     uR"((  p.nome ilike E'%50\\%\\_a\\\\b%'  ))"_s},
        CasoCondicao{"decimal_brasileiro", u"Valor"_s, u"Maior"_s, u"10,5"_s, u"(  p.valor > 10.5  )"_s},
        CasoCondicao{"zero_exato", u"Valor"_s, u"Igual"_s, u"0"_s, u"(  p.valor = 0  )"_s},
        CasoCondicao{"zero_disfarcado", u"Valor"_s, u"Igual"_s, u"00"_s, QString()},
        CasoCondicao{"texto_em_numero", u"Valor"_s, u"Igual"_s, u"abc"_s, QString()},
        CasoCondicao{"sql_em_numero", u"Valor"_s, u"Igual"_s, u"1;drop"_s, QString()},
        CasoCondicao{"data_brasileira", u"Nascimento"_s, u"Menor ou Igual"_s, u"05/03/2024"_s,
                     u"(  p.nascimento <= '2024-03-05'  )"_s},
        CasoCondicao{"data_invalida", u"Nascimento"_s, u"Igual"_s, u"31/02/2024"_s, QString()},
        CasoCondicao{"booleano_sim", u"Ativo"_s, QString(), u"sim"_s, u"(  p.ativo is true  )"_s},
        CasoCondicao{"booleano_nao", u"Ativo"_s, QString(), u"NÃO"_s, u"(  p.ativo is false  )"_s},
        CasoCondicao{"booleano_outro", u"Ativo"_s, QString(), u"talvez"_s, QString()},
        CasoCondicao{"numero_em_todos", u"Todos"_s, QString(), u"7"_s,
                     u"(  p.nome ilike '%7%'  or  c.nomecidade ilike '%7%'  or  p.valor = 7  )"_s},
        CasoCondicao{"vazio", u"Todos"_s, QString(), u"   "_s, QString()}),
    [](const auto &info) { return std::string(info.param.nome); });

// Time fields count as dates, while a blob belongs to no group. A boolean field offers no
// operators, which is why its cases above pass an empty one. The label loses the sort arrow and
// the blank before it.
TEST(PaginacaoTest, GruposEOperadores)
{
    EXPECT_EQ(GrupoDoTipo(FieldType::Memo), TGrupoCampo::Texto);
    EXPECT_EQ(GrupoDoTipo(FieldType::BCD), TGrupoCampo::Numero);
    EXPECT_EQ(GrupoDoTipo(FieldType::Time), TGrupoCampo::Data);
    EXPECT_EQ(GrupoDoTipo(FieldType::Blob), TGrupoCampo::Nenhum);
    EXPECT_EQ(OperadoresDoGrupo(TGrupoCampo::Texto), (QStringList{u"Contém"_s, u"Igual"_s}));
    EXPECT_EQ(OperadoresDoGrupo(TGrupoCampo::Data).last(), u"Entre"_s);
    EXPECT_TRUE(OperadoresDoGrupo(TGrupoCampo::Booleano).isEmpty());
    EXPECT_EQ(RotuloLimpo(u"Nome \u2193"_s), u"Nome"_s);
}

} // namespace
