/*
 * Tests the JSON writer and parser of TJsonBr on sample entities: the exact text written, how each
 * kind of JSON value lands in each property type, what stops a parse and what is passed over. Most
 * parsing cases start from the filled order of PedidoExemplo, apply a small JSON text and compare
 * one property or the whole ToJSON. Parse changes the entity in place and key by key, so
 * properties not mentioned keep their values and an error leaves the earlier keys stored. The
 * remaining tests cover lists, null members, properties that share a column and use by several
 * threads.
 */
#include "Json/jsonbr.h"

#include "EntidadesTeste.h"
#include "TestSupport.h"
#include "tst_JsonBrEntidades.h"

#include <functional>
#include <thread>

using namespace Qt::StringLiterals;

namespace {
TEST(TJsonBr, EscreveEntidadeCompleta)
{
    const auto pedido = PedidoExemplo();
    // Written by hand: no blank after "," between properties nor after ":", ", " between list
    // items, dates as texts, an empty nullable as null, keys from the column or alias names.
    const QString esperado =
        uR"({"id":42,"nome":"Transportes \"Açaí\"\nLtda","valor":1234.5,"total":12345.6789,)"
        uR"("grande":9007199254740993,"ativo":true,"emissao":"2026-02-03 09:05:07","vencimento":"2026-03-01",)"
        uR"("obs":"","qtd":0,"peso":null,"pago":false,"entrega":"2026-02-04","foto":"AAH/",)"
        uR"("digitos":[7, 0, 254],"contador_cnpj":"11222333000181","CodCidade":3550308,"emailsenha":"segredo",)"
        uR"("principal":{"codigo":1,"descricao":"Cabeça"},)"
        uR"("itens":[{"codigo":2,"descricao":"Soja"}, {"codigo":3,"descricao":"Milho"}]})"_s;
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, so it shows that a 64-bit integer
    // keeps its last digit. The blob goes out as Base64, where "AAH/" is the bytes 00 01 FF, while
    // the byte array goes out as a list of numbers.
    EXPECT_EQ(TJsonBr::ObjectToJsonString(pedido.get()), esperado);
}

TEST(TJsonBr, FormasPequenas)
{
    TJsPar par;
    par.A = 1;
    par.B = u"x"_s;
    EXPECT_EQ(TJsonBr::ObjectToJsonString(&par), uR"({"a":1,"b":"x"})"_s);
    // An entity without properties still gives a valid object, and the class name can be its only
    // key.
    TJsVazio vazio;
    EXPECT_EQ(TJsonBr::ObjectToJsonString(&vazio), u"{}"_s);
    EXPECT_EQ(TJsonBr::ObjectToJsonString(&vazio, true), uR"({"ClassName":"TJsVazio"})"_s);
    // The class's own properties come before the inherited ones.
    TJsFilho filho;
    EXPECT_EQ(TJsonBr::ObjectToJsonString(&filho), uR"({"c":false,"a":0,"b":""})"_s);
    EXPECT_EQ(TJsonBr::ObjectToJsonString(static_cast<const TqxObjeto *>(nullptr)), u"null"_s);

    TJsPedido pedido;
    // A new order owns both objects, so they are dropped here to reach the null case. Their keys
    // stay in the text with null, as do those of dates and nullables without a value.
    pedido.Principal.reset();
    pedido.Itens.reset();
    const QString json = TJsonBr::ObjectToJsonString(&pedido);
    EXPECT_TRUE(json.contains(uR"("emissao":null,"vencimento":null,"obs":null,"qtd":null,"peso":null,"pago":null,"entrega":null,)"_s)) << json.toStdString();
    EXPECT_TRUE(json.endsWith(uR"("principal":null,"itens":null})"_s)) << json.toStdString();
}

TEST(TJsonBr, ListasEComNomeDaClasse)
{
    TObjectList<TJsItem> itens;
    EXPECT_EQ(TJsonBr::ObjectListToJsonString(&itens), u"[]"_s);
    itens.Add(ItemDe(2, u"Soja"_s));
    itens.Add(ItemDe(3, u"Milho"_s));
    // The flag reaches each element of the list, and ClassName comes before the element's own
    // keys.
    EXPECT_EQ(TJsonBr::ObjectListToJsonString(&itens, true),
              uR"([{"ClassName":"TJsItem","codigo":2,"descricao":"Soja"}, {"ClassName":"TJsItem","codigo":3,"descricao":"Milho"}])"_s);

    const QString json = TJsonBr::ObjectToJsonString(PedidoExemplo().get(), true);
    // The nested object gets its ClassName as well, not just the outer order.
    EXPECT_TRUE(json.startsWith(uR"({"ClassName":"TJsPedido","id":42,)"_s));
    EXPECT_TRUE(json.contains(uR"("principal":{"ClassName":"TJsItem","codigo":1,)"_s));
}

TEST(TJsonBr, ArquivoSemSegredos)
{
    // The last argument asks for the form used in files. Both the key and the value of the
    // password must be gone.
    const QString json = TJsonBr::Instancia().ObjectToJson(PedidoExemplo().get(), false, true);
    EXPECT_FALSE(json.contains(u"emailsenha"_s));
    EXPECT_FALSE(json.contains(u"segredo"_s));
    // CodCidade is followed directly by the next key, so the property left out between them leaves
    // no stray comma.
    EXPECT_TRUE(json.contains(uR"("CodCidade":3550308,"principal")"_s));
}

TEST(TJsonBr, ArraysDinamicos)
{
    EXPECT_EQ(TJsonBrObject::DynArrayStringToJson({}), u"[]"_s);
    EXPECT_EQ(TJsonBrObject::DynArrayStringToJson({u"a"_s, u"b\"c"_s}), uR"(["a", "b\"c"])"_s);
    EXPECT_EQ(TJsonBrObject::DynArrayIntegerToJson({1, -2}), u"[1, -2]"_s);
    // 1e20 is written with a capital E and no plus sign, and 3 without a decimal part.
    EXPECT_EQ(TJsonBrObject::DynArrayDoubleToJson({1.5, 1e20, 3}), u"[1.5, 1E20, 3]"_s);
}

// One JSON object parsed into the example order, and the property it must leave as shown.
struct CasoSetValue
{
    const char *nome;
    QString json;
    // Reads the property under test as text, which lets one table cover properties of different
    // types.
    std::function<QString(const TJsPedido &)> le;
    QString esperado;
};
class TJsonBrSetValue : public ::testing::TestWithParam<CasoSetValue> {};

TEST_P(TJsonBrSetValue, Armazena)
{
    auto pedido = PedidoExemplo();
    // The order is already filled, so a value that was kept, such as 42 for the id, can be told
    // from one that was reset to zero.
    pedido->Parse(GetParam().json);
    EXPECT_EQ(GetParam().le(*pedido), GetParam().esperado);
}

QString Id(const TJsPedido &p) { return QString::number(p.Id); }
QString Nome(const TJsPedido &p) { return p.Nome; }
// A zero date is shown as "0". Otherwise the time appears as stored: "10:20:30Z" must read
// 10:20:30, with no shift to local time.
QString Emissao(const TJsPedido &p) { return p.Emissao.IsZero() ? u"0"_s : p.Emissao.ToDateTime().toString(Qt::ISODate); }
// Shows the list as "2 Soja,3 Milho", so order, additions and missing texts are visible at once.
// It needs a list that is not null.
QString Itens(const TJsPedido &p)
{
    QStringList codigos;
    for (const auto &item : *p.Itens)
        codigos.append(QString::number(item->Codigo) + u' ' + item->Descricao);
    return codigos.join(u',');
}

// Null depends on the type: an integer keeps its 42, while text becomes empty, a double 0 and a
// date zero. Keys match without regard to case, but a property with an alias answers only to the
// alias, so "cnpj" changes nothing. Of a repeated key the last value wins. A nested object is
// filled in place: with only a description given, Codigo stays 1. A list grows instead of being
// replaced, so 9 comes after 2 and 3, and an object given where a list belongs is passed over.
INSTANTIATE_TEST_SUITE_P(Casos, TJsonBrSetValue, ::testing::Values(
    CasoSetValue{"inteiro_zero",        uR"({"id":0})"_s, Id, u"0"_s},
    CasoSetValue{"inteiro_null",        uR"({"id":null})"_s, Id, u"42"_s},
    CasoSetValue{"inteiro_texto_vazio", uR"({"id":""})"_s, Id, u"42"_s},
    CasoSetValue{"inteiro_de_texto",    uR"({"id":"12"})"_s, Id, u"12"_s},
    CasoSetValue{"int64_de_texto",      uR"({"grande":"-5"})"_s, [](auto &p) { return QString::number(p.Grande); }, u"-5"_s},
    CasoSetValue{"texto_de_inteiro",    uR"({"nome":12})"_s, Nome, u"12"_s},
    CasoSetValue{"texto_de_logico",     uR"({"nome":true})"_s, Nome, u"True"_s},
    CasoSetValue{"texto_null",          uR"({"nome":null})"_s, Nome, QString()},
    CasoSetValue{"texto_documento",     uR"({"nome":{"a":[1,2]}})"_s, Nome, uR"({"a":[1, 2]})"_s},
    CasoSetValue{"nullable_texto_null", uR"({"obs":null})"_s, [](auto &p) { return p.Obs.ToString(); }, u"Null"_s},
    CasoSetValue{"nullable_texto_de_numero", uR"({"obs":5})"_s, [](auto &p) { return p.Obs.ToString(); }, u"5"_s},
    CasoSetValue{"nullable_inteiro_null", uR"({"qtd":null})"_s, [](auto &p) { return p.Qtd.ToString(); }, u"Null"_s},
    CasoSetValue{"nullable_inteiro_texto", uR"({"qtd":"8"})"_s, [](auto &p) { return p.Qtd.ToString(); }, u"8"_s},
    CasoSetValue{"nullable_logico",     uR"({"pago":true})"_s, [](auto &p) { return p.Pago.ToString(); }, u"True"_s},
    CasoSetValue{"nullable_data_null",  uR"({"entrega":null})"_s, [](auto &p) { return p.Entrega.ToString(); }, u"Null"_s},
    CasoSetValue{"nullable_data_texto", uR"({"entrega":"2026-05-06 07:08:09"})"_s,
                 [](auto &p) { return p.Entrega.ToString(); }, u"06/05/2026 07:08:09"_s},
    CasoSetValue{"data_null",           uR"({"emissao":null})"_s, Emissao, u"0"_s},
    CasoSetValue{"data_numero",         uR"({"emissao":5})"_s, Emissao, u"0"_s},
    CasoSetValue{"data_t_e_z",          uR"({"emissao":"2026-02-03T10:20:30Z"})"_s, Emissao, u"2026-02-03T10:20:30"_s},
    CasoSetValue{"data_dia_mes_ano",    uR"({"emissao":"25/12/2026"})"_s, Emissao, u"2026-12-25T00:00:00"_s},
    CasoSetValue{"logico_numero",       uR"({"ativo":0})"_s, [](auto &p) { return QString::number(p.Ativo); }, u"0"_s},
    CasoSetValue{"logico_texto",        uR"({"ativo":"false"})"_s, [](auto &p) { return QString::number(p.Ativo); }, u"0"_s},
    CasoSetValue{"double_null",         uR"({"valor":null})"_s, [](auto &p) { return QString::number(p.Valor); }, u"0"_s},
    CasoSetValue{"double_texto_virgula", uR"({"valor":"3,5"})"_s, [](auto &p) { return QString::number(p.Valor); }, u"3.5"_s},
    CasoSetValue{"moeda",               uR"({"total":0.1})"_s, [](auto &p) { return p.Total.ToString(); }, u"0.1"_s},
    CasoSetValue{"blob_base64",         uR"({"foto":"AAEC"})"_s, [](auto &p) { return QString::fromLatin1(p.Foto.ToBytes().toHex()); }, u"000102"_s},
    CasoSetValue{"bytes",               uR"({"digitos":[1, 2, 255]})"_s, [](auto &p) { return QString::fromLatin1(p.Digitos.toHex()); }, u"0102ff"_s},
    CasoSetValue{"chave_maiuscula",     uR"({"NOME":"x"})"_s, Nome, u"x"_s},
    CasoSetValue{"alias_sem_caixa",     uR"({"CONTADOR_CNPJ":"1"})"_s, [](auto &p) { return p.Cnpj; }, u"1"_s},
    CasoSetValue{"coluna_com_alias",    uR"({"cnpj":"2"})"_s, [](auto &p) { return p.Cnpj; }, u"11222333000181"_s},
    CasoSetValue{"sem_campo",           uR"({"codcidade":7})"_s, [](auto &p) { return QString::number(p.CodCidade); }, u"7"_s},
    CasoSetValue{"chave_desconhecida",  uR"({"xyz":1})"_s, Id, u"42"_s},
    CasoSetValue{"chave_repetida",      uR"({"id":1,"id":2})"_s, Id, u"2"_s},
    CasoSetValue{"objeto_aninhado",     uR"({"principal":{"descricao":"Nova"}})"_s,
                 [](auto &p) { return QString::number(p.Principal->Codigo) + u' ' + p.Principal->Descricao; }, u"1 Nova"_s},
    CasoSetValue{"lista_acrescenta",    uR"({"itens":[{"codigo":9}]})"_s, Itens, u"2 Soja,3 Milho,9 "_s},
    CasoSetValue{"lista_com_objeto",    uR"({"itens":{"codigo":9}})"_s, Itens, u"2 Soja,3 Milho"_s}),
    [](const auto &info) { return std::string(info.param.nome); });

// The message holds only the beginning of the expected text, since the check compares it with
// startsWith.
struct CasoErro { const char *nome; QString json; QString mensagem; };
class TJsonBrSetValueErro : public ::testing::TestWithParam<CasoErro> {};

TEST_P(TJsonBrSetValueErro, ParaComAMensagemDaPropriedade)
{
    auto pedido = PedidoExemplo();
    const QString mensagem = mensagemDe([&] { pedido->Parse(GetParam().json); });
    EXPECT_TRUE(mensagem.startsWith(GetParam().mensagem)) << mensagem.toStdString();
    EXPECT_EQ(pedido->Nome, u"antes do erro"_s);   // keys before the failing one were stored
}

// Null is refused by a Boolean and by an object, although an integer accepts it. A number is
// refused where a list belongs, also as an element after a good one. 256 fails because a byte ends
// at 255. Each level puts its own line in front of the message: a bad code inside Principal names
// [Principal] first and then [Codigo].
INSTANTIATE_TEST_SUITE_P(Casos, TJsonBrSetValueErro, ::testing::Values(
    CasoErro{"texto_em_inteiro", uR"({"nome":"antes do erro","id":"abc"})"_s, u"Erro no SetValue() da propriedade [Id]\r\n"_s},
    CasoErro{"null_em_logico",   uR"({"nome":"antes do erro","ativo":null})"_s, u"Erro no SetValue() da propriedade [Ativo]\r\n"_s},
    CasoErro{"numero_em_lista",  uR"({"nome":"antes do erro","itens":5})"_s,
             u"Erro no SetValue() da propriedade [Itens]\r\nJSONBrVariantData.Data(20<>JSONVariant)"_s},
    CasoErro{"elemento_numero",  uR"({"nome":"antes do erro","itens":[{"codigo":1}, 1]})"_s,
             u"Erro no SetValue() da propriedade [Itens]\r\nJSONBrVariantData.Data(20<>JSONVariant)"_s},
    CasoErro{"null_em_objeto",   uR"({"nome":"antes do erro","principal":null})"_s,
             u"Erro no SetValue() da propriedade [Principal]\r\nJSONBrVariantData.Data(1<>JSONVariant)"_s},
    CasoErro{"aninhado",         uR"({"nome":"antes do erro","principal":{"codigo":"x"}})"_s,
             u"Erro no SetValue() da propriedade [Principal]\r\nErro no SetValue() da propriedade [Codigo]\r\n"_s},
    CasoErro{"byte_invalido",    uR"({"nome":"antes do erro","digitos":[256]})"_s,
             u"Erro no SetValue() da propriedade [Digitos]\r\n"_s}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(TJsonBr, LeListas)
{
    auto lista = TJsonBr::JsonToObjectList<TJsItem>(uR"([{"codigo":1,"descricao":"a"}, {"CODIGO":2}])"_s);
    ASSERT_NE(lista, nullptr);
    ASSERT_EQ(lista->Count(), 2);
    EXPECT_EQ((*lista)[1]->Codigo, 2);
    // A root that is not an array, or an array inside the array, gives a null list without an
    // error, so callers must test the pointer. A plain number as an element raises
    // EJsonBrException instead.
    EXPECT_EQ(TJsonBr::JsonToObjectList<TJsItem>(uR"({"codigo":1})"_s), nullptr);
    EXPECT_EQ(TJsonBr::JsonToObjectList<TJsItem>(uR"([{"codigo":1}, [2]])"_s), nullptr);
    EXPECT_EQ(mensagemDe<EJsonBrException>([] { TJsonBr::JsonToObjectList<TJsItem>(u"[1]"_s); }),
              u"JSONBrVariantData.Data(20<>JSONVariant)"_s);

    // An array into a plain entity fills nothing.
    TJsItem item;
    item.Codigo = 5;
    EXPECT_FALSE(TJsonBr::Instancia().JsonToObject(&item, uR"([{"codigo":1}])"_s));
    EXPECT_EQ(item.Codigo, 5);

    // Unlike the lists of entities inside an order, a string list is replaced: "velho" is gone
    // afterwards. The number 1 becomes "1", and an object is stored as its JSON text.
    QStringList textos{u"velho"_s};
    EXPECT_TRUE(TJsonBr::Instancia().JsonToObject(&textos, uR"(["a", 1, {"x":true}])"_s));
    EXPECT_EQ(textos, (QStringList{u"a"_s, u"1"_s, uR"({"x":true})"_s}));
}

TEST(TJsonBr, ObjetoNuloIgnoraSuaEntrada)
{
    TJsPedido pedido;
    // Parse does not create missing objects. It passes over their entries and goes on, so the id
    // that comes after them is still stored.
    pedido.Principal.reset();
    pedido.Itens.reset();
    pedido.Parse(uR"({"principal":{"codigo":1},"itens":[{"codigo":2}],"id":3})"_s);
    EXPECT_EQ(pedido.Principal, nullptr);
    EXPECT_EQ(pedido.Itens, nullptr);
    EXPECT_EQ(pedido.Id, 3);
}

TEST(TJsonBr, CacheDeVariasThreads)
{
    // Every thread meets the class before its key list is cached.
    std::vector<QString> saidas(8);
    // The results vector has its full size before the first thread starts, and each thread writes
    // only its own element, so the texts need no lock.
    std::vector<std::thread> threads;
    for (size_t i = 0; i < saidas.size(); ++i) {
        // The index is captured by value because the loop goes on changing it while the threads
        // run.
        threads.emplace_back([&saidas, i] {
            TJsFilho filho;
            filho.A = int(i);
            // The repeats make calls that build the key list overlap with calls that already read
            // it.
            for (int vez = 0; vez < 20; ++vez)
                saidas[i] = TJsonBr::ObjectToJsonString(&filho);
        });
    }
    // The results may be read only after the joins, and destroying a thread that was not joined
    // would end the program.
    for (std::thread &t : threads)
        t.join();
    for (size_t i = 0; i < saidas.size(); ++i)
        EXPECT_EQ(saidas[i], uR"({"c":false,"a":%1,"b":""})"_s.arg(i));
}

TEST(TJsonBr, ChaveDeDuasPropriedadesVaiParaAPrimeira)
{
    TEntidadeTeste entidade;   // Codigo and Duplicado share the column "codigo"
    // The shared key is also given in capitals. The value goes to the first property alone, and
    // the second stays empty instead of getting a copy.
    entidade.Parse(uR"({"CODIGO":5})"_s);
    EXPECT_EQ(entidade.Codigo, 5);
    EXPECT_EQ(entidade.Duplicado, QString());
}

TEST(TJsonBr, NadaMudaComTextoQueNaoEObjeto)
{
    // The last text is an object cut off after its key. It must not leave the id changed or
    // cleared, and like the others it raises no error.
    for (const QString &texto : {u""_s, u"abc"_s, u"{}"_s, u"null"_s, u"12"_s, u"\"x\""_s, u"{\"id\":"_s}) {
        // A new order for each text keeps a change made by one from being blamed on the next.
        auto pedido = PedidoExemplo();
        pedido->Parse(texto);
        EXPECT_EQ(pedido->ToJSON(), PedidoExemplo()->ToJSON()) << texto.toStdString();
    }
}
} // namespace
