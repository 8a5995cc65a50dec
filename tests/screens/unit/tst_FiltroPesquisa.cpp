/*
 * Checks how search text becomes an SQL filter, through one table of cases, and how a string is
 * cut into parts. Each row carries the arguments for TextoFiltroPesquisa and the exact filter
 * expected, spacing included, so a change of blanks or brackets fails too.
 */
#include "TestSupport.h"
#include "UFuncoesFormulariosPadrao.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {
struct CasoFiltro
{
    // Becomes the gtest case name, so it must be unique in the table and hold only letters, digits
    // and underscores.
    const char *nome;
    QString ordenacao;
    QStringList colunas;
    QString texto;
    // 0 searches the fields named in ordenacao; 1 splits the text into words and searches colunas;
    // the case with 2 expects an empty filter.
    int tipo;
    QString filtro;
};

class FiltroPesquisaTest : public ::testing::TestWithParam<CasoFiltro>
{ };

TEST_P(FiltroPesquisaTest, MontaOFiltro)
{
    const CasoFiltro &c = GetParam();
    EXPECT_EQ(TextoFiltroPesquisa(c.ordenacao, c.colunas, c.texto, c.tipo), c.filtro);
}

const QStringList kColunas{u"codcidade"_s, u"nomecidade"_s};

// In type 1 words are joined by "and" and columns by "or": "sao paulo" over two columns gives two
// bracketed groups. Bars keep "a b" as one word, and a quote is doubled so that it does not end
// the SQL literal.
INSTANTIATE_TEST_SUITE_P(
    Casos, FiltroPesquisaTest,
    ::testing::Values(
        CasoFiltro{"simples_decrescente", u"nomecidade DESC"_s, kColunas, u"sao"_s, 0, u"nomecidade like'%sao%'"_s},
        CasoFiltro{"simples_varios_campos", u"uf asc, nomecidade"_s, kColunas, u"s"_s, 0,
                   u"uf like'%s%' or nomecidade like'%s%'"_s},
        // A field whose name begins like a direction word keeps its name.
        CasoFiltro{"simples_campo_desc", u"descricao"_s, kColunas, u"x"_s, 0, u"descricao like'%x%'"_s},
        CasoFiltro{"simples_sem_coluna", QString(), kColunas, u"sao"_s, 0, QString()},
        CasoFiltro{
            "avancada_duas_palavras", QString(), kColunas, u"sao paulo"_s, 1,
            u"(codcidade like'%sao%' or nomecidade like'%sao%') and (codcidade like'%paulo%' or nomecidade like'%paulo%')"_s},
        CasoFiltro{"avancada_brancos_duplos",
                   QString(),
                   {u"nome"_s},
                   u"sao  paulo"_s,
                   1,
                   u"(nome like'%sao%') and (nome like'%paulo%')"_s},
        CasoFiltro{"avancada_asterisco",
                   QString(),
                   {u"nome"_s},
                   u"sao*paulo"_s,
                   1,
                   u"(nome like'%sao%') and (nome like'%paulo%')"_s},
        CasoFiltro{"avancada_barras", QString(), {u"nome"_s}, u"|a b|"_s, 1, u"(nome like'%a b%')"_s},
        CasoFiltro{"aspas_dobradas", QString(), {u"nome"_s}, u"O'Brien"_s, 1, u"(nome like'%O''Brien%')"_s},
        CasoFiltro{"avancada_sem_colunas", QString(), {}, u"sao"_s, 1, QString()},
        CasoFiltro{"outro_tipo", u"nome"_s, kColunas, u"sao"_s, 2, QString()}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(ListaStringTest, PartesVaziasIncluidas)
{
    // Each character of the second argument is a separator, so the two commas enclose an empty
    // part.
    EXPECT_EQ(ListaString(u"a;b,,c"_s, u";,"_s), (QStringList{u"a"_s, u"b"_s, QString(), u"c"_s}));
    // Empty text still gives one empty part, not an empty list.
    EXPECT_EQ(ListaString(QString(), u";"_s), QStringList{QString()});
}
} // namespace
