/*
 * Checks the SQL condition text that a filter edit builds from its field, operator, value type and
 * typed text. A table of cases covers the accepted inputs, and separate tests cover refused values
 * and the keys let through for each type. The last two tests belong to report layout: the band
 * height for a font size, and the alignment and number format given to a control. No database is
 * used, so the expected strings alone fix the exact SQL.
 */
#include "TestSupport.h"

#include "CFuncoesModuloRelatorio.h"
#include "uEditFiltroC.h"

#include <QTest>

using namespace Qt::Literals::StringLiterals;

namespace {

struct CasoFiltro
{
    // Becomes the suffix of the test's name, so it must be unique in the table and hold only ASCII
    // letters, digits and underscores, as GoogleTest demands.
    const char *nome;
    QString filtro;
    TTipoValor tipo;
    QString texto;
    // Compared character for character, trailing space included: the ilike, number and date
    // conditions end in a space, the quoted comparisons do not. An empty string means that the
    // filter adds no condition.
    QString esperado;
};

class FormulaWhareTest : public ::testing::TestWithParam<CasoFiltro> {};

TEST_P(FormulaWhareTest, Condicao)
{
    TEditFiltroC edit;
    edit.SetCampo(u"c.campo"_s);
    edit.SetFiltro(GetParam().filtro);
    edit.SetTipoValor(GetParam().tipo);
    edit.setText(GetParam().texto);
    EXPECT_EQ(edit.FormulaWhare(), GetParam().esperado);
}

// An empty value is a real comparison for untyped text (c.campo = '') but gives no condition for
// numbers and dates. In the wildcard case %, _ and ! each gain a leading ! and the quote is
// doubled, so 10%_!' becomes 10!%!_!!''. A backslash is doubled inside an E'' string. Typed values
// are rewritten for SQL: 1,5 becomes 1.5, 007 becomes 7 and 05/03/2026 becomes 2026-03-05.
INSTANTIATE_TEST_SUITE_P(Casos, FormulaWhareTest, ::testing::Values(
    CasoFiltro{"contem_texto", u"Contém"_s, TTipoValor::TNenhum, u"são"_s, u"c.campo ilike '%são%' escape '!' "_s},
    CasoFiltro{"nao_contem", u"Não Contém"_s, TTipoValor::TNenhum, u"x"_s, u"c.campo not ilike '%x%' escape '!' "_s},
    CasoFiltro{"igual_texto_sem_espaco", u"Igual"_s, TTipoValor::TNenhum, u"MG"_s, u"c.campo = 'MG'"_s},
    CasoFiltro{"igual_vazio_compara_vazio", u"Igual"_s, TTipoValor::TNenhum, QString(), u"c.campo = ''"_s},
    CasoFiltro{"contem_vazio", u"Contém"_s, TTipoValor::TNenhum, QString(), u"c.campo ilike '%%' escape '!' "_s},
    CasoFiltro{"contem_curingas_escapados", u"Contém"_s, TTipoValor::TNenhum, u"10%_!'"_s,
               u"c.campo ilike '%10!%!_!!''%' escape '!' "_s},
    CasoFiltro{"contem_barra_invertida", u"Contém"_s, TTipoValor::TNenhum, u"a\\b"_s,
               u"c.campo ilike E'%a\\\\b%' escape '!' "_s},
    CasoFiltro{"aspas_dobradas", u"Diferente"_s, TTipoValor::TNenhum, u"D'Oeste' or '1'='1"_s,
               u"c.campo <> 'D''Oeste'' or ''1''=''1'"_s},
    CasoFiltro{"maior_ou_igual_decimal", u"Maior ou Igual"_s, TTipoValor::TFloat, u"1,5"_s, u"c.campo >= 1.5 "_s},
    CasoFiltro{"menor_ou_igual_inteiro", u"Menor ou Igual"_s, TTipoValor::TInteiro, u"007"_s, u"c.campo <= 7 "_s},
    CasoFiltro{"maior", u"Maior"_s, TTipoValor::TInteiro, u"3"_s, u"c.campo > 3 "_s},
    CasoFiltro{"menor", u"Menor"_s, TTipoValor::TFloat, u"-2"_s, u"c.campo < -2 "_s},
    CasoFiltro{"inteiro_vazio_sem_condicao", u"Igual"_s, TTipoValor::TInteiro, u" "_s, QString()},
    CasoFiltro{"decimal_vazio_sem_condicao", u"Igual"_s, TTipoValor::TFloat, QString(), QString()},
    CasoFiltro{"data", u"Maior ou Igual"_s, TTipoValor::TData, u"05/03/2026"_s, u"c.campo::date >= '2026-03-05' "_s},
    CasoFiltro{"data_vazia_sem_condicao", u"Igual"_s, TTipoValor::TData, QString(), QString()}),
    [](const auto &info) { return std::string(info.param.nome); });

// The refusal names the filter by its caption, not by its field.
TEST(FormulaWhare, NumerosQueNaoSaoNumerosSaoRecusados)
{
    TEditFiltroC edit;
    edit.SetCampo(u"codigomunicipio"_s);
    edit.SetCaption(u"Código IBGE"_s);
    edit.SetFiltro(u"Igual"_s);
    for (TTipoValor tipo : {TTipoValor::TInteiro, TTipoValor::TFloat, TTipoValor::TData}) {
        edit.SetTipoValor(tipo);
        // Each text must fail under all three types, twelve combinations in all. That rules out
        // thousands separators (1.234,5), exponents (1e9) and a well-formed date that does not
        // exist (31/02/2026).
        for (const QString &texto : {u"1;drop table cidade"_s, u"1.234,5"_s, u"1e9"_s, u"31/02/2026"_s}) {
            edit.setText(texto);
            EXPECT_EQ(mensagemDe([&] { (void)edit.FormulaWhare(); }), u"Valor inválido no filtro Código IBGE."_s)
                << texto.toStdString();
        }
    }
    // Untyped text accepts x, so here it is the unknown operator that brings the same message.
    edit.SetTipoValor(TTipoValor::TNenhum);
    edit.SetFiltro(u"Parecido"_s);
    edit.setText(u"x"_s);
    EXPECT_EQ(mensagemDe([&] { (void)edit.FormulaWhare(); }), u"Valor inválido no filtro Código IBGE."_s);
}

// Key clicks pass through the widget's key handling, which setText does not. The integer type
// drops the comma and the minus sign; the decimal type keeps the comma but drops the point, so
// 1a,2.3 ends as 1,23. The edit is cleared between types because clicks add to the text already
// there.
TEST(FormulaWhare, TeclasSeguemOTipo)
{
    TEditFiltroC edit;
    edit.SetTipoValor(TTipoValor::TInteiro);
    QTest::keyClicks(&edit, u"1a,2-3"_s);
    EXPECT_EQ(edit.text(), u"123"_s);
    edit.clear();
    edit.SetTipoValor(TTipoValor::TFloat);
    QTest::keyClicks(&edit, u"1a,2.3"_s);
    EXPECT_EQ(edit.text(), u"1,23"_s);
    edit.clear();
    edit.SetTipoValor(TTipoValor::TNenhum);
    QTest::keyClicks(&edit, u"a'b"_s);
    EXPECT_EQ(edit.text(), u"a'b"_s);
}

TEST(AlturaBanda, PorTamanhoDeFonte)
{
    // The height grows in proportion to the size, 1.700787402 per unit: 12 gives 20.409448824 and
    // 8 gives 13.606299216.
    EXPECT_DOUBLE_EQ(ModuloRelatorio::AlturaBanda(10), 17.00787402);
    EXPECT_NEAR(ModuloRelatorio::AlturaBanda(12), 20.409448824, 1e-9);
    EXPECT_NEAR(ModuloRelatorio::AlturaBanda(8), 13.606299216, 1e-9);
    // An empty size reaches the layout as 0 and prints at 10.
    EXPECT_DOUBLE_EQ(ModuloRelatorio::AlturaBanda(0), 17.00787402);
}

TEST(FormataMemo, AlinhamentoEFormato)
{
    // One control goes through all three calls, so their order matters: after "Outro" the
    // alignment is still the Direita of the first call, and "Nenhuma" has to empty a format that
    // was already set.
    TControle c;
    ModuloRelatorio::FormataMemo(c, u"Direita"_s, u"R$ 2 Casas Decimais"_s);
    EXPECT_EQ(c.alinhamento, TAlinhamento::Direita);
    EXPECT_EQ(c.formato, u"%2.2m"_s);
    ModuloRelatorio::FormataMemo(c, u"Outro"_s, u"4 Casas Decimais"_s);
    EXPECT_EQ(c.alinhamento, TAlinhamento::Direita);
    EXPECT_EQ(c.formato, u"%2.4f"_s);
    ModuloRelatorio::FormataMemo(c, u"Centralizado"_s, u"Nenhuma"_s);
    EXPECT_EQ(c.alinhamento, TAlinhamento::Centro);
    EXPECT_TRUE(c.formato.isEmpty());
}

} // namespace
