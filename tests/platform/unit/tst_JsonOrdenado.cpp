/*
 * Checks the JSON writer's numbers, nested values and string escaping against exact text, then the
 * replaceable clock behind AgoraLocal. Exact comparison matters because member order and digits
 * are part of what is promised. The escaping test also parses its result with Qt's own reader, and
 * the clock test puts the real clock back before it ends.
 */
#include "TestSupport.h"
#include "util/JsonOrdenado.h"
#include "util/Relogio.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <limits>

using namespace Qt::StringLiterals;

namespace {
struct CasoNumero
{
    const char *nome;
    double valor;
    QString texto;
};
class JsonNumero : public ::testing::TestWithParam<CasoNumero>
{ };

TEST_P(JsonNumero, QuinzeDigitosPontoSemExpoente)
{
    EXPECT_EQ(NumeroJson(GetParam().valor), GetParam().texto);
}

// Rounding to 15 significant digits hides binary noise: 0.1 + 0.2 is stored as about
// 0.30000000000000004 and gives 0.3. Large values are filled with zeros, so 123456789012345678
// becomes 123456789012346 followed by 000. JSON has no infinity or NaN, hence null.
INSTANTIATE_TEST_SUITE_P(
    Casos, JsonNumero,
    ::testing::Values(CasoNumero{"inteiro", 1500.0, u"1500"_s}, CasoNumero{"meio", 12.5, u"12.5"_s},
                      CasoNumero{"zero", 0.0, u"0"_s}, CasoNumero{"negativo", -46.6388, u"-46.6388"_s},
                      CasoNumero{"binario_inexato", 0.1 + 0.2, u"0.3"_s},
                      CasoNumero{"quinze_digitos", 123456789.123456789, u"123456789.123457"_s},
                      CasoNumero{"grande", 1e20, u"100000000000000000000"_s},
                      CasoNumero{"grande_arredondado", 123456789012345678.0, u"123456789012346000"_s},
                      CasoNumero{"pequeno", 1e-7, u"0.0000001"_s},
                      CasoNumero{"pequeno_negativo", -0.000012345, u"-0.000012345"_s},
                      CasoNumero{"infinito", std::numeric_limits<double>::infinity(), u"null"_s},
                      CasoNumero{"nan", std::numeric_limits<double>::quiet_NaN(), u"null"_s}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(JsonOrdenado, ParesNaOrdemEscritaSemBrancos)
{
    TJsonObjeto interno;
    interno.Add(u"z"_s, 1).Add(u"a"_s, TJsonValor());
    TJsonArray lista;
    // 9007199254740993 is 2^53 + 1, which a double cannot hold; passing through one would give
    // ...992.
    lista.Add(u"x"_s).Add(qint64(9007199254740993)).Add(false);
    TJsonObjeto o;
    // Zeta comes before Alfa on purpose: sorted keys would fail the comparison.
    o.Add(u"Zeta"_s, u"1"_s)
        .Add(u"Alfa"_s, 2.5)
        .Add(u"Obj"_s, interno)
        .Add(u"Lista"_s, lista)
        .Add(u"Vazio"_s, TJsonArray())
        .Add(u"Sim"_s, true);
    EXPECT_EQ(
        o.ToJson(),
        uR"({"Zeta":"1","Alfa":2.5,"Obj":{"z":1,"a":null},"Lista":["x",9007199254740993,false],"Vazio":[],"Sim":true})"_s);
}

TEST(JsonOrdenado, EscapaAspasBarraControleENaoAscii)
{
    const QString texto = u"João \"A\\B\"\r\n\t\u007f/€"_s + QString::fromUcs4(U"\U0001F600");
    const QString json = TextoJsonEscapado(texto);
    // 0x7f stays raw, being ASCII that JSON allows unescaped, while U+1F600 becomes the surrogate
    // pair d83d de00.
    EXPECT_EQ(json, uR"("Jo\u00e3o \"A\\B\"\u000d\u000a\u0009)"_s + QChar(0x7f) + uR"(/\u20ac\ud83d\ude00")"_s);
    for (const QChar c : json)
        EXPECT_LE(c.unicode(), 127);
    // Any JSON reader gets the text back.
    const QJsonDocument doc = QJsonDocument::fromJson((u"{\"t\":"_s + json + u"}"_s).toUtf8());
    EXPECT_EQ(doc.object().value(u"t"_s).toString(), texto);
}

TEST(Relogio, FixadoEDevolvido)
{
    const QDateTime fixo(QDate(2026, 2, 3), QTime(4, 5, 6, 7));
    // The lambda refers to the local fixo, so the clock must be reset before this test returns.
    DefineRelogio([&] { return fixo; });
    EXPECT_EQ(AgoraLocal(), fixo);
    DefineRelogio({});
    // The two times are read one after the other, so they are compared within five seconds, not
    // for equality.
    EXPECT_LT(qAbs(AgoraLocal().msecsTo(QDateTime::currentDateTime())), 5000);
}
} // namespace
