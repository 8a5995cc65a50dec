/*
 * Checks the JSON reader, the document type, the writer and the ISO date helpers. The reader and
 * date cases are tables run through parameterized tests; the rest are single tests. Most reader
 * cases make a round trip: text goes into TJsonData, and ToJson must give back a normalized form.
 * No state is shared between tests, so they can run in any order.
 */
#include "Json/jsonbr.builders.h"
#include "Json/jsonbr.utils.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

// ---- reader ----

struct CasoLeitura
{
    // Becomes the suffix of the test name, so it must be unique in the table and use only letters,
    // digits and underscores.
    const char *nome;
    QString json;
    TJsonTypeKind kind;   // jtkUndefined: the read failed
    int count;
    QString reescrito;    // ToJson of what was read ("" to skip)
};

class LeituraJsonTest : public ::testing::TestWithParam<CasoLeitura> {};

// Reads one case and checks kind and count before the rewritten text. A failed read still gives a
// usable document: kind jtkUndefined, count 0.
TEST_P(LeituraJsonTest, Le)
{
    const CasoLeitura &c = GetParam();
    const TJsonData doc(c.json);
    EXPECT_EQ(doc.Kind(), c.kind);
    EXPECT_EQ(doc.Count(), c.count);
    if (!c.reescrito.isEmpty()) {
        EXPECT_EQ(doc.ToJson(), c.reescrito);
    }
}

// The reader is looser than standard JSON in some spots and strict in others. Unquoted keys may be
// followed by a colon or an equals sign, and text after the closing brace is ignored. A trailing
// comma, a blank before the colon of an unquoted key, or an equals sign after a quoted key fails
// the whole read. The writer puts a blank after each comma and none after the colon.
INSTANTIATE_TEST_SUITE_P(Casos, LeituraJsonTest, ::testing::Values(
    CasoLeitura{"objeto_vazio", u"{}"_s, jtkObject, 0, u"{}"_s},
    CasoLeitura{"objeto_vazio_brancos", u"{ \n }"_s, jtkObject, 0, u"{}"_s},
    CasoLeitura{"array_vazio", u"[ ]"_s, jtkArray, 0, u"[]"_s},
    CasoLeitura{"virgula_final_array", u"[1,2,]"_s, jtkUndefined, 0, u"null"_s},
    CasoLeitura{"virgula_final_objeto", u"{\"a\":1,}"_s, jtkUndefined, 0, QString()},
    CasoLeitura{"compacto_ganha_brancos", u"{\"a\":[1,2],\"b\":\"x\"}"_s, jtkObject, 2, u"{\"a\":[1, 2], \"b\":\"x\"}"_s},
    CasoLeitura{"chave_sem_aspas", u"{abc:1}"_s, jtkObject, 1, u"{\"abc\":1}"_s},
    CasoLeitura{"chave_com_igual", u"{abc=1}"_s, jtkObject, 1, u"{\"abc\":1}"_s},
    CasoLeitura{"chave_dolar", u"{$a_1:true}"_s, jtkObject, 1, u"{\"$a_1\":true}"_s},
    CasoLeitura{"branco_antes_dos_dois_pontos", u"{abc :1}"_s, jtkUndefined, 0, QString()},
    CasoLeitura{"aspas_com_igual", u"{\"a\"=1}"_s, jtkUndefined, 0, QString()},
    CasoLeitura{"chave_repetida", u"{\"a\":1,\"a\":2}"_s, jtkObject, 2, u"{\"a\":1, \"a\":2}"_s},
    CasoLeitura{"brancos_antes_e_lixo_depois", u"  \r\n {\"a\":null} lixo"_s, jtkObject, 1, u"{\"a\":null}"_s},
    CasoLeitura{"menos_sozinho", u"[-]"_s, jtkUndefined, 0, QString()},
    CasoLeitura{"numero_invalido", u"[1-2]"_s, jtkUndefined, 0, QString()},
    CasoLeitura{"numeros", u"[10,1.5,1e5,-3,99999999999999999999]"_s, jtkArray, 5,
                u"[10, 1.5, 100000, -3, 1E20]"_s},
    CasoLeitura{"palavras_maiusculas", u"[True]"_s, jtkUndefined, 0, QString()},
    CasoLeitura{"null_encurtado", u"[nul]"_s, jtkUndefined, 0, QString()},
    CasoLeitura{"null_no_topo", u"null"_s, jtkObject, 0, u"null"_s},
    CasoLeitura{"escalar_no_topo", u"12"_s, jtkUndefined, 0, u"null"_s},
    CasoLeitura{"texto_vazio", QString(), jtkUndefined, 0, QString()},
    CasoLeitura{"texto_sem_fim", u"[\"abc"_s, jtkUndefined, 0, QString()},
    CasoLeitura{"escapes", u"[\"\\u0041\\u00e7\\n\\/\\\"\\\\\\q\"]"_s, jtkArray, 1,
                u"[\"A\u00e7\\n/\\\"\\\\q\"]"_s},
    CasoLeitura{"unicode_curto", u"[\"\\u41\"]"_s, jtkUndefined, 0, QString()},
    CasoLeitura{"aninhado", u"{\"a\":{\"b\":[{},[]]}}"_s, jtkObject, 1, u"{\"a\":{\"b\":[{}, []]}}"_s}),
    [](const auto &info) { return std::string(info.param.nome); });

// The type follows how the number is written and its size: 10 is Int64, but 1e5 is Double although
// whole, and the twenty-digit number is Double because it is beyond the 64-bit range of about
// 9.2E18.
TEST(LeituraJson, TiposDosValores)
{
    const TJsonData doc(u"[10, 1.5, 1e5, 99999999999999999999, true, null, \"t\"]"_s);
    ASSERT_EQ(doc.Count(), 7);
    EXPECT_EQ(doc.Values()[0].Tipo(), TVarTipo::Int64);
    EXPECT_EQ(doc.Values()[1].Tipo(), TVarTipo::Double);
    EXPECT_EQ(doc.Values()[2].Tipo(), TVarTipo::Double);
    EXPECT_EQ(doc.Values()[3].Tipo(), TVarTipo::Double);
    EXPECT_EQ(doc.Values()[4].Tipo(), TVarTipo::Boolean);
    EXPECT_EQ(doc.Values()[5].Tipo(), TVarTipo::Null);
    EXPECT_EQ(doc.Values()[6].Tipo(), TVarTipo::String);
}

TEST(LeituraJson, ChaveRepetidaNameIndexDaPrimeira)
{
    const TJsonData doc(u"{\"b\":0, \"a\":1, \"a\":2}"_s);
    // Positions count from zero: b is 0 and the first a is 1. Both a entries stay in the document,
    // yet lookup by name stops at the first, so Valor gives 1 and not 2. Names are case-sensitive.
    EXPECT_EQ(doc.NameIndex(u"a"_s), 1);
    EXPECT_EQ(doc.NameIndex(u"A"_s), -1);
    EXPECT_EQ(doc.Valor(u"a"_s), TVariant(qint64(1)));
    // An absent name reads as null and doesn't throw.
    EXPECT_TRUE(doc.Valor(u"zz"_s).IsNull());
}

TEST(LeituraJson, AninhamentoProfundoFalhaSemEstourarAPilha)
{
    // Deep enough to threaten the stack of a recursive reader; the read must fail as an ordinary
    // error.
    const int n = 100000;
    const TJsonData fundo(QString(n, u'[') + QString(n, u']'));
    EXPECT_EQ(fundo.Kind(), jtkUndefined);
    const int limite = TJsonData::kProfundidadeMaxima;
    // The limit is inclusive: exactly kProfundidadeMaxima nested arrays are read, and one more is
    // refused.
    EXPECT_EQ(TJsonData(QString(limite, u'[') + QString(limite, u']')).Kind(), jtkArray);
    EXPECT_EQ(TJsonData(QString(limite + 1, u'[') + QString(limite + 1, u']')).Kind(), jtkUndefined);
}

TEST(LeituraJson, FromJsonSoParaObjetoOuArray)
{
    TJsonData doc;
    EXPECT_TRUE(doc.FromJson(u"[1]"_s));
    // The document held [1] from the call before; a failed read drops it, leaving jtkUndefined.
    EXPECT_FALSE(doc.FromJson(u"\"texto\""_s));
    EXPECT_EQ(doc.Kind(), jtkUndefined);
    // JsonVariant does take a bare scalar, after skipping leading blanks, and wraps an array as a
    // document.
    EXPECT_EQ(JsonVariant(u" 42"_s), TVariant(qint64(42)));
    EXPECT_TRUE(JsonVariant(u"[1]"_s).IsDocumento());
}

// ---- building and misuse ----

TEST(DocumentoJson, MontagemEUsoIndevido)
{
    TJsonData objeto;
    objeto.AddNameValue(u"a"_s, 1);
    // The first add fixes the kind of a document, and the adder of the other kind then throws.
    EXPECT_EQ(mensagemDe<EJsonBrException>([&] { objeto.AddValue(2); }), u"AddValue() over object"_s);
    TJsonData array;
    array.AddValue(TVariant(objeto));
    EXPECT_EQ(mensagemDe<EJsonBrException>([&] { array.AddNameValue(u"x"_s, 1); }),
              u"AddNameValue(x) over array"_s);
    // An empty name is refused even on an object.
    EXPECT_EQ(mensagemDe<EJsonBrException>([&] { objeto.SetValor(QString(), 1); }), u"Unexpected Value['']"_s);
    // SetValor replaces a in place and appends b, which is new. The array took its copy of objeto
    // earlier, so it still shows 1.
    objeto.SetValor(u"a"_s, u"novo"_s);
    objeto.SetValor(u"b"_s, TVariant::Null());
    EXPECT_EQ(array.ToJson(), u"[{\"a\":1}]"_s) << "documents are values";
    EXPECT_EQ(objeto.ToJson(), u"{\"a\":\"novo\", \"b\":null}"_s);
    EXPECT_EQ(TJsonData().ToJson(), u"null"_s);
}

TEST(DocumentoJson, DocumentoNaoConverteParaOutroTipoSenaoTexto)
{
    const TVariant v(TJsonData(u"[1]"_s));
    EXPECT_EQ(v.ToString(), u"[1]"_s);
    EXPECT_EQ(mensagemDe<EJsonBrException>([] { TVariant(1).ToDocumento(); }),
              u"JSONBrVariantData.Data(3<>JSONVariant)"_s);
    // Text is the way out of a document variant; a numeric conversion throws.
    EXPECT_FALSE(mensagemDe<EVariantConversao>([&] { v.ToInt32(); }).isEmpty());
}

// ---- writer ----

TEST(EscritaJson, StringToJson)
{
    EXPECT_EQ(StringToJson(u"simples/á"_s), u"\"simples/á\""_s);
    EXPECT_EQ(StringToJson(u"a\tb"_s), u"\"a\\tb\""_s);
    EXPECT_EQ(StringToJson(QString(QChar(1))), u"\"\\u0001\""_s);
    EXPECT_EQ(StringToJson(QString(QChar(0x1F))), u"\"\\u001F\""_s);
    EXPECT_EQ(StringToJson(u"\"\\\b\f\r\n"_s), u"\"\\\"\\\\\\b\\f\\r\\n\""_s);
}

TEST(EscritaJson, ValueToJsonPorTipo)
{
    EXPECT_EQ(ValueToJson(TVariant::Null()), u"null"_s);
    // An unassigned variant gives an empty string, not the word null, so the two states differ in
    // the output.
    EXPECT_EQ(ValueToJson(TVariant()), QString());
    EXPECT_EQ(ValueToJson(true), u"true"_s);
    EXPECT_EQ(ValueToJson(qint64(-12)), u"-12"_s);
    EXPECT_EQ(ValueToJson(0.1), u"0.1"_s);
    EXPECT_EQ(ValueToJson(1e20), u"1E20"_s);
    EXPECT_EQ(ValueToJson(1.5e-7), u"1.5E-7"_s);
    EXPECT_EQ(ValueToJson(123456789012345.0), u"123456789012345"_s);
    // Raw 125000 is 12.5 in ten-thousandths; trailing zeros are dropped.
    EXPECT_EQ(ValueToJson(Currency::FromRaw(125000)), u"12.5"_s);
    EXPECT_EQ(ValueToJson(TVariant(TDateTime())), u"null"_s);
    EXPECT_EQ(ValueToJson(TVariant(TDateTime::Encode(2024, 1, 15, 10, 20, 30))), u"\"2024-01-15 10:20:30\""_s);
}

TEST(EscritaJson, FloatVoltaAoMesmoDouble)
{
    // The comparison is exact on purpose. 0.1 + 0.2 needs 17 significant digits: cut to 15 it
    // would read back as 0.3, a different double. The fourth value is the largest finite double,
    // where rounding up would overflow.
    for (double d : {0.1 + 0.2, 1.0 / 3.0, -2.5e-300, 1.7976931348623157e308, 12345.678}) {
        bool ok = false;
        EXPECT_EQ(FloatToTexto(d).toDouble(&ok), d) << FloatToTexto(d).toStdString();
        EXPECT_TRUE(ok);
    }
}

// ---- ISO dates ----

struct CasoData
{
    const char *nome;
    QString texto;
    TDateTime esperado;
};

class ParseIsoTest : public ::testing::TestWithParam<CasoData> {};

TEST_P(ParseIsoTest, Le)
{
    EXPECT_EQ(ParseIsoDateTime(GetParam().texto), GetParam().esperado);
}

// Fractions of a second and the zone letter are dropped without shifting the hour. A bad time
// falls back to the date alone, but a bad date, such as February 30, gives an empty TDateTime.
INSTANTIATE_TEST_SUITE_P(Casos, ParseIsoTest, ::testing::Values(
    CasoData{"iso_com_hora", u"2024-01-15 10:20:30"_s, TDateTime::Encode(2024, 1, 15, 10, 20, 30)},
    CasoData{"iso_com_T_e_zona", u"2024-01-15T10:20:30.123Z"_s, TDateTime::Encode(2024, 1, 15, 10, 20, 30)},
    CasoData{"iso_so_data", u"2024-01-15"_s, TDateTime::Encode(2024, 1, 15)},
    CasoData{"hora_invalida_da_a_data", u"2024-01-15 25:00:00"_s, TDateTime::Encode(2024, 1, 15)},
    CasoData{"barras_com_hora", u"15/01/2024 10:20:30"_s, TDateTime::Encode(2024, 1, 15, 10, 20, 30)},
    CasoData{"barras_so_data", u"15/01/2024"_s, TDateTime::Encode(2024, 1, 15)},
    CasoData{"separador_qualquer", u"2024x01y15"_s, TDateTime::Encode(2024, 1, 15)},
    CasoData{"dia_inexistente", u"2024-02-30"_s, TDateTime()},
    CasoData{"vazio", QString(), TDateTime()},
    CasoData{"texto", u"amanhã"_s, TDateTime()}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(FormatIso, Layouts)
{
    EXPECT_EQ(FormatIsoDateTime(TDateTime()), QString());
    EXPECT_EQ(FormatIsoDateTime(TDateTime::Encode(2024, 1, 15)), u"2024-01-15"_s);
    EXPECT_EQ(FormatIsoDateTime(TDateTime::Encode(2024, 1, 15, 10, 20, 30)), u"2024-01-15 10:20:30"_s);
    // A value dated 1899-12-30 keeps its date in the text; it isn't shortened to the time.
    EXPECT_EQ(FormatIsoDateTime(TDateTime::Encode(1899, 12, 30, 6)), u"1899-12-30 06:00:00"_s);
    EXPECT_EQ(FormatIsoDateTime(TDateTime::Encode(2024, 1, 15, 0, 0, 0, 400)), u"2024-01-15 00:00:00"_s)
        << "a time of day below a second still shows the time";
}
