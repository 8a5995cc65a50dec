/*
 * Tests the filter language that decides which rows are accepted: building a TFiltroExpressao
 * parses a text and resolves its fields through a lookup function, and Aceita then judges one row
 * at a time. Tables of filters run over five fixed rows and compare the codes accepted. LIKE gets
 * two further tests, one on unusual integers and characters and one that checks every short
 * pattern against a regular expression. The last tests cover error messages with their positions
 * and chains of 100,000 terms.
 */
#include "TestSupport.h"

#include "db/FiltroExpressao.h"

#include <QDate>
#include <QRegularExpression>

#include <limits>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// codigo, nome, valor, data, ativo, obs
const std::vector<std::vector<QVariant>> &Linhas()
{
    // The cell order must match the field list in Campo, which hands out indexes into these rows.
    // The nulls are deliberate data: nome is null in row 20, valor and data in row 3, ativo in row
    // 10.
    static const std::vector<std::vector<QVariant>> linhas{
        {1, u"São Paulo"_s, 10.5, QDate(2024, 3, 5), true, u"x"_s},
        {2, u"são josé"_s, 2.25, QDate(2024, 1, 10), false, QVariant()},
        {3, u"D'Ávila"_s, QVariant(), QVariant(), true, u"abc"_s},
        {10, u"Rio"_s, 100.0, QDate(2023, 12, 31), QVariant(), u"100%"_s},
        {20, QVariant(), 0.0, QDate(2024, 3, 5), false, QString()},
    };
    return linhas;
}

std::optional<TFiltroExpressao::CampoFiltro> Campo(const QString &nome)
{
    // Position in this list is the cell index. Names are found regardless of case, and a name not
    // listed gives nullopt, which the filter reports as a field not found.
    static const QList<std::pair<QString, FieldType>> campos{
        {u"codigo"_s, FieldType::Integer}, {u"nome"_s, FieldType::String}, {u"valor"_s, FieldType::Float},
        {u"data"_s, FieldType::Date},      {u"ativo"_s, FieldType::Boolean}, {u"obs"_s, FieldType::Memo}};
    for (int i = 0; i < campos.size(); ++i) {
        if (campos[i].first.compare(nome, Qt::CaseInsensitive) == 0)
            return TFiltroExpressao::CampoFiltro{i, campos[i].second};
    }
    return std::nullopt;
}

std::vector<int> Aceitos(const QString &texto, bool semCaixa)
{
    // Parsed once and reused for the five rows, so Aceita must carry nothing over from one row to
    // the next.
    const TFiltroExpressao filtro(texto, Campo, semCaixa);
    std::vector<int> codigos;
    for (const auto &linha : Linhas()) {
        if (filtro.Aceita(linha))
            codigos.push_back(linha[0].toInt());
    }
    // Codes come out in table order, and the expected lists must be written in that order.
    return codigos;
}

struct CasoFiltro
{
    const char *nome;
    QString texto;
    // True makes text comparisons ignore case, though not accents: '%sao%' finds no São in the
    // pesquisa_avancada row.
    bool semCaixa;
    std::vector<int> esperados;
};

class FiltroExpressaoTest : public ::testing::TestWithParam<CasoFiltro> {};

TEST_P(FiltroExpressaoTest, SelecionaAsLinhas)
{
    EXPECT_EQ(Aceitos(GetParam().texto, GetParam().semCaixa), GetParam().esperados) << GetParam().texto.toStdString();
}

// Nulls do not behave as in SQL: nome <> 'Rio' and not like accept the row with a null name, valor
// = null finds the null, and not turns a null ativo into true. Literals take the field's type, so
// codigo > 9 compares numbers and accepts 10, which as text would sort before 9. LIKE on a date
// sees it as day/month/year. In not_no_limite, 511 nots plus one parenthesis make the 512 levels
// allowed, and the odd count inverts ativo.
INSTANTIATE_TEST_SUITE_P(Casos, FiltroExpressaoTest, ::testing::Values(
    CasoFiltro{"vazio", u"  "_s, false, {1, 2, 3, 10, 20}},
    CasoFiltro{"inteiro_igual", u"codigo = 2"_s, false, {2}},
    CasoFiltro{"texto_lido_como_inteiro", u"codigo = '10'"_s, false, {10}},
    CasoFiltro{"intervalo_com_and", u"codigo >= 3 and codigo < 20"_s, false, {3, 10}},
    CasoFiltro{"numeros_nao_como_texto", u"codigo > 9"_s, false, {10, 20}},
    CasoFiltro{"literal_a_esquerda", u"9 < codigo"_s, false, {10, 20}},
    CasoFiltro{"palavras_em_maiusculas", u"codigo > 2 AND nome LIKE '%o%'"_s, false, {10}},
    CasoFiltro{"like_fim", u"nome like '%Paulo'"_s, false, {1}},
    CasoFiltro{"like_colado_com_caixa", u"nome like's%'"_s, false, {2}},
    CasoFiltro{"like_sem_caixa", u"nome like 's%'"_s, true, {1, 2}},
    CasoFiltro{"like_acentos_sem_caixa", u"nome like '%SÃO%'"_s, true, {1, 2}},
    CasoFiltro{"like_um_caractere", u"nome like 'S_o %'"_s, false, {1}},
    CasoFiltro{"like_em_inteiro", u"codigo like '1%'"_s, false, {1, 10}},
    CasoFiltro{"like_em_data", u"data like '%/03/%'"_s, false, {1, 20}},
    CasoFiltro{"not_like", u"nome not like '%o%'"_s, false, {3, 20}},
    CasoFiltro{"aspas_dobradas", u"nome = 'D''Ávila'"_s, false, {3}},
    CasoFiltro{"diferente_inclui_nulo", u"nome <> 'Rio'"_s, false, {1, 2, 3, 20}},
    CasoFiltro{"diferente_com_exclamacao", u"codigo != 1"_s, false, {2, 3, 10, 20}},
    CasoFiltro{"igual_com_caixa", u"nome = 'rio'"_s, false, {}},
    CasoFiltro{"igual_sem_caixa", u"nome = 'rio'"_s, true, {10}},
    CasoFiltro{"is_null", u"nome is null"_s, false, {20}},
    CasoFiltro{"is_not_null", u"valor is not null"_s, false, {1, 2, 10, 20}},
    CasoFiltro{"igual_null", u"valor = null"_s, false, {3}},
    CasoFiltro{"in", u"codigo in (1, 3,20)"_s, false, {1, 3, 20}},
    CasoFiltro{"not_in_inclui_nulo", u"nome not in ('Rio', 'D''Ávila')"_s, false, {1, 2, 20}},
    CasoFiltro{"in_sem_caixa", u"nome in ('RIO')"_s, true, {10}},
    CasoFiltro{"parenteses", u"(codigo = 1 or codigo = 2) and ativo = true"_s, false, {1}},
    CasoFiltro{"precedencia_and_antes_de_or", u"codigo = 1 or codigo = 2 and ativo = true"_s, false, {1}},
    CasoFiltro{"not", u"not (codigo < 10)"_s, false, {10, 20}},
    CasoFiltro{"real_maior", u"valor > 2.5"_s, false, {1, 10}},
    CasoFiltro{"real_zero", u"valor = 0"_s, false, {20}},
    CasoFiltro{"real_texto_com_virgula", u"valor = '2,25'"_s, false, {2}},
    CasoFiltro{"data_brasileira", u"data = '05/03/2024'"_s, false, {1, 20}},
    CasoFiltro{"data_iso", u"data < '2024-01-01'"_s, false, {10}},
    CasoFiltro{"logico_sozinho", u"ativo"_s, false, {1, 3}},
    CasoFiltro{"logico_sim", u"ativo = 'Sim'"_s, false, {1, 3}},
    CasoFiltro{"logico_false", u"ativo = false"_s, false, {2, 20}},
    CasoFiltro{"nome_entre_colchetes", u"[nome] = 'Rio'"_s, false, {10}},
    CasoFiltro{"campo_com_campo", u"codigo < valor"_s, false, {1, 2, 10}},
    CasoFiltro{"pesquisa_avancada", u"(codigo like'%sao%' or nome like'%sao%') and (codigo like'%paulo%' or nome like'%paulo%')"_s, true, {}},
    CasoFiltro{"pesquisa_simples", u"nome like'%são%' or obs like '%abc%'"_s, true, {1, 2, 3}},
    CasoFiltro{"parenteses_no_limite", u"("_s.repeated(512) + u"codigo = 1 or codigo = 3"_s + u")"_s.repeated(512), false, {1, 3}},
    CasoFiltro{"not_no_limite", u"not "_s.repeated(511) + u"(ativo)"_s, false, {2, 10, 20}}),
    [](const auto &info) { return std::string(info.param.nome); });

// Like on integers (written to a buffer, or refused at once when the pattern holds anything
// an integer's text cannot) and on texts read in place, folded per character or, with a
// character outside the basic plane, as a whole.
TEST(FiltroExpressaoComo, InteirosETextosLidosNoLugar)
{
    // Rows are identified by index here. The numbers include the signed 64-bit minimum and the
    // unsigned maximum, 18446744073709551615, which must keep its unsigned text to match '%615'.
    // U+212A is the Kelvin sign, which folds to k; U+10400 and U+10428 are an upper and lower case
    // pair that takes two UTF-16 units per character.
    const std::vector<std::vector<QVariant>> linhas{
        {qlonglong(-15), u"Kelvin \u212A"_s},
        {std::numeric_limits<qlonglong>::min(), u"\U00010400bc"_s},
        {QVariant(4000000000u), u"ABC"_s},
        {0, QVariant()},
        {QVariant(std::numeric_limits<qulonglong>::max()), u"x\U00010428B"_s},
    };
    const auto campo = [](const QString &nome) -> std::optional<TFiltroExpressao::CampoFiltro> {
        if (nome == u"n"_s)
            return TFiltroExpressao::CampoFiltro{0, FieldType::Largeint};
        if (nome == u"t"_s)
            return TFiltroExpressao::CampoFiltro{1, FieldType::String};
        return std::nullopt;
    };
    // Patterns with a letter cannot match an integer, so like '%a%' takes no row and its negation
    // takes all five. The null text in row 3 is accepted by not like.
    const struct
    {
        QString texto;
        bool semCaixa;
        std::vector<int> esperadas;
    } casos[]{
        {u"n like '-1%'"_s, true, {0}},
        {u"n like '%808'"_s, false, {1}},
        {u"n like '-9223372036854775808'"_s, false, {1}},
        {u"n like '4_________'"_s, false, {2}},
        {u"n like '%615'"_s, false, {4}},
        {u"n like '0'"_s, false, {3}},
        {u"n like '%a%'"_s, true, {}},
        {u"n not like '%a%'"_s, true, {0, 1, 2, 3, 4}},
        {u"n not like '%5'"_s, false, {1, 2, 3}},
        {u"t like '%k'"_s, true, {0}},
        {u"t like '%k'"_s, false, {}},
        {u"t like '\U00010428b%'"_s, true, {1}},
        {u"t like '%\U00010400%'"_s, false, {1}},
        {u"t like '%\U00010400b%'"_s, true, {1, 4}},
        {u"t like 'abc'"_s, true, {2}},
        {u"t not like '%b%'"_s, true, {0, 3}},
    };
    for (const auto &caso : casos) {
        const TFiltroExpressao filtro(caso.texto, campo, caso.semCaixa);
        std::vector<int> aceitas;
        for (std::size_t i = 0; i < linhas.size(); ++i) {
            if (filtro.Aceita(linhas[i]))
                aceitas.push_back(int(i));
        }
        EXPECT_EQ(aceitas, caso.esperadas) << caso.texto.toStdString() << (caso.semCaixa ? " sem caixa" : "");
    }
}

// Every pattern of up to 4 characters from "aB%_" against every text of up to 5 from "abA",
// with and without case, as the same pattern written as a regular expression takes them.
TEST(FiltroExpressaoComo, TodosOsPadroesCurtos)
{
    // Builds every text up to the maximum length, shortest first: the list grows while it is
    // walked, and each text still short enough is extended by each letter. The walk uses an index
    // because appending may move the elements. Three letters up to length 5 give 1 + 3 + 9 + 27 +
    // 81 + 243 = 364 texts, the empty one included.
    const auto todos = [](const QString &alfabeto, int maximo) {
        QStringList textos{QString()};
        for (qsizetype inicio = 0; inicio < textos.size(); ++inicio) {
            if (textos[inicio].size() < maximo)
                for (const QChar c : alfabeto)
                    textos << textos[inicio] + c;
        }
        return textos;
    };
    const QStringList textos = todos(u"abA"_s, 5);
    std::vector<std::vector<QVariant>> linhas;
    for (const QString &t : textos)
        linhas.push_back({t});
    // Any name leads to the single column, so the t in the filter below is arbitrary.
    const auto campo = [](const QString &) -> std::optional<TFiltroExpressao::CampoFiltro> {
        return TFiltroExpressao::CampoFiltro{0, FieldType::String};
    };
    for (const QString &padrao : todos(u"aB%_"_s, 4)) {
        QString regex = padrao;
        // Works without escaping because the alphabet has no other character special to a regular
        // expression; adding one, such as a dot, would spoil the reference.
        regex.replace(u'%', u".*"_s).replace(u'_', u'.');
        for (const bool semCaixa : {false, true}) {
            // LIKE must cover the whole text, while an unanchored expression would be content with
            // a match somewhere inside it.
            const QRegularExpression referencia(QRegularExpression::anchoredPattern(regex),
                                                semCaixa ? QRegularExpression::CaseInsensitiveOption
                                                         : QRegularExpression::NoPatternOption);
            const TFiltroExpressao filtro(u"t like '%1'"_s.arg(padrao), campo, semCaixa);
            // With 341 patterns, two case modes and 364 texts there are 248,248 comparisons;
            // ASSERT stops at the first difference instead of flooding the output. Row i was built
            // from text i, so the indexes agree.
            for (std::size_t i = 0; i < linhas.size(); ++i)
                ASSERT_EQ(filtro.Aceita(linhas[i]), referencia.match(textos[qsizetype(i)]).hasMatch())
                    << padrao.toStdString() << " / " << textos[qsizetype(i)].toStdString() << (semCaixa ? " sem caixa" : "");
        }
    }
}

struct CasoErro
{
    const char *nome;
    QString texto;
    QString mensagem;
};

class FiltroExpressaoErroTest : public ::testing::TestWithParam<CasoErro> {};

TEST_P(FiltroExpressaoErroTest, RecusaComMensagem)
{
    // The constructor alone must throw: syntax, field names and literal values are checked before
    // any row is seen.
    EXPECT_EQ(mensagemDe([&] { TFiltroExpressao(GetParam().texto, Campo, false); }), GetParam().mensagem);
}

// Positions count from 1. "codigo = " has 9 characters, so the missing value is reported at 10; an
// unclosed quote is reported where it opens. Nesting errors point at the first level beyond 512:
// the 513th "not " starts at 512 * 4 + 1 = 2049. In "not (" both parts count as a level, so 256
// repetitions fill the limit and the next starts at 256 * 5 + 1 = 1281.
INSTANTIATE_TEST_SUITE_P(Casos, FiltroExpressaoErroTest, ::testing::Values(
    CasoErro{"sem_valor", u"codigo = "_s, u"Filtro inválido: esperado um campo ou valor na posição 10."_s},
    CasoErro{"aspas_abertas", u"nome = 'abc"_s, u"Filtro inválido: texto sem aspas de fechamento na posição 8."_s},
    CasoErro{"campo_desconhecido", u"xyz = 1"_s, u"Filtro inválido: campo \"xyz\" não encontrado."_s},
    CasoErro{"texto_em_inteiro", u"codigo = 'abc'"_s, u"Filtro inválido: valor \"abc\" não serve para o campo \"codigo\"."_s},
    CasoErro{"data_impossivel", u"data = '31/02/2024'"_s, u"Filtro inválido: valor \"31/02/2024\" não serve para o campo \"data\"."_s},
    CasoErro{"parentese_aberto", u"(codigo = 1"_s, u"Filtro inválido: esperado \")\" na posição 12."_s},
    CasoErro{"sobra", u"codigo = 1 codigo = 2"_s, u"Filtro inválido: \"codigo\" inesperado na posição 12."_s},
    CasoErro{"like_sem_texto", u"nome like 5"_s, u"Filtro inválido: \"like\" espera um texto entre aspas."_s},
    CasoErro{"sem_operador", u"nome 'x'"_s, u"Filtro inválido: esperado um operador na posição 6."_s},
    CasoErro{"caractere_estranho", u"codigo = 1 & codigo = 2"_s, u"Filtro inválido: caractere \"&\" na posição 12."_s},
    CasoErro{"parenteses_demais", u"("_s.repeated(10000) + u"codigo = 1"_s + u")"_s.repeated(10000),
             u"Filtro inválido: mais de 512 níveis de parênteses ou \"not\" na posição 513."_s},
    CasoErro{"parenteses_um_alem", u"("_s.repeated(513) + u"codigo = 1"_s + u")"_s.repeated(513),
             u"Filtro inválido: mais de 512 níveis de parênteses ou \"not\" na posição 513."_s},
    CasoErro{"not_demais", u"not "_s.repeated(10000) + u"ativo"_s,
             u"Filtro inválido: mais de 512 níveis de parênteses ou \"not\" na posição 2049."_s},
    CasoErro{"not_e_parenteses_demais", u"not ("_s.repeated(5000) + u"ativo"_s + u")"_s.repeated(5000),
             u"Filtro inválido: mais de 512 níveis de parênteses ou \"not\" na posição 1281."_s}),
    [](const auto &info) { return std::string(info.param.nome); });

// 100,000 terms in one chain: built, evaluated and freed without recursing on its length. The
// last term decides, so every term before it is evaluated.
TEST(FiltroExpressaoCadeia, CemMilTermos)
{
    constexpr int termos = 100000;
    const struct
    {
        // The first two cases chain one operator; the third mixes and inside or, so each link of
        // the chain is itself a compound term.
        QString termo, juncao, ultimo;
        std::vector<int> esperados;
    } casos[]{
        {u"codigo = %1"_s, u" or "_s, u"codigo = 10"_s, {10}},
        {u"codigo <> %1"_s, u" and "_s, u"codigo <> 2"_s, {1, 3, 10, 20}},
        {u"codigo = %1 and ativo"_s, u" or "_s, u"(codigo = 3 and ativo)"_s, {3}},
    };
    for (const auto &caso : casos) {
        QString texto;
        // Numbers start at 1000, beyond the largest code, 20. The or terms are thus false and the
        // and terms true, and no early answer can skip the last term.
        for (int i = 0; i < termos - 1; ++i)
            texto += caso.termo.arg(1000 + i) + caso.juncao;
        texto += caso.ultimo;
        // Prints the short term on failure, since the full text runs to more than a million
        // characters.
        EXPECT_EQ(Aceitos(texto, false), caso.esperados) << caso.termo.toStdString();
    }
}

} // namespace
