/*
 * Tests the expressions written between brackets in report texts, from parsing to the formatted
 * result, and the number formats applied to values. A small context class stands in for the
 * report: it answers for fields, system values, check boxes and sums over three fixed rows. The
 * tests expand whole texts, judge conditions, push nesting and chain length to extremes, and check
 * HTML escaping. Errors have two faces here: building an expression directly throws, while
 * expanding a text turns the failed bracket into nothing and keeps what surrounds it.
 */
#include "TestSupport.h"

#include "report/ExpressaoRelatorio.h"
#include "report/FormatoRelatorio.h"

#include <map>

using namespace Qt::Literals::StringLiterals;

namespace {

// Rows of "DS" (valor, quantidade, nome); the current line is `linha`.
class ContextoExpressaoTeste : public IContextoExpressao
{
public:
    // The expected sums come from these rows. For valor, 10.5 + 4 + null as zero is 14.5; for
    // valor times quantidade, 21 + 0 + 0 is 21.
    std::vector<std::map<QString, QVariant>> linhas{
        {{u"valor"_s, 10.5}, {u"quantidade"_s, 2}, {u"nome"_s, u"São Paulo"_s}},
        {{u"valor"_s, 4.0}, {u"quantidade"_s, 0}, {u"nome"_s, u"Ouro Preto"_s}},
        {{u"valor"_s, QVariant()}, {u"quantidade"_s, 3}, {u"nome"_s, u"Óbidos"_s}},
    };
    int linha = 0;
    bool marcada = true;

    QVariant Campo(const QString &fonte, const QString &campo) const override
    {
        const auto &l = linhas.at(std::size_t(linha));
        // Throws for an unknown source or field, which is how the tests reach the rule that a
        // failed bracket expands to nothing.
        if (fonte != u"DS"_s || !l.count(campo))
            throw Exception(u"desconhecido"_s);
        return l.at(campo);
    }
    QString TextoCampo(const QString &fonte, const QString &campo) const override
    {
        // The angle brackets show which path was taken: a field alone in its bracket gives this
        // text, while a field inside a calculation goes through Campo. They also give the HTML
        // test something to escape.
        return u"<%1>"_s.arg(Campo(fonte, campo).toString());
    }
    QVariant Sistema(const QString &nome) const override
    {
        if (nome == u"LINE#"_s)
            return linha + 1;
        if (nome == u"PAGE#"_s)
            return 3;
        throw Exception(u"desconhecido"_s);
    }
    bool Caixa(const QString &nome) const override { return nome.compare(u"CheckBox1"_s, Qt::CaseInsensitive) == 0 && marcada; }
    double Soma(const TNoExpressao &expressao, const QString &) const override
    {
        // Walks the rows on a copy, so the caller's current line stays put and a sum gives the
        // same total on whichever row it is asked. The unnamed second argument, the band, is
        // ignored because there is a single set of rows.
        ContextoExpressaoTeste outro = *this;
        double total = 0;
        for (outro.linha = 0; outro.linha < int(linhas.size()); ++outro.linha)
            total += AvaliaNo(expressao, outro).toDouble();
        return total;
    }
};

struct CasoExpressao
{
    const char *nome;
    QString texto;
    // Zero-based row that is current while the text is expanded.
    int linha;
    QString esperado;
};

class ExpressaoRelatorioTest : public ::testing::TestWithParam<CasoExpressao> {};

TEST_P(ExpressaoRelatorioTest, Expande)
{
    ContextoExpressaoTeste ctx;
    ctx.linha = GetParam().linha;
    EXPECT_EQ(ExpandeTextoRelatorio(GetParam().texto, ctx), GetParam().esperado);
}

// A double holds 0.1 + 0.2 as slightly more than 0.3, so comparisons need a tolerance, and the
// strict ones must then say no. Near 700000000 neighbouring doubles lie about 0.0000001 apart, so
// the tolerance has to cover that and still tell one cent of difference. In the division by zero,
// a and b remain and the bracket vanishes.
INSTANTIATE_TEST_SUITE_P(Casos, ExpressaoRelatorioTest, ::testing::Values(
    CasoExpressao{"sem_colchetes", u"Total geral"_s, 0, u"Total geral"_s},
    CasoExpressao{"campo_mostra_texto", u"Cidade: [DS.\"nome\"]"_s, 0, u"Cidade: <São Paulo>"_s},
    CasoExpressao{"campo_entre_sinais", u"[<DS.\"nome\">]"_s, 1, u"<Ouro Preto>"_s},
    CasoExpressao{"produto", u"[<DS.\"valor\"> * <DS.\"quantidade\">]"_s, 0, u"21"_s},
    CasoExpressao{"precedencia", u"[1 + 2 * 3 - 4 / 2]"_s, 0, u"5"_s},
    CasoExpressao{"decimal_com_virgula", u"[<DS.\"valor\"> / 4]"_s, 0, u"2,625"_s},
    CasoExpressao{"divisao_por_zero_vazia", u"a[<DS.\"valor\"> / <DS.\"quantidade\">]b"_s, 1, u"ab"_s},
    CasoExpressao{"campo_desconhecido_vazio", u"[<DS.\"nada\">]"_s, 0, QString()},
    CasoExpressao{"sintaxe_errada_vazia", u"x[1 +]y"_s, 0, u"xy"_s},
    CasoExpressao{"nulo_conta_zero", u"[<DS.\"valor\"> + 1]"_s, 2, u"1"_s},
    CasoExpressao{"soma_maiuscula", u"[SUM(<DS.\"valor\">,MasterData1)]"_s, 0, u"14,5"_s},
    CasoExpressao{"soma_minuscula_expressao", u"[sum(<DS.\"valor\"> * <DS.\"quantidade\"> ,MasterData1)]"_s, 1, u"21"_s},
    CasoExpressao{"linha", u"[<Line>]"_s, 2, u"3"_s},
    CasoExpressao{"sistema", u"[PAGE#] de 9"_s, 0, u"3 de 9"_s},
    CasoExpressao{"comparacao_e_ou", u"[(1 < 2) and (2 >= 3) or (4 <> 4)]"_s, 0, u"Não"_s},
    CasoExpressao{"texto_concatenado", u"['a''b' + 'c']"_s, 0, u"a'bc"_s},
    CasoExpressao{"soma_de_decimais_igual_ao_total", u"[0.1 + 0.2 = 0.3]"_s, 0, u"Sim"_s},
    CasoExpressao{"soma_grande_igual_ao_total", u"[700000000.1 + 0.2 = 700000000.3]"_s, 0, u"Sim"_s},
    CasoExpressao{"um_centavo_de_diferenca", u"[(700000000.1 + 0.2 = 700000000.31) or (0.1 + 0.2 <> 0.3)]"_s, 0,
                  u"Não"_s},
    CasoExpressao{"maior_ou_igual_com_iguais", u"[(0.1 + 0.2 >= 0.3) and (2 >= 2) and ('a' >= 'a')]"_s, 0, u"Sim"_s},
    CasoExpressao{"menor_ou_igual_com_iguais", u"[(0.1 + 0.2 <= 0.3) and (2 <= 2) and ('a' <= 'a')]"_s, 0, u"Sim"_s},
    CasoExpressao{"estritos_com_iguais", u"[(0.1 + 0.2 > 0.3) or (0.3 < 0.1 + 0.2) or (2 < 2) or ('a' > 'a')]"_s, 0,
                  u"Não"_s}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(CondicaoRelatorio, ZebraNasLinhasImpares)
{
    const QString condicao = u"(CheckBox1.Checked) and (Frac(<Line> /2) = 0.5)"_s;
    ContextoExpressaoTeste ctx;
    std::vector<bool> zebra;
    for (ctx.linha = 0; ctx.linha < 3; ++ctx.linha)
        zebra.push_back(CondicaoRelatorio(condicao, ctx));
    EXPECT_EQ(zebra, (std::vector<bool>{true, false, true}));
    // Back on the first row, which was true above, so the unticked box alone explains the change
    // to false.
    ctx.marcada = false;
    ctx.linha = 0;
    EXPECT_FALSE(CondicaoRelatorio(condicao, ctx));
    // A condition that cannot be parsed counts as false and does not throw.
    EXPECT_FALSE(CondicaoRelatorio(u"1 +"_s, ctx));
}

struct CasoExpressaoHostil
{
    const char *nome;
    QString texto;
    QString valor;   // empty: the text is refused for its nesting
};

class ExpressaoHostilTest : public ::testing::TestWithParam<CasoExpressaoHostil> {};

// Deep nesting is refused with a clear message and long chains are evaluated, both without
// exhausting the stack.
TEST_P(ExpressaoHostilTest, LimitaAninhamento)
{
    const auto &caso = GetParam();
    ContextoExpressaoTeste ctx;
    if (caso.valor.isEmpty()) {
        // The limit is enforced while parsing: building the expression throws before anything is
        // evaluated.
        EXPECT_EQ(mensagemDe([&] { TExpressaoRelatorio{caso.texto}; }),
                  u"Expressão inválida: mais de 512 níveis de parênteses, \"-\" ou \"not\""_s);
        EXPECT_EQ(ExpandeTextoRelatorio(u"a["_s + caso.texto + u"]b"_s, ctx), u"ab"_s);
        return;
    }
    EXPECT_EQ(TExpressaoRelatorio(caso.texto).Texto(ctx), caso.valor);
}

// The cases follow the constant, but the expected message spells out 512, so changing the limit
// means changing both.
constexpr int kLimite = TExpressaoRelatorio::kProfundidadeMaxima;

// Exactly kLimite levels pass and one more is refused. Chains at a single level have no such
// limit: each 2*3-5 adds 1, so 10000 of them plus 0 give 10000. In the unclosed (1+ series the
// nesting error must come before any complaint about the missing end.
INSTANTIATE_TEST_SUITE_P(Casos, ExpressaoHostilTest, ::testing::Values(
    CasoExpressaoHostil{"parenteses_no_limite", u"("_s.repeated(kLimite) + u"7"_s + u")"_s.repeated(kLimite), u"7"_s},
    CasoExpressaoHostil{"parenteses_alem_do_limite", u"("_s.repeated(kLimite + 1) + u"7"_s + u")"_s.repeated(kLimite + 1), {}},
    CasoExpressaoHostil{"cem_mil_parenteses", u"("_s.repeated(100000) + u"1"_s + u")"_s.repeated(100000), {}},
    CasoExpressaoHostil{"cem_mil_parenteses_sem_fim", u"(1+"_s.repeated(100000), {}},
    CasoExpressaoHostil{"cem_mil_negativos", u"-"_s.repeated(100000) + u"1"_s, {}},
    CasoExpressaoHostil{"cem_mil_not", u"not "_s.repeated(100000) + u"true"_s, {}},
    CasoExpressaoHostil{"cem_mil_frac", u"Frac("_s.repeated(100000) + u"1"_s + u")"_s.repeated(100000), {}},
    CasoExpressaoHostil{"negativos_no_limite", u"-"_s.repeated(kLimite) + u"1"_s, u"1"_s},
    CasoExpressaoHostil{"cem_mil_somas", u"1"_s + u"+1"_s.repeated(99999), u"100000"_s},
    CasoExpressaoHostil{"somas_e_produtos", u"2*3-5+"_s.repeated(10000) + u"0"_s, u"10000"_s},
    CasoExpressaoHostil{"cadeia_de_e", u"true"_s + u" and 1 = 1"_s.repeated(10000), u"Sim"_s},
    CasoExpressaoHostil{"cadeia_de_ou", u"1 = 2 or "_s.repeated(10000) + u"<Line> = 1"_s, u"Sim"_s},
    CasoExpressaoHostil{"textos_concatenados", u"'a'"_s + u"+'b'"_s.repeated(30000), u"a"_s + QString(30000, u'b')}),
    [](const auto &info) { return std::string(info.param.nome); });

// Markup counts outside brackets only; in an HTML text the results come escaped.
TEST(ExpressaoRelatorio, TextoHtml)
{
    // A bracket that is not closed hides nothing, so the <b> after "x [sem fim" counts as markup,
    // while the signs in [1 < 2] [a & b] belong to expressions and do not.
    const std::pair<QString, bool> marcacoes[] = {
        {u"Total"_s, false},          {u"[<DS.\"nome\">] x"_s, false},  {u"<b>x</b>"_s, true},
        {u"a &amp; b"_s, true},       {u"[<DS.\"nome\">] & c"_s, true}, {u"x [sem fim <b>"_s, true},
        {u"[1 < 2] [a & b]"_s, false}};
    for (const auto &[texto, tem] : marcacoes)
        EXPECT_EQ(TemHtmlRelatorio(texto), tem) << texto.toStdString();
    ContextoExpressaoTeste ctx;
    // The field's text <São Paulo> is escaped on its way in; the <b> and &amp; already in the text
    // stay as written, without a second escaping.
    EXPECT_EQ(ExpandeHtmlRelatorio(u"<b>Cidade:</b> [DS.\"nome\"] &amp; [1 + 1]"_s, ctx),
              u"<b>Cidade:</b> &lt;São Paulo&gt; &amp; 2"_s);
}

struct CasoFormato
{
    const char *nome;
    QVariant valor;
    QString formato;
    QString esperado;
};

class FormatoRelatorioTest : public ::testing::TestWithParam<CasoFormato> {};

TEST_P(FormatoRelatorioTest, Formata)
{
    EXPECT_EQ(FormatoRelatorio::FormataValor(GetParam().valor, GetParam().formato), GetParam().esperado);
}

// 2.675 is stored as a double just below that value, so rounding the binary number would give
// 2,67; the expected 2,68 rounds the decimal as written. A negative that rounds to zero loses its
// sign. The m formats add R$ and group thousands, the f formats do not, and an unknown format
// falls back to the number's plain text.
INSTANTIATE_TEST_SUITE_P(Casos, FormatoRelatorioTest, ::testing::Values(
    CasoFormato{"duas_casas", 1234.5, u"%2.2f"_s, u"1234,50"_s},
    CasoFormato{"quatro_casas", 1234.5, u"%2.4f"_s, u"1234,5000"_s},
    CasoFormato{"zero", 0, u"%2.2f"_s, u"0,00"_s},
    CasoFormato{"negativo", -3.5, u"%2.2f"_s, u"-3,50"_s},
    CasoFormato{"arredonda_meio_para_cima", 2.675, u"%2.2f"_s, u"2,68"_s},
    CasoFormato{"negativo_arredondado_a_zero", -0.001, u"%2.2f"_s, u"0,00"_s},
    CasoFormato{"moeda", 1234.56, u"%2.2m"_s, u"R$ 1.234,56"_s},
    CasoFormato{"moeda_negativa", -1234.56, u"%2.2m"_s, u"-R$ 1.234,56"_s},
    CasoFormato{"moeda_zero", 0.0, u"%2.2m"_s, u"R$ 0,00"_s},
    CasoFormato{"moeda_milhoes_quatro_casas", 1234567.12345, u"%2.4m"_s, u"R$ 1.234.567,1235"_s},
    CasoFormato{"inteiro", 7, u"%2.2f"_s, u"7,00"_s},
    CasoFormato{"texto_nao_numero", u"abc"_s, u"%2.2f"_s, u"abc"_s},
    CasoFormato{"nulo", QVariant(), u"%2.2m"_s, QString()},
    CasoFormato{"formato_desconhecido", 1.5, u"Nenhuma"_s, u"1,5"_s}),
    [](const auto &info) { return std::string(info.param.nome); });

} // namespace
