/*
 * Checks how property values turn into text: SQL literals, bound parameters and the form shown to
 * users. The first tests call the number helpers directly, and the later ones go through TqxRTTI,
 * which reads the descriptor's markers to decide on null, decimals, length and the columns of each
 * dialect. The same entity is often written both inline and with parameters, because the inline
 * form needs quoting and escaping while a parameter carries the plain value. Parameter lists grow
 * from call to call, and their size sets the next number.
 */
#include "TestSupport.h"
#include "qxRTTI.h"
#include "qxValorTexto.h"
#include "tst_SQLEntidades.h"

#include <gtest/gtest.h>

#include <limits>

namespace {
// A product with a value in every column.
std::unique_ptr<TProdutoSql> Produto()
{
    auto p = std::make_unique<TProdutoSql>();
    p->Codproduto = 7;
    // Holds both characters that need escaping in a literal, a quote and a backslash.
    p->Descricao = u"d'água\\x"_s;
    // Codgrupo is marked as a foreign key for PostgreSQL only, so this 0 gives null there and 0 on
    // MySQL.
    p->Codgrupo = 0;
    p->Preco = Currency::FromDouble(12.5);
    p->Peso = 0.25;
    p->Ativo = true;
    p->Cadastro = TDateTime::Encode(2024, 2, 29);
    // The 999 milliseconds must be cut, not rounded: the expected texts end in 23:59:58, not in
    // 00:00:00 of the next day.
    p->Alteracao = TDateTime::Encode(2024, 2, 29, 23, 59, 58, 999);
    // 1899-12-30 is day zero of TDateTime, so the value holds just the time of day.
    p->Hora = TDateTime::Encode(1899, 12, 30, 7, 8, 9);
    // Without the VazioNull marker an empty text is written as '', unlike Descricao, which would
    // become null.
    p->Cnpj = QString();
    p->Obs = NullableString(u"nota"_s);
    p->Estoque = NullableInteger(0);
    // Above 2147483647, so a path that narrowed the value to 32 bits would show.
    p->Grande = 5000000000LL;
    p->Empresa_id = 3;
    return p;
}
} // namespace

struct CasoDecimal
{
    const char *nome;
    double valor;
    // 0 does not mean "no decimals" but "as many as the value needs": 12.5 stays 12.5, while 2
    // gives 12.50.
    int precisao;
    QString sql;
};

class TextoDecimalTest : public ::testing::TestWithParam<CasoDecimal> {};

TEST_P(TextoDecimalTest, FormataComPonto)
{
    EXPECT_EQ(TextoDecimal(GetParam().valor, GetParam().precisao), GetParam().sql);
    // A copy, because replace changes the string in place and the case is constant. The display
    // text must differ from the SQL text only in the decimal separator.
    QString exibicao = GetParam().sql;
    EXPECT_EQ(TextoDecimal(GetParam().valor, GetParam().precisao, u','), exibicao.replace(u'.', u','));
}

// These cases mark the limits of the plain form. Sixteen digits before the point are written out,
// while 1.0e16 needs seventeen and becomes 1E16; 0.00001 stays plain, but 0.0000015 becomes
// 1.5E-6. The sum 0.1 + 0.2 takes seventeen digits, since fewer would read back as another double.
// 2.675 gives 2.67 because the nearest double lies slightly below it.
INSTANTIATE_TEST_SUITE_P(
    Valores, TextoDecimalTest,
    ::testing::Values(CasoDecimal{"inteiro", 3.0, 0, u"3"_s}, CasoDecimal{"fracao", 12.5, 0, u"12.5"_s},
                      CasoDecimal{"negativo", -0.125, 0, u"-0.125"_s},
                      CasoDecimal{"dezesseis_digitos", 1234567890123456.0, 0, u"1234567890123456"_s},
                      CasoDecimal{"dezessete_digitos_expoente", 1.0e16, 0, u"1E16"_s},
                      CasoDecimal{"pequeno_sem_expoente", 0.00001, 0, u"0.00001"_s},
                      CasoDecimal{"muito_pequeno", 0.0000015, 0, u"1.5E-6"_s},
                      CasoDecimal{"nao_cabe_em_16_digitos", 0.1 + 0.2, 0, u"0.30000000000000004"_s},
                      CasoDecimal{"precisao_fixa", 12.5, 2, u"12.50"_s},
                      CasoDecimal{"precisao_arredonda", 2.675, 2, u"2.67"_s},
                      CasoDecimal{"precisao_zera", 0.0, 3, u"0.000"_s}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(ValorTexto, MoedaExataEArredondamento)
{
    EXPECT_EQ(TextoDecimal(Currency::FromDouble(12.5), 2), u"12.50"_s);
    EXPECT_EQ(TextoDecimal(Currency::FromDouble(12.5), 6, u','), u"12,500000"_s);
    // Precision 0 keeps the decimals that Currency holds, up to four, so no money is lost: -3.0005
    // stays whole.
    EXPECT_EQ(TextoDecimal(Currency::FromDouble(-3.0005), 0), u"-3.0005"_s);
    // The same 2.675 that gives 2.67 as a double gives 2.68 here, because Currency keeps it as a
    // whole number of ten-thousandths.
    EXPECT_EQ(ArredondaDecimal(Currency::FromDouble(2.675), 2), Currency::FromDouble(2.68)) << "money rounds exactly";
    EXPECT_EQ(ArredondaDecimal(1.23456, 3), 1.235);
    // Precisions 0 and 16 both return the value unchanged, so 0 must not be read as rounding to a
    // whole number.
    EXPECT_EQ(ArredondaDecimal(1.23456, 0), 1.23456);
    EXPECT_EQ(ArredondaDecimal(1.23456, 16), 1.23456);
    EXPECT_EQ(SemFracaoDeSegundo(TDateTime::Encode(2024, 1, 2, 3, 4, 5, 999)), TDateTime::Encode(2024, 1, 2, 3, 4, 5));
}

TEST(ValorTexto, LinhaInlinePorDialeto)
{
    const auto p = Produto();
    QString pg, my;
    // With false the auto-increment key is part of the row, here the leading 7.
    TqxRTTI<TProdutoSql>(true).ValuesInsert(false, *p, pg);
    TqxRTTI<TProdutoSql>(false).ValuesInsert(false, *p, my);
    // codgrupo 0 is a null foreign key on PostgreSQL only; the Nullable 0 is null; the quote of
    // the text is doubled and its backslash too (on PostgreSQL inside an E'' text).
    EXPECT_EQ(pg, uR"((7, E'd''água\\x', null, 12.50, 0.25, 'true', '2024-02-29', '2024-02-29 23:59:58', '07:08:09', '', 'nota', null, 5000000000))"_s);
    // MySQL differs in four places: no E before the text, the group as 0, the Boolean as 1 and the
    // extra empresa_id at the end.
    EXPECT_EQ(my, uR"((7, 'd''água\\x', 0, 12.50, 0.25, 1, '2024-02-29', '2024-02-29 23:59:58', '07:08:09', '', 'nota', null, 5000000000, 3))"_s);
}

TEST(ValorTexto, ValoresQueViramNulo)
{
    TProdutoSql p;
    p.Descricao = QString();
    p.Ativo = false;
    p.Cadastro = TDateTime();
    p.Hora = TDateTime();
    QString pg, my;
    // With true the key is left out, so the row starts at descricao.
    TqxRTTI<TProdutoSql>(true).ValuesInsert(true, p, pg);
    TqxRTTI<TProdutoSql>(false).ValuesInsert(true, p, my);
    // A date-time of 0 is null, a plain date of 0 is 1899-12-30; Booleans false, zero
    // decimals and empty texts become null where the property says so.
    EXPECT_EQ(pg, u"(null, null, 0.00, null, null, '1899-12-30', null, '00:00:00', '', null, null, 0)"_s);
    // Preco has no null marker and stays 0.00, while Peso, also zero, becomes null through
    // DoubleZeroNull. Against PostgreSQL only the group's 0 and the final empresa_id differ.
    EXPECT_EQ(my, u"(null, 0, 0.00, null, null, '1899-12-30', null, '00:00:00', '', null, null, 0, 0)"_s);
}

TEST(ValorTexto, ParametrosDeUmaLinha)
{
    const auto p = Produto();
    TqxParams params;
    QString texto;
    TqxRTTI<TProdutoSql>(true).ValuesInsert(false, *p, texto, params);
    EXPECT_EQ(texto, u"(:p_0, :p_1, :p_2, :p_3, :p_4, :p_5, :p_6, :p_7, :p_8, :p_9, :p_10, :p_11, :p_12)"_s);
    // Values are bound unescaped and names carry no colon. A null still has its column's type, as
    // p_2 and p_11 show, and p_7 has already lost its milliseconds. empresa_id is ignored on
    // PostgreSQL, which leaves thirteen entries.
    const QList<TqxParam> esperados{
        {u"p_0"_s, FieldType::Integer, TVariant(7)},
        {u"p_1"_s, FieldType::String, TVariant(u"d'água\\x"_s)},
        {u"p_2"_s, FieldType::Integer, TVariant::Null()},
        {u"p_3"_s, FieldType::Float, TVariant(Currency::FromDouble(12.5))},
        {u"p_4"_s, FieldType::Float, TVariant(0.25)},
        {u"p_5"_s, FieldType::Boolean, TVariant(true)},
        {u"p_6"_s, FieldType::Date, TVariant(TDateTime::Encode(2024, 2, 29), TTipoData::Data)},
        {u"p_7"_s, FieldType::DateTime, TVariant(TDateTime::Encode(2024, 2, 29, 23, 59, 58))},
        {u"p_8"_s, FieldType::Time, TVariant(TDateTime::Encode(1899, 12, 30, 7, 8, 9), TTipoData::Hora)},
        {u"p_9"_s, FieldType::String, TVariant(QString())},
        {u"p_10"_s, FieldType::String, TVariant(u"nota"_s)},
        {u"p_11"_s, FieldType::Integer, TVariant::Null()},
        {u"p_12"_s, FieldType::Largeint, TVariant(qint64(5000000000LL))},
    };
    // Must stop the test on a mismatch, because the loop indexes both lists with the same i.
    ASSERT_EQ(params.size(), esperados.size());
    for (qsizetype i = 0; i < params.size(); ++i) {
        EXPECT_EQ(params[i].Nome, esperados[i].Nome);
        EXPECT_EQ(params[i].Tipo, esperados[i].Tipo) << i;
        EXPECT_EQ(params[i].Valor, esperados[i].Valor) << i << " " << params[i].Valor.ToString().toStdString();
    }
}

TEST(ValorTexto, TextoLongoCortadoAntesDeEscapar)
{
    TProdutoSql p;
    // The column holds ten characters, so the cut falls right after the quote. Escaping first and
    // cutting later would keep one half of the doubled quote, and the literal would not be closed.
    p.Descricao = u"123456789'abc"_s;
    QString texto;
    TqxParams params;
    TqxRTTI<TProdutoSql>(true).FieldsUpdate(p, QStringList{u"descricao"_s}, texto);
    EXPECT_EQ(texto, u"descricao = '123456789''' "_s) << "a quote at the cut stays doubled";
    QString comParametro;
    TqxRTTI<TProdutoSql>(true).FieldsUpdate(p, QStringList{u"descricao"_s}, comParametro, params);
    // The parameter gets the same ten characters with a single quote, as nothing is escaped there.
    EXPECT_EQ(params[0].Valor, TVariant(u"123456789'"_s));
}

TEST(ValorTexto, VariasLinhasNumeradasAPartirDaLista)
{
    TObjectList<TItemSql> itens;
    for (int i = 1; i <= 3; ++i) {
        auto item = std::make_unique<TItemSql>();
        item->Pedido = 10;
        item->Item = i;
        item->Quantidade = i * 1.5;
        itens.Add(std::move(item));
    }
    TqxParams params;
    // Already in the list before the rows are written, so their numbering starts at p_1.
    AdicionaParametro(params, FieldType::Integer, TVariant(0));
    QString comParametros, inline_;
    TqxRTTI<TItemSql>(true).ValuesInsert(false, itens, comParametros, params).ValuesInsert(false, itens, inline_);
    EXPECT_EQ(comParametros, u"(:p_1, :p_2, :p_3), (:p_4, :p_5, :p_6), (:p_7, :p_8, :p_9) "_s);
    // One earlier parameter plus three rows of three columns: 1 + 3 * 3 = 10. The last one, 3 *
    // 1.5 = 4.5, is bound as a number, while the inline text shows 4.500 from the declared three
    // decimals.
    ASSERT_EQ(params.size(), 10);
    EXPECT_EQ(params[9].Valor, TVariant(4.5));
    EXPECT_EQ(inline_, u"(10, 1, 1.500), (10, 2, 3.000), (10, 3, 4.500) "_s);

    QString vazio;
    TqxRTTI<TItemSql>(true).ValuesInsert(false, TObjectList<TItemSql>(), vazio);
    // An empty list gives no row, only the space that ends the list.
    EXPECT_EQ(vazio, u" "_s);
}

TEST(ValorTexto, ChaveDeUmaOuDuasColunas)
{
    TItemSql item;
    item.Pedido = 10;
    item.Item = 2;
    QString pg, my, comAlias, semChave;
    TqxParams params;
    TqxRTTI<TItemSql>(true).WhereChave(item, false, pg);
    TqxRTTI<TItemSql>(false).WhereChave(item, false, my, params);
    // The second argument asks for the table alias. A key of 0 is compared as 0 and not turned
    // into null, unlike a foreign key.
    TqxRTTI<TPedidoSql>(true).WhereChave(TPedidoSql(), true, comAlias);
    TqxRTTI<TSemChaveSql>(true).WhereChave(TSemChaveSql(), true, semChave);
    EXPECT_EQ(pg, u"pedido = 10 and item = 2 "_s);
    EXPECT_EQ(my, u"pedido = :p_0 "_s) << "the second key column is not mapped on MySQL";
    EXPECT_EQ(params.size(), 1);
    EXPECT_EQ(comAlias, u"p.codpedido = 0 "_s);
    EXPECT_EQ(semChave, u" "_s) << "a key ignored on the dialect is no key";
}

TEST(ValorTexto, AtribuicoesDeEntidadeNomesECondicoes)
{
    TPedidoSql pedido;
    pedido.Codpedido = 4;
    pedido.Cliente = u"Ana"_s;
    pedido.Codvendedor = 0;
    // Rounded to the two declared decimals, so both the inline text and the bound value are 10.00.
    pedido.Total = Currency::FromDouble(9.999);
    pedido.NomeVendedor = u"nunca gravado"_s;
    QString todas, nomeadas, condicoes;
    TqxParams params;
    const TqxRTTI<TPedidoSql> r(true);
    r.FieldsUpdate(pedido, todas);
    EXPECT_EQ(todas, u"cliente = 'Ana', codvendedor = null, total = 10.00, updated_at = null "_s);
    // The result follows the order of the names, not of the properties, which is why total comes
    // before cliente. Names match without regard to case.
    r.FieldsUpdate(pedido, QStringList{u"TOTAL"_s, u"codpedido"_s, u"nomevendedor"_s, u"x"_s, u"cliente"_s}, nomeadas,
                   params);
    EXPECT_EQ(nomeadas, u"total = :p_0, cliente = :p_1 "_s) << "keys, joined and unknown columns are not set";
    EXPECT_EQ(params[0].Valor, TVariant(Currency::FromDouble(10.0)));
    // Assignments to unknown or ignored columns are dropped without an error. Conditions are
    // stricter: the statement builder refuses them, since a lost condition would widen the
    // statement.
    r.FieldsUpdate({NovoCampoValor(u"cliente"_s, u"Bia"_s, twIgual), NovoCampoValor(u"x"_s, 1, twIgual),
                    NovoCampoValor(u"empresa_id"_s, 2, twIgual)},
                   condicoes);
    EXPECT_EQ(condicoes, u"cliente = 'Bia' "_s);
}

TEST(ValorTexto, TextoDeExibicao)
{
    const auto p = Produto();
    const TqxRTTI<TProdutoSql> r(true);
    // Display text uses Sim and Não, a decimal comma and day-first dates, so it must not be put
    // into SQL. A null Nullable reads as the word null, and an unknown name gives an empty text
    // instead of raising.
    EXPECT_EQ(r.GetValueFromName(*p, u"ativo"_s), u"Sim"_s);
    EXPECT_EQ(r.GetValueFromName(*p, u"preco"_s), u"12,50"_s);
    EXPECT_EQ(r.GetValueFromName(*p, u"cadastro"_s), u"29/02/2024"_s);
    EXPECT_EQ(r.GetValueFromName(*p, u"alteracao"_s), u"29/02/2024 23:59:58"_s);
    EXPECT_EQ(r.GetValueFromName(*p, u"hora"_s), u"07:08:09"_s);
    EXPECT_EQ(r.GetValueFromName(*p, u"descricao"_s), u"d'água\\x"_s) << "shown as typed";
    EXPECT_EQ(r.GetValueFromName(*p, u"estoque"_s), u"null"_s);
    EXPECT_EQ(r.GetValueFromName(*p, u"naoexiste"_s), QString());
    p->Ativo = false;
    EXPECT_EQ(r.GetValueFromName(*p, u"ativo"_s), u"Não"_s);
}

TEST(ValorTexto, EntidadeDeOutraClasseERecusada)
{
    QString texto;
    // WhereChave accepts an entity of another class at compile time, so the mismatch can only be
    // caught at run time, before properties are read through the wrong mapping.
    EXPECT_EQ(mensagemDe<Exception>([&] { TqxRTTI<TProdutoSql>(true).WhereChave(TPedidoSql(), false, texto); }),
              u"Uma entidade da classe TPedidoSql foi passada ao mapeamento de TProdutoSql."_s);
}
