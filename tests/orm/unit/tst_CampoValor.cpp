/*
 * Checks the SQL that TCampoValor writes for a condition or an assignment, in PostgreSQL and in
 * MySQL form. A value is built, paired with a mapped column of TProdutoSql found by Prop, and
 * rendered by GetWhere or GetSetValues. Without a TqxParams the value is written as a literal;
 * with one, the text holds just names such as :p_0 and the typed value is appended to the list.
 * The column's attributes count as much as the value, since they decide the length, the precision
 * and which values turn into null. No database is opened.
 */
#include "DTO.CampoAgrupado.h"
#include "DTO.CampoOrder.h"
#include "DTO.CampoValor.h"
#include "TestSupport.h"
#include "qxRTTIHelper.h"
#include "tst_SQLEntidades.h"

#include <gtest/gtest.h>

#include <functional>

namespace {
// Looks a column up in the mapping of TProdutoSql. It returns a reference, so a column that is not
// mapped has to throw here; the test then fails with the column's name instead of following a null
// pointer.
const TqxPropriedade &Prop(const QString &coluna)
{
    const TqxPropriedade *p = FindProperty(TProdutoSql::ClasseEstatica(), coluna);
    if (!p)
        throw Exception(u"sem coluna "_s + coluna);
    return *p;
}

// Builds a time condition by hand, because NovoCampoValor turns a TDateTime into the TCVTDateTime
// kind and the time of day needs TCVTTime.
TCampoValor Hora(const QString &nome, TDateTime hora)
{
    TCampoValor cv(nome, TCVTTime, twIgual);
    cv.SetAsTime(hora);
    return cv;
}
} // namespace

// The C++ type of the argument picks the kind, so 5, 2.5 and true give three kinds through the
// same call. A literal of another type in a condition therefore changes how it is rendered.
TEST(CampoValor, FabricasGuardamTipoValorENomeMinusculo)
{
    const TCampoValor texto = NovoCampoValor(u"CNPJ"_s, u"123"_s, twLikeAll);
    EXPECT_EQ(texto.Nome(), u"cnpj"_s);
    EXPECT_EQ(texto.Tipo(), TCVTString);
    EXPECT_EQ(texto.TipoWhere(), twLikeAll);
    EXPECT_EQ(texto.AsString(), u"123"_s);
    EXPECT_EQ(texto.AsInteger(), 0) << "only the member of the kind is set";

    EXPECT_EQ(NovoCampoValor(u"a"_s, 5, twIgual).Tipo(), TCVTInteger);
    EXPECT_EQ(NovoCampoValor(u"a"_s, 5, twIgual).AsInteger(), 5);
    EXPECT_EQ(NovoCampoValor(u"a"_s, 2.5, twIgual).Tipo(), TCVTFloat);
    EXPECT_EQ(NovoCampoValor(u"a"_s, true, twIgual).Tipo(), TCVTBoolean);
    const TCampoValor data = NovoCampoValor(u"a"_s, QDate(2024, 3, 5), twIgual);
    EXPECT_EQ(data.Tipo(), TCVTDate);
    // A QDate goes in but is held as a TDateTime at midnight.
    EXPECT_EQ(data.AsDate(), TDateTime::Encode(2024, 3, 5));
    const TCampoValor dataHora = NovoCampoValor(u"a"_s, TDateTime::Encode(2024, 3, 5, 10), twMaior);
    EXPECT_EQ(dataHora.Tipo(), TCVTDateTime);
    EXPECT_EQ(dataHora.AsDateTime(), TDateTime::Encode(2024, 3, 5, 10));
    EXPECT_EQ(NovoCampoValor(u"a"_s, QList<qint32>{4, 7}, twIn).Tipo(), TCVTArrayInteger);
    EXPECT_EQ(NovoCampoValor(u"a"_s, QStringList{u"x"_s}, twIn).AsArrayString(), QStringList{u"x"_s});

    // The null factories take no operator: they set twNull or twNotNull themselves.
    const TCampoValor nulo = NovoCampoValorNulo(u"Obs"_s);
    EXPECT_EQ(nulo.Nome(), u"obs"_s);
    EXPECT_EQ(nulo.Tipo(), TCVTNull);
    EXPECT_EQ(nulo.TipoWhere(), twNull);
    EXPECT_EQ(NovoCampoValorNaoNulo(u"obs"_s).TipoWhere(), twNotNull);
}

TEST(CampoValor, OrdemEAgrupadoGuardamNomeMinusculo)
{
    const TCampoOrder ordem(u"Nome"_s, tcoDecrescente);
    EXPECT_EQ(ordem.Nome(), u"nome"_s);
    // By default an order column gets the table alias and is not raw; the third argument of
    // NovoCampoOrder turns the alias off.
    EXPECT_TRUE(ordem.AdicionaAlias());
    EXPECT_FALSE(ordem.Raw());
    EXPECT_FALSE(NovoCampoOrder(u"nome"_s, tcoCrescente, false).AdicionaAlias());
    EXPECT_EQ(TCampoAgrupado(u"TOTAL"_s, TCATSum).Nome(), u"total"_s);
}

// Every operator on a text value holding a quote and a backslash: inline per dialect (the quote
// doubled; on MySQL the backslash too) and with a parameter, whose value is never escaped.
struct CasoOperador
{
    const char *nome;
    TCVWhere operador;
    // Expected text with the literal inline for each dialect, then with a parameter for each
    // dialect.
    QString pg, my, pgParam, myParam;
    QString valorParam;   // empty: no parameter
};

class OperadorTest : public ::testing::TestWithParam<CasoOperador> {};

// Renders one condition four times, inline and with a parameter on both dialects. The third
// argument of GetWhere asks for the alias, which gives the "p." before the column.
TEST_P(OperadorTest, RenderizaNosDoisDialetos)
{
    const CasoOperador &caso = GetParam();
    const TCampoValor cv = NovoCampoValor(u"cnpj"_s, uR"(a'b\c)"_s, caso.operador);
    EXPECT_EQ(cv.GetWhere(true, Prop(u"cnpj"_s), true), caso.pg);
    EXPECT_EQ(cv.GetWhere(false, Prop(u"cnpj"_s), true), caso.my);
    for (const bool pg : {true, false}) {
        // A fresh list for each dialect, since the parameter's number comes from the size of the
        // list and the expected name is p_0.
        TqxParams params;
        EXPECT_EQ(cv.GetWhere(pg, Prop(u"cnpj"_s), true, params), pg ? caso.pgParam : caso.myParam);
        // Operators without a value, and lists without elements, must leave the parameter list
        // empty; a stray entry would have no place in the text.
        if (caso.valorParam.isEmpty()) {
            EXPECT_TRUE(params.isEmpty());
            continue;
        }
        ASSERT_EQ(params.size(), 1);
        EXPECT_EQ(params[0].Nome, u"p_0"_s);
        EXPECT_EQ(params[0].Tipo, FieldType::String);
        EXPECT_EQ(params[0].Valor, TVariant(caso.valorParam));
    }
}

// MySQL strips the punctuation with six nested replaces, while PostgreSQL removes all that is not
// a digit with a regular expression. Only the column is stripped; the searched text keeps its
// letters and signs. The string ends in "like " so that each case can append a literal or :p_0.
const QString kSoDigitosMy = u"replace(replace(replace(replace(replace(replace(p.cnpj, '.', ''), '-', ''), '/', ''), "
                              "' ', ''), '(', ''), ')', '') like "_s;

// The pattern operators escape twice when inline. The one backslash of a'b\c becomes two for LIKE
// and then four in the literal, with % added after the escaping so that it stays a wildcard. The
// parameter carries only the LIKE step, two backslashes and a single quote. Operators such as =
// and < skip the LIKE step, so the literal has two backslashes and the parameter one. An in
// without elements becomes 1=0, true for no row, and a not in becomes 1=1, because SQL has no
// empty list.
INSTANTIATE_TEST_SUITE_P(
    Operadores, OperadorTest,
    ::testing::Values(
        CasoOperador{"igual", twIgual, uR"(p.cnpj = E'a''b\\c')"_s, uR"(p.cnpj = 'a''b\\c')"_s, u"p.cnpj = :p_0"_s,
                     u"p.cnpj = :p_0"_s, uR"(a'b\c)"_s},
        CasoOperador{"diferente", twDiferente, uR"(p.cnpj <> E'a''b\\c')"_s, uR"(p.cnpj <> 'a''b\\c')"_s,
                     u"p.cnpj <> :p_0"_s, u"p.cnpj <> :p_0"_s, uR"(a'b\c)"_s},
        CasoOperador{"menor", twMenor, uR"(p.cnpj < E'a''b\\c')"_s, uR"(p.cnpj < 'a''b\\c')"_s, u"p.cnpj < :p_0"_s,
                     u"p.cnpj < :p_0"_s, uR"(a'b\c)"_s},
        CasoOperador{"maior", twMaior, uR"(p.cnpj > E'a''b\\c')"_s, uR"(p.cnpj > 'a''b\\c')"_s, u"p.cnpj > :p_0"_s,
                     u"p.cnpj > :p_0"_s, uR"(a'b\c)"_s},
        CasoOperador{"menor_igual", twMenorIgual, uR"(p.cnpj <= E'a''b\\c')"_s, uR"(p.cnpj <= 'a''b\\c')"_s,
                     u"p.cnpj <= :p_0"_s, u"p.cnpj <= :p_0"_s, uR"(a'b\c)"_s},
        CasoOperador{"maior_igual", twMaiorIgual, uR"(p.cnpj >= E'a''b\\c')"_s, uR"(p.cnpj >= 'a''b\\c')"_s,
                     u"p.cnpj >= :p_0"_s, u"p.cnpj >= :p_0"_s, uR"(a'b\c)"_s},
        CasoOperador{"like_sem_acento", twLikeSemAcento,
                     uR"( programa_mdfe.remove_acento(p.cnpj) ilike programa_mdfe.remove_acento(E'a''b\\\\c') )"_s,
                     uR"(p.cnpj like 'a''b\\\\c')"_s,
                     u" programa_mdfe.remove_acento(p.cnpj) ilike programa_mdfe.remove_acento(:p_0) "_s,
                     u"p.cnpj like :p_0"_s, uR"(a'b\\c)"_s},
        CasoOperador{"like_all", twLikeAll, uR"(p.cnpj ilike E'%a''b\\\\c%')"_s, uR"(p.cnpj like '%a''b\\\\c%')"_s,
                     u"p.cnpj ilike :p_0"_s, u"p.cnpj like :p_0"_s, uR"(%a'b\\c%)"_s},
        CasoOperador{"like_all_sem_acento", twLikeAllSemAcento,
                     uR"( programa_mdfe.remove_acento(p.cnpj) ilike programa_mdfe.remove_acento(E'%a''b\\\\c%'))"_s,
                     uR"(p.cnpj like '%a''b\\\\c%')"_s,
                     u" programa_mdfe.remove_acento(p.cnpj) ilike programa_mdfe.remove_acento(:p_0)"_s, u"p.cnpj like :p_0"_s,
                     uR"(%a'b\\c%)"_s},
        CasoOperador{"like_all_so_digitos", twLikeAllOnlyNumber,
                     uR"(regexp_replace(p.cnpj, '[^0-9]*', '','g') ilike E'%a''b\\\\c%')"_s,
                     kSoDigitosMy + uR"('%a''b\\\\c%')"_s, u"regexp_replace(p.cnpj, '[^0-9]*', '','g') ilike :p_0"_s,
                     kSoDigitosMy + u":p_0"_s, uR"(%a'b\\c%)"_s},
        CasoOperador{"like_fim_so_digitos", twLikeEndOnlyNumber,
                     uR"(regexp_replace(p.cnpj, '[^0-9]*', '','g') ilike E'a''b\\\\c%')"_s,
                     kSoDigitosMy + uR"('a''b\\\\c%')"_s, u"regexp_replace(p.cnpj, '[^0-9]*', '','g') ilike :p_0"_s,
                     kSoDigitosMy + u":p_0"_s, uR"(a'b\\c%)"_s},
        CasoOperador{"like_fim", twLikeEnd, uR"(p.cnpj ilike E'a''b\\\\c%')"_s, uR"(p.cnpj like 'a''b\\\\c%')"_s,
                     u"p.cnpj ilike :p_0"_s, u"p.cnpj like :p_0"_s, uR"(a'b\\c%)"_s},
        CasoOperador{"in_sem_lista", twIn, u"1=0"_s, u"1=0"_s, u"1=0"_s, u"1=0"_s, {}},
        CasoOperador{"not_in_sem_lista", twNotIn, u"1=1"_s, u"1=1"_s, u"1=1"_s, u"1=1"_s, {}},
        CasoOperador{"nulo", twNull, u"p.cnpj is null"_s, u"p.cnpj is null"_s, u"p.cnpj is null"_s,
                     u"p.cnpj is null"_s, {}},
        CasoOperador{"nao_nulo", twNotNull, u"p.cnpj is not null"_s, u"p.cnpj is not null"_s,
                     u"p.cnpj is not null"_s, u"p.cnpj is not null"_s, {}},
        CasoOperador{"igual_sem_zeros", twIgualSemZeros,
                     uR"( trim(leading '0' from p.cnpj) = trim(leading '0' from E'a''b\\c') )"_s,
                     uR"( trim(leading '0' from p.cnpj) = trim(leading '0' from 'a''b\\c') )"_s,
                     u" trim(leading '0' from p.cnpj) = trim(leading '0' from :p_0) "_s,
                     u" trim(leading '0' from p.cnpj) = trim(leading '0' from :p_0) "_s, uR"(a'b\c)"_s}),
    [](const auto &info) { return std::string(info.param.nome); });

// Each element gets a parameter of its own, typed after the list.
TEST(CampoValor, ListasInlineEComParametrosNumeradosEmSequencia)
{
    const TCampoValor inteiros = NovoCampoValor(u"codproduto"_s, QList<qint32>{4, 7}, twIn);
    EXPECT_EQ(inteiros.GetWhere(true, Prop(u"codproduto"_s), true), u"p.codproduto in (4, 7)"_s);

    TqxParams params;
    // Two parameters are already there, as when an earlier condition filled the list, so numbering
    // goes on at p_2. Starting again at p_0 would give two values the same name.
    AdicionaParametro(params, FieldType::String, TVariant(u"x"_s));
    AdicionaParametro(params, FieldType::String, TVariant(u"y"_s));
    EXPECT_EQ(inteiros.GetWhere(true, Prop(u"codproduto"_s), false, params), u"codproduto in (:p_2, :p_3)"_s);
    ASSERT_EQ(params.size(), 4);
    EXPECT_EQ(params[2].Nome, u"p_2"_s);
    EXPECT_EQ(params[2].Tipo, FieldType::Integer);
    EXPECT_EQ(params[2].Valor, TVariant(4));
    EXPECT_EQ(params[3].Valor, TVariant(7));

    // Text elements are quoted inline and bound unchanged, even past the column's size.
    const TCampoValor textos = NovoCampoValor(u"descricao"_s, QStringList{u"d'a"_s, u"mais de dez letras"_s}, twNotIn);
    // The first element shows that each text is quoted by itself: d'a becomes 'd''a' and the comma
    // stays outside.
    EXPECT_EQ(textos.GetWhere(false, Prop(u"descricao"_s), true),
              u"p.descricao not in ('d''a', 'mais de dez letras')"_s);
    TqxParams deTexto;
    EXPECT_EQ(textos.GetWhere(false, Prop(u"descricao"_s), true, deTexto), u"p.descricao not in (:p_0, :p_1)"_s);
    ASSERT_EQ(deTexto.size(), 2);
    EXPECT_EQ(deTexto[1].Tipo, FieldType::String);
    EXPECT_EQ(deTexto[1].Valor, TVariant(u"mais de dez letras"_s));

    // Any kind but the integer list reads the text list.
    TCampoValor deTextoSimples(u"cnpj"_s, TCVTString, twIn);
    deTextoSimples.SetAsArrayString({u"1"_s, u"2"_s});
    EXPECT_EQ(deTextoSimples.GetWhere(true, Prop(u"cnpj"_s), true), u"p.cnpj in ('1', '2')"_s);

    // An empty list must add nothing to the parameters, on this path as well as in the operator
    // cases.
    TqxParams vazio;
    EXPECT_EQ(NovoCampoValor(u"codproduto"_s, QList<qint32>{}, twNotIn).GetWhere(true, Prop(u"codproduto"_s), true, vazio),
              u"1=1"_s);
    EXPECT_TRUE(vazio.isEmpty());
}

// The value of each kind, inline and as a parameter, with the markers that make it null.
struct CasoValor
{
    const char *nome;
    // A function and not a ready value: the condition is built when the test runs, so the case
    // table holds only the recipe.
    std::function<TCampoValor()> condicao;
    bool pg;
    QString inline_;
    TqxParam param;   // Nome "p_0"
};

class ValorCondicaoTest : public ::testing::TestWithParam<CasoValor> {};

// The same value passes through GetWhere and GetSetValues, which must agree inline, and then
// through a parameter. The column is looked up by the condition's own name, so each case picks its
// attributes by naming a column.
TEST_P(ValorCondicaoTest, LiteralEParametro)
{
    const CasoValor &caso = GetParam();
    const TCampoValor cv = caso.condicao();
    const TqxPropriedade &p = Prop(cv.Nome());
    EXPECT_EQ(cv.GetWhere(caso.pg, p, false), cv.Nome() + u" = "_s + caso.inline_);
    EXPECT_EQ(cv.GetSetValues(caso.pg, p, false), cv.Nome() + u" = "_s + caso.inline_);
    TqxParams params;
    EXPECT_EQ(cv.GetWhere(caso.pg, p, false, params), cv.Nome() + u" = :p_0"_s);
    ASSERT_EQ(params.size(), 1);
    EXPECT_EQ(params[0].Tipo, caso.param.Tipo);
    // The value is compared as well as the type, because rounding, cutting and the change to null
    // must also reach the parameter and not just the literal.
    EXPECT_EQ(params[0].Valor, caso.param.Valor) << params[0].Valor.ToString().toStdString();
}

// Builds the expected parameter. The test compares its type and value; the name is checked through
// the :p_0 in the text.
TqxParam P(FieldType tipo, const TVariant &valor)
{
    return TqxParam{u"p_0"_s, tipo, valor};
}

// The column shapes the value before it is written. On preco 12.345678 becomes 12.35 in both
// forms, while peso keeps 0.1 and turns 0.0 into null. Zero on codgrupo is null on PostgreSQL but
// stays 0 on MySQL. The date 1899-12-30 is day zero of TDateTime and counts as empty. Milliseconds
// are dropped, not rounded: 14:30:15.750 gives 14:30:15. The text abcdefghi'xyz is cut to 10
// characters, ending in the quote, and only then is the quote doubled; the other order could split
// the pair.
INSTANTIATE_TEST_SUITE_P(
    Tipos, ValorCondicaoTest,
    ::testing::Values(
        CasoValor{"inteiro", [] { return NovoCampoValor(u"codgrupo"_s, 12, twIgual); }, true, u"12"_s,
                  P(FieldType::Integer, TVariant(12))},
        CasoValor{"fk_zero_pg", [] { return NovoCampoValor(u"codgrupo"_s, 0, twIgual); }, true, u"null"_s,
                  P(FieldType::Integer, TVariant::Null())},
        CasoValor{"fk_zero_my_sem_marca", [] { return NovoCampoValor(u"codgrupo"_s, 0, twIgual); }, false, u"0"_s,
                  P(FieldType::Integer, TVariant(0))},
        CasoValor{"decimal_precisao", [] { return NovoCampoValor(u"preco"_s, 12.345678, twIgual); }, true,
                  u"12.35"_s, P(FieldType::Float, TVariant(12.35))},
        CasoValor{"decimal_geral", [] { return NovoCampoValor(u"peso"_s, 0.1, twIgual); }, false, u"0.1"_s,
                  P(FieldType::Float, TVariant(0.1))},
        CasoValor{"decimal_zero_nulo", [] { return NovoCampoValor(u"peso"_s, 0.0, twIgual); }, true, u"null"_s,
                  P(FieldType::Float, TVariant::Null())},
        CasoValor{"data", [] { return NovoCampoValor(u"cadastro"_s, QDate(2024, 3, 5), twIgual); }, true,
                  u"'2024-03-05'"_s, P(FieldType::Date, TVariant(TDateTime::Encode(2024, 3, 5), TTipoData::Data))},
        CasoValor{"data_zero", [] { return NovoCampoValor(u"cadastro"_s, QDate(1899, 12, 30), twIgual); }, true,
                  u"null"_s, P(FieldType::Date, TVariant::Null())},
        CasoValor{"data_hora_sem_milissegundos",
                  [] { return NovoCampoValor(u"alteracao"_s, TDateTime::Encode(2024, 3, 5, 14, 30, 15, 750), twIgual); },
                  false, u"'2024-03-05 14:30:15'"_s,
                  P(FieldType::DateTime, TVariant(TDateTime::Encode(2024, 3, 5, 14, 30, 15)))},
        CasoValor{"data_hora_zero", [] { return NovoCampoValor(u"alteracao"_s, TDateTime(), twIgual); }, true,
                  u"null"_s, P(FieldType::DateTime, TVariant::Null())},
        CasoValor{"hora", [] { return Hora(u"hora"_s, TDateTime::Encode(1899, 12, 30, 8, 5, 9, 400)); }, true,
                  u"'08:05:09'"_s, P(FieldType::Time, TVariant(TDateTime::Encode(1899, 12, 30, 8, 5, 9), TTipoData::Hora))},
        CasoValor{"logico_pg", [] { return NovoCampoValor(u"ativo"_s, true, twIgual); }, true, u"true"_s,
                  P(FieldType::Boolean, TVariant(true))},
        CasoValor{"logico_my", [] { return NovoCampoValor(u"ativo"_s, true, twIgual); }, false, u"1"_s,
                  P(FieldType::Boolean, TVariant(true))},
        CasoValor{"falso_nulo", [] { return NovoCampoValor(u"ativo"_s, false, twIgual); }, false, u"null"_s,
                  P(FieldType::Boolean, TVariant::Null())},
        CasoValor{"texto_cortado_antes_das_aspas", [] { return NovoCampoValor(u"descricao"_s, u"abcdefghi'xyz"_s, twIgual); },
                  true, u"'abcdefghi'''"_s, P(FieldType::String, TVariant(u"abcdefghi'"_s))},
        CasoValor{"texto_vazio_nulo", [] { return NovoCampoValor(u"descricao"_s, QString(), twIgual); }, true,
                  u"null"_s, P(FieldType::String, TVariant::Null())},
        CasoValor{"texto_vazio_sem_marca", [] { return NovoCampoValor(u"cnpj"_s, QString(), twIgual); }, true,
                  u"''"_s, P(FieldType::String, TVariant(QString()))},
        CasoValor{"sem_valor", [] { return TCampoValor(u"cnpj"_s, TCVTNull, twIgual); }, true, u"null"_s,
                  P(FieldType::String, TVariant::Null())}),
    [](const auto &info) { return std::string(info.param.nome); });

// With a pattern operator the value stops being a number: 123 becomes the text %123%, so the
// parameter has to be String although both the condition and the list operators treat this column
// as integer.
TEST(CampoValor, PadraoSobreValorNaoTextoViraParametroDeTexto)
{
    TqxParams params;
    const TCampoValor cv = NovoCampoValor(u"codproduto"_s, 123, twLikeAll);
    EXPECT_EQ(cv.GetWhere(true, Prop(u"codproduto"_s), true, params), u"p.codproduto ilike :p_0"_s);
    ASSERT_EQ(params.size(), 1);
    EXPECT_EQ(params[0].Tipo, FieldType::String);
    EXPECT_EQ(params[0].Valor, TVariant(u"%123%"_s));
    EXPECT_EQ(cv.GetWhere(true, Prop(u"codproduto"_s), true), u"p.codproduto ilike '%123%'"_s);
}

TEST(CampoValor, PadraoNaoSeAplicaAoValorNulo)
{
    // An empty text on a column that stores empties as null binds Null, not "%%".
    TqxParams params;
    const TCampoValor cv = NovoCampoValor(u"descricao"_s, QString(), twLikeAll);
    EXPECT_EQ(cv.GetWhere(true, Prop(u"descricao"_s), true, params), u"p.descricao ilike :p_0"_s);
    ASSERT_EQ(params.size(), 1);
    // The type stays String even though the value is null, so the parameter is bound with a known
    // type.
    EXPECT_EQ(params[0].Tipo, FieldType::String);
    EXPECT_TRUE(params[0].Valor.IsNull());
}

// descricao holds 10 characters. The 14 letters are cut to abcdefghij first and % is added
// afterwards; cutting the finished pattern would drop the % and turn the search into an exact
// match.
TEST(CampoValor, TextoLongoCortadoAntesDoPadrao)
{
    TqxParams params;
    const TCampoValor cv = NovoCampoValor(u"descricao"_s, u"abcdefghijklmn"_s, twLikeEnd);
    EXPECT_EQ(cv.GetWhere(false, Prop(u"descricao"_s), true), u"p.descricao like 'abcdefghij%'"_s);
    // Only the parameter matters in this call, so the returned text is ignored.
    cv.GetWhere(false, Prop(u"descricao"_s), true, params);
    EXPECT_EQ(params[0].Valor, TVariant(u"abcdefghij%"_s));
}

// An assignment ignores the operator of the condition: twLikeAll still gives "=" and the bare 12.
// With the pattern applied, the wildcards would be stored in the column.
TEST(CampoValor, AtribuicaoComParametroNaoUsaPadrao)
{
    TqxParams params;
    const TCampoValor cv = NovoCampoValor(u"cnpj"_s, u"12"_s, twLikeAll);
    EXPECT_EQ(cv.GetSetValues(true, Prop(u"cnpj"_s), true, params), u"p.cnpj = :p_0"_s);
    EXPECT_EQ(params[0].Valor, TVariant(u"12"_s));
}
