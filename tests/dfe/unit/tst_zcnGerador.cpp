/*
 * Checks the generator that builds XML as text, appending each group and field to one string while
 * it collects alerts in a list. The open groups form a path that appears in alerts and sets the
 * indentation, so the order of opening and closing calls shapes the result. When a layout is
 * given, the same calls also fill records of a bar-separated TXT, which gtAjustarRegistros
 * finishes after the last group is closed. Options, prefix and layout are plain members and must
 * be set before the calls they affect.
 */
#include "zcnGerador.h"
#include "util/DateTime.h"

#include "AlertasDeCampo.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>

#include <functional>
#include <optional>

using namespace Qt::StringLiterals;

namespace {
// An empty xml means that the field appended nothing, which is not the same as an empty tag. The
// members with defaults come last so that most rows can leave them out; rows that change decimal
// or suprimir have to give parse and atributo too.
struct CasoCampoGerador
{
    const char *nome;
    TZORoTipoCampo tipo;
    int minimo, maximo, ocorrencias;
    QVariant valor;
    QString xml;                    // what the field appends
    QStringList alertas;            // messages only; id "#1", tag "tag", description "Desc"
    bool parse = true;
    QString atributo = {};
    QChar decimal = u'.';
    bool suprimir = false;
};

class wCampoTest : public ::testing::TestWithParam<CasoCampoGerador> {};

TEST_P(wCampoTest, TextoEAlertas)
{
    const auto &c = GetParam();
    TGerador g;
    // Puts the four parts of an alert between bars so that the expected text can be assembled from
    // the message alone.
    g.Opcoes.FormatoAlerta = u"%ID%|%TAG%|%DESCRICAO%|%MSG%"_s;
    g.Opcoes.DecimalChar = c.decimal;
    g.Opcoes.SuprimirDecimais = c.suprimir;
    // Id and tag are passed with blanks around them, and some rows do the same with the attribute;
    // the expected output has them trimmed.
    g.wCampo(c.tipo, u" #1 "_s, u" tag "_s, c.minimo, c.maximo, c.ocorrencias, c.valor, u"Desc"_s, c.parse,
             c.atributo);
    EXPECT_EQ(g.ArquivoFormatoXML, c.xml);
    QStringList esperados;
    for (const QString &alerta : c.alertas)
        esperados.append(u"#1|tag|Desc|"_s + alerta);
    EXPECT_EQ(g.ListaDeAlertas, esperados);
}


// The separator is not counted in the limits: 12.5 with minimum 8 gives "000012.50", and "12.50"
// passes with maximum 4 but not with 3. 2147483648 is one above the 32-bit range, so tcInt writes
// 0 and alerts while tcInt64 accepts it. An optional invalid number alerts even though nothing is
// written. A required empty text alerts unless its minimum is 0. Midnight in an optional time
// field counts as empty. Characters that Windows-1252 lacks become "?", whereas curly quotes and
// the euro sign stay. tcDe7 comes out empty.
INSTANTIATE_TEST_SUITE_P(Casos, wCampoTest, ::testing::Values(
    CasoCampoGerador{"str_opcional_vazio",       tcStr, 1, 60, 0, u"  "_s, u""_s, {}},
    CasoCampoGerador{"str_obrigatorio_vazio",    tcStr, 1, 60, 1, u""_s, u"<tag/>"_s, {kNenhum}},
    CasoCampoGerador{"str_obrigatorio_min_zero", tcStr, 0, 60, 1, u""_s, u"<tag/>"_s, {}},
    CasoCampoGerador{"str_vazio_com_atributo",   tcStr, 1, 60, 1, u""_s, u"<tag v=\"1\"/>"_s, {kNenhum}, true, u" v=\"1\" "_s},
    CasoCampoGerador{"str_menor",                tcStr, 5, 60, 1, u"abc"_s, u"<tag>abc</tag>"_s, {kMenor + u" [abc]"_s}},
    CasoCampoGerador{"str_maior_nao_corta",      tcStr, 1, 5, 0, u"ABCDEFGHIJ"_s, u"<tag>ABCDEFGHIJ</tag>"_s, {kMaior + u" [ABCDEFGHIJ]"_s}},
    CasoCampoGerador{"str_filtrado",             tcStr, 1, 60, 1, u"  São  João & <b>'\"\r\nx "_s, u"<tag>Sao Joao &amp; &lt;b&gt;&#39;&quot;x</tag>"_s, {}},
    CasoCampoGerador{"str_fora_de_1252",         tcStr, 1, 60, 1, u"Ω “A” €"_s, u"<tag>? “A” €</tag>"_s, {}},
    CasoCampoGerador{"str_cru",                  tcStr, 1, 60, 1, u"a&b"_s, u"<tag>a&b</tag>"_s, {}, false},
    CasoCampoGerador{"str_atributo",             tcStr, 1, 60, 1, u"x"_s, u"<tag versao=\"1\">x</tag>"_s, {}, true, u" versao=\"1\" "_s},
    CasoCampoGerador{"strorig_nao_apara",        tcStrOrig, 1, 60, 1, u" x "_s, u"<tag> x </tag>"_s, {}, false},
    CasoCampoGerador{"numstr_completa",          tcNumStr, 4, 4, 1, u" 12"_s, u"<tag>0012</tag>"_s, {}},
    CasoCampoGerador{"esp_digitos",              tcEsp, 1, 10, 1, u"0123"_s, u"<tag>0123</tag>"_s, {}},
    CasoCampoGerador{"esp_opcional_vazio",       tcEsp, 1, 10, 0, QVariant(), u""_s, {kInvalido}},
    CasoCampoGerador{"int_completa",             tcInt, 8, 8, 1, 123, u"<tag>00000123</tag>"_s, {}},
    CasoCampoGerador{"int_opcional_zero",        tcInt, 1, 9, 0, 0, u""_s, {}},
    CasoCampoGerador{"int_obrigatorio_zero",     tcInt, 1, 9, 1, 0, u"<tag>0</tag>"_s, {}},
    CasoCampoGerador{"int_ocorrencia_2_zero",    tcInt, 1, 9, 2, 0, u"<tag>0</tag>"_s, {}},
    CasoCampoGerador{"int_texto",                tcInt, 1, 9, 1, u" 42 "_s, u"<tag>42</tag>"_s, {}},
    CasoCampoGerador{"int_2147483648",           tcInt, 1, 11, 1, qint64(2147483648), u"<tag>0</tag>"_s, {kInvalido + u" [2147483648]"_s}},
    CasoCampoGerador{"int_nao_numerico",         tcInt, 1, 9, 1, u"12a"_s, u"<tag>0</tag>"_s, {kInvalido + u" [12a]"_s}},
    CasoCampoGerador{"int_fracao",               tcInt, 1, 9, 1, 12.5, u"<tag>0</tag>"_s, {kInvalido + u" [12.5]"_s}},
    CasoCampoGerador{"int_opcional_invalido",    tcInt, 1, 9, 0, u"x"_s, u""_s, {kInvalido + u" [x]"_s}},
    CasoCampoGerador{"int64_2147483648",         tcInt64, 1, 11, 1, qint64(2147483648), u"<tag>2147483648</tag>"_s, {}},
    CasoCampoGerador{"de2_arredonda",            tcDe2, 1, 15, 1, 1234.567, u"<tag>1234.57</tag>"_s, {}},
    CasoCampoGerador{"de2_1234_565",             tcDe2, 1, 15, 1, 1234.565, u"<tag>1234.57</tag>"_s, {}},
    CasoCampoGerador{"de2_virgula",              tcDe2, 1, 15, 1, 1234.567, u"<tag>1234,57</tag>"_s, {}, true, {}, u','},
    CasoCampoGerador{"de2_suprimir_inteiro",     tcDe2, 1, 15, 1, 12.0, u"<tag>12</tag>"_s, {}, true, {}, u'.', true},
    CasoCampoGerador{"de2_suprimir_fracao",      tcDe2, 1, 15, 1, 12.5, u"<tag>12.50</tag>"_s, {}, true, {}, u'.', true},
    CasoCampoGerador{"de2_minimo_cresce",        tcDe2, 8, 15, 1, 12.5, u"<tag>000012.50</tag>"_s, {}},
    CasoCampoGerador{"de2_maximo_cresce",        tcDe2, 1, 4, 1, 12.5, u"<tag>12.50</tag>"_s, {}},
    CasoCampoGerador{"de2_maior",                tcDe2, 1, 3, 1, 12.5, u"<tag>12.50</tag>"_s, {kMaior + u" [12.5]"_s}},
    CasoCampoGerador{"de2_opcional_zero",        tcDe2, 1, 15, 0, 0.0, u""_s, {}},
    CasoCampoGerador{"de2_obrigatorio_zero",     tcDe2, 1, 15, 1, 0.0, u"<tag>0.00</tag>"_s, {}},
    CasoCampoGerador{"de2_texto_virgula",        tcDe2, 1, 15, 1, u"1.234,5"_s, u"<tag>1234.50</tag>"_s, {}},
    CasoCampoGerador{"de2_nao_numerico",         tcDe2, 1, 15, 1, u"abc"_s, u"<tag>0.00</tag>"_s, {kInvalido + u" [abc]"_s}},
    CasoCampoGerador{"de4",                      tcDe4, 1, 15, 1, 2.5, u"<tag>2.5000</tag>"_s, {}},
    CasoCampoGerador{"de7_sem_formato",          tcDe7, 1, 15, 1, 2.5, u"<tag/>"_s, {kNenhum}},
    CasoCampoGerador{"dat",                      tcDat, 10, 10, 1, QDate(2024, 3, 5), u"<tag>2024-03-05</tag>"_s, {}},
    CasoCampoGerador{"dat_zero_opcional",        tcDat, 10, 10, 0, QVariant::fromValue(TDateTime()), u""_s, {}},
    CasoCampoGerador{"dat_zero_obrigatoria",     tcDat, 10, 10, 1, QVariant::fromValue(TDateTime()), u"<tag/>"_s, {kNenhum}},
    CasoCampoGerador{"dathor",                   tcDatHor, 19, 19, 1, kMomento, u"<tag>2024-03-05T14:07:09</tag>"_s, {}},
    CasoCampoGerador{"dathorcfe",                tcDatHorCFe, 14, 14, 1, kMomento, u"<tag>20240305140709</tag>"_s, {}},
    CasoCampoGerador{"datcfe",                   tcDatCFe, 8, 8, 1, kMomento, u"<tag>20240305</tag>"_s, {}},
    CasoCampoGerador{"datvcto",                  tcDatVcto, 10, 10, 1, kMomento, u"<tag>05/03/2024</tag>"_s, {}},
    CasoCampoGerador{"hor",                      tcHor, 8, 8, 1, QTime(14, 7, 9), u"<tag>14:07:09</tag>"_s, {}},
    CasoCampoGerador{"horcfe",                   tcHorCFe, 6, 6, 1, kMomento, u"<tag>140709</tag>"_s, {}},
    CasoCampoGerador{"hor_meia_noite_opcional",  tcHor, 8, 8, 0, QTime(0, 0), u""_s, {}},
    CasoCampoGerador{"boolstr",                  tcBoolStr, 4, 5, 1, true, u"<tag>true</tag>"_s, {}},
    CasoCampoGerador{"ocorrencia_negativa",      tcStr, 1, 5, -1, u"ABCDEFGHIJ"_s, u""_s, {}}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(TGerador, DataIlegivelLanca)
{
    TGerador g;
    // An unreadable number turns into 0 with an alert, but an unreadable date raises an Exception.
    EXPECT_FALSE(mensagemDe<Exception>([&] { g.wCampo(tcDat, u"#1"_s, u"tag"_s, 10, 10, 1, u"ontem"_s); }).isEmpty());
}

TEST(TGerador, AlertaComCaminhoDosGrupos)
{
    TGerador g;
    // The group stays open on purpose: its tag has to show up as the path in the default alert
    // format, and the XML then ends right after the field.
    g.wGrupo(u"emit"_s);
    g.wCampo(tcStr, u"X01"_s, u"xNome"_s, 1, 60, 1, QString());
    EXPECT_EQ(g.ListaDeAlertas, QStringList{u"TAG:<emit> ID:X01/xNome() - Nenhum valor informado."_s});
    EXPECT_EQ(g.ArquivoFormatoXML, u"<emit><xNome/>"_s);
}

TEST(TGerador, PrefixoECaminho)
{
    TGerador g;
    // Here the prefix includes its colon, because it is put as it stands in front of group and
    // field names.
    g.Prefixo = u"obj:"_s;
    g.wGrupo(u"Endereco"_s);
    g.wGrupo(u"Telefones"_s);
    EXPECT_EQ(g.TagNivel(), u"<obj:Endereco><obj:Telefones>"_s);
    // A leading slash closes the group. The prefix goes after the slash, giving
    // "</obj:Telefones>", and the path loses its last entry.
    g.wGrupo(u"/Telefones"_s);
    EXPECT_EQ(g.TagNivel(), u"<obj:Endereco>"_s);
    g.wCampo(tcStr, u"AP03"_s, u"Token"_s, 1, 60, 1, u"abc"_s);
    g.wGrupo(u"/Endereco"_s);
    EXPECT_EQ(g.TagNivel(), QString());
    EXPECT_EQ(g.ArquivoFormatoXML, u"<obj:Endereco><obj:Telefones></obj:Telefones><obj:Token>abc</obj:Token>"
                                   "</obj:Endereco>"_s);

    // The path of "det" groups is cut at the first of them.
    g.Prefixo.clear();
    g.wGrupo(u"infDoc"_s);
    g.wGrupo(u"det nItem=\"1\""_s);
    g.wGrupo(u"prod"_s);
    // Closes det while prod is still open. The path is cut from the det entry onward, so prod
    // disappears with it and infDoc is left.
    g.wGrupo(u"/det"_s);
    EXPECT_EQ(g.TagNivel(), u"<infDoc>"_s);
}

TEST(TGerador, Indentacao)
{
    TGerador g;
    // Each open group indents what follows by three blanks, and every tag line ends in CRLF.
    g.Opcoes.IdentarXML = true;
    g.wGrupo(u"a"_s);
    g.wGrupo(u"b"_s);
    g.wCampo(tcStr, u"#1"_s, u"c"_s, 1, 9, 1, u"x"_s);
    // With minimum 0 the empty value raises no alert, and the short tag is written without its
    // attribute. The long form further down keeps it.
    g.wCampo(tcStr, u"#2"_s, u"d"_s, 0, 9, 1, u""_s, {}, true, u"v=\"1\""_s);
    g.wGrupo(u"/b"_s);
    g.wGrupo(u"/a"_s);
    EXPECT_EQ(g.ArquivoFormatoXML, u"<a>\r\n   <b>\r\n      <c>x</c>\r\n      <d/>\r\n   </b>\r\n</a>\r\n"_s);
    // Every group was closed by its own name, so the level is back where it started.
    EXPECT_EQ(g.Opcoes.NivelIdentacao, 0);

    TGerador longo;
    // Switches empty fields from the short "<d/>" to an opening and closing pair.
    longo.Opcoes.TagVaziaNoFormatoResumido = false;
    longo.wCampo(tcStr, u"#1"_s, u"d"_s, 0, 9, 1, u""_s, {}, true, u"v=\"1\""_s);
    EXPECT_EQ(longo.ArquivoFormatoXML, u"<d v=\"1\"></d>"_s);
}

TEST(TGerador, ListasDeTagsIgnoradas)
{
    TGerador g;
    g.Opcoes.IdentarXML = true;
    g.Opcoes.FormatoAlerta = u"%TAGNIVEL%|%MSG%"_s;
    // Names stand between bars. This list affects the path alone: the group is still written to
    // the XML and still indents its content.
    g.IgnorarTagNivel = u"|ext|"_s;
    // Groups in this list start one level further left than their position calls for, so esq
    // stands in the same column as its parent.
    g.IgnorarTagIdentacao = u"|esq|"_s;
    g.wGrupo(u"a"_s);
    g.wGrupo(u"extra x=\"1\""_s);     // begins with "ext": stays out of the path
    // The required field is empty in order to trigger an alert, whose path then shows "<a>"
    // without the ignored group.
    g.wCampo(tcStr, u"#1"_s, u"c"_s, 1, 9, 1, u""_s);
    g.wGrupo(u"/extra"_s);
    g.wGrupo(u"esq"_s);               // one level further left
    g.wCampo(tcStr, u"#2"_s, u"d"_s, 1, 9, 1, u"y"_s);
    g.wGrupo(u"/esq"_s);
    g.wGrupo(u"/a"_s);
    EXPECT_EQ(g.ListaDeAlertas, QStringList{u"<a>|Nenhum valor informado"_s});
    EXPECT_EQ(g.ArquivoFormatoXML, u"<a>\r\n   <extra x=\"1\">\r\n      <c/>\r\n   </extra>\r\n"
                                   "<esq>\r\n   <d>y</d>\r\n</esq>\r\n</a>\r\n"_s);
    EXPECT_EQ(g.TagNivel(), QString());
    // The closing tag does not match, so the group ends one level lower than it began.
    EXPECT_EQ(g.Opcoes.NivelIdentacao, -1);
}

TEST(TGerador, SomenteValidarColetaOsMesmosAlertas)
{
    // The same calls run on both generators, so the option is the one thing that differs. They
    // cover a text that is too long, a number that is not numeric, a document of the wrong length
    // and raw text.
    const auto escreve = [](TGerador &g) {
        g.wGrupo(u"a"_s);
        g.wCampo(tcStr, u"#1"_s, u"b"_s, 1, 3, 1, u"ABCDE"_s);
        g.wCampo(tcInt, u"#2"_s, u"c"_s, 1, 9, 1, u"x"_s);
        g.wCampoCNPJCPF(u"#3"_s, u"#4"_s, u"123"_s, true, false);
        g.wTexto(u"<z/>"_s);
        g.wGrupo(u"/a"_s);
    };
    TGerador normal, validar;
    validar.Opcoes.SomenteValidar = true;
    escreve(normal);
    escreve(validar);
    // Makes sure the calls do write something; otherwise the empty result of the validating
    // generator would prove nothing.
    EXPECT_FALSE(normal.ArquivoFormatoXML.isEmpty());
    EXPECT_EQ(validar.ArquivoFormatoXML, QString());
    EXPECT_EQ(validar.ListaDeAlertas, normal.ListaDeAlertas);
    // One alert for "ABCDE" against a maximum of 3, one for "x" as an integer and two for "123",
    // which fails as a CPF and, unpadded, also fits neither document length.
    EXPECT_EQ(normal.ListaDeAlertas.size(), 4);
}

// One document number with its two flags. The alerts are given in full here because their id and
// tag depend on which document the number is taken for.
struct CasoDocumento
{
    const char *nome;
    QString documento;
    bool obrigatorio, zeros;
    QString xml;
    QStringList alertas;   // "%ID%|%TAG%|%DESCRICAO%|%MSG%"
};
class wCampoCNPJCPFTest : public ::testing::TestWithParam<CasoDocumento> {};

TEST_P(wCampoCNPJCPFTest, PeloTamanho)
{
    const auto &c = GetParam();
    TGerador g;
    g.Opcoes.FormatoAlerta = u"%ID%|%TAG%|%DESCRICAO%|%MSG%"_s;
    g.wCampoCNPJCPF(u"C1"_s, u"C2"_s, c.documento, c.obrigatorio, c.zeros);
    EXPECT_EQ(g.ArquivoFormatoXML, c.xml);
    EXPECT_EQ(g.ListaDeAlertas, c.alertas);
}

// Thirteen digits are more than a CPF holds, so they are padded to 14 as a CNPJ and pass the check
// digits. 11222333000182 differs from the valid 11222333000181 in its last digit and is written
// but reported. Twelve digits without padding give two alerts, the second with both ids. A blank
// counts as empty: left out when optional, filled with zeros and reported when required.
INSTANTIATE_TEST_SUITE_P(Casos, wCampoCNPJCPFTest, ::testing::Values(
    CasoDocumento{"cpf_mascarado", u"123.456.789-09"_s, true, true, u"<CPF>12345678909</CPF>"_s, {}},
    CasoDocumento{"cnpj_13_com_zeros", u"1222333000128"_s, true, true, u"<CNPJ>01222333000128</CNPJ>"_s, {}},
    CasoDocumento{"cnpj_digito_errado", u"11222333000182"_s, true, true, u"<CNPJ>11222333000182</CNPJ>"_s,
                  {u"C1|CNPJ|CNPJ|Conteúdo inválido"_s}},
    CasoDocumento{"cnpj_valido", u"11.222.333/0001-81"_s, true, true, u"<CNPJ>11222333000181</CNPJ>"_s, {}},
    CasoDocumento{"cnpj_alfanumerico", u"12.abc.345/01de-35"_s, true, true, u"<CNPJ>12ABC34501DE35</CNPJ>"_s, {}},
    CasoDocumento{"doze_sem_zeros", u"112223330001"_s, true, false, u"<CNPJ>112223330001</CNPJ>"_s,
                  {u"C1|CNPJ|CNPJ|Conteúdo inválido"_s, u"C1-C2|CNPJ-CPF|CNPJ/CPF|Conteúdo inválido"_s}},
    CasoDocumento{"vazio_opcional", u""_s, false, true, u""_s, {}},
    CasoDocumento{"vazio_obrigatorio", u" "_s, true, true, u"<CNPJ>00000000000000</CNPJ>"_s,
                  {u"C1|CNPJ|CNPJ|Conteúdo inválido"_s}}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(TGerador, CNPJECPFPorPais)
{
    TGerador g;
    g.Opcoes.FormatoAlerta = u"%TAG%|%DESCRICAO%|%MSG%"_s;
    g.wCampoCNPJ(u"#1"_s, u"12.ABC.345/01DE-35"_s, 1058, true);
    // With 32 in place of 1058 the number is left out although its check digits are right, and the
    // empty tag raises no alert.
    g.wCampoCNPJ(u"#2"_s, u"11222333000181"_s, 32, true);
    // Ends in 00 where the valid number ends in 09, so it is the one that gives the single alert
    // below, yet its digits are still written.
    g.wCampoCPF(u"#3"_s, u"123.456.789-00"_s, 1058, true);
    EXPECT_EQ(g.ArquivoFormatoXML, u"<CNPJ>12ABC34501DE35</CNPJ><CNPJ/><CPF>12345678900</CPF>"_s);
    EXPECT_EQ(g.ListaDeAlertas, QStringList{u"CPF|CPF|Conteúdo inválido"_s});
}

TEST(TGerador, PrepararTextoXml)
{
    // The last argument replaces each line break, whichever form it has. CRLF counts as one break,
    // so "a\r\nb" gives a single separator and not two.
    EXPECT_EQ(PrepararTextoXml(true, u" a\r\nb\rc\nd "_s, true, true, u"\n"_s), u"a\nb\nc\nd"_s);
    EXPECT_EQ(PrepararTextoXml(true, u"a\r\nb"_s, true, true, u";"_s), u"a;b"_s);
    // With the three flags off the text comes back untouched, including its double blank, line
    // break and accent.
    EXPECT_EQ(PrepararTextoXml(false, u"a  b\r\nç"_s, false, false), u"a  b\r\nç"_s);
}

TEST(TGerador, SalvarArquivoEmUtf8)
{
    TGerador g;
    // Accents are kept so that the saved bytes reveal the encoding: two bytes each for ç and ã are
    // UTF-8, with no byte order mark in front.
    g.Opcoes.RetirarAcentos = false;
    g.wCampo(tcStr, u"#1"_s, u"x"_s, 1, 9, 1, u"Ação"_s);
    const QString caminho = QDir(PastaBaseTeste()).filePath(u"gerado.xml"_s);
    EXPECT_TRUE(g.SalvarArquivo(caminho));
    // The final CRLF is added on saving.
    EXPECT_EQ(LeArquivo(caminho), QByteArray("<x>A\xc3\xa7\xc3\xa3o</x>\r\n"));
    // A folder that does not exist raises an Exception instead of returning false.
    EXPECT_FALSE(mensagemDe<Exception>([&] { g.SalvarArquivo(PastaBaseTeste() + u"/nao/existe/x.xml"_s); }).isEmpty());
}

// A small TXT layout: a document record with the identifier and an attribute field, a
// header, an emitter with a nested address, repeated items and a transport record.
const QStringList kLayoutTxt = {
    u"<NFE>NOTA FISCAL|^ID^|VERSAO¨"_s,
    u"<IDE>B|CUF¨|NNF¨|XOBS¨"_s,
    u"<EMIT>C|XNOME¨|IE¨"_s,
    u"<ENDER>C05A|XLGR¨|NRO¨"_s,
    u"<DET>H|NITEM¨|XPROD¨|QCOM¨"_s,
    u"<TRANSP>X|MODFRETE¨"_s,
};
// gtAjustarRegistros puts this in place of ^ID^ in the document record. The Id="x" of the outer
// group does not reach the TXT.
const QString kIdTxt = u"NFe35240311222333000181550010000000121000000127"_s;

// The body is kept as a function so that each case chooses which groups it opens, in which order
// and how often, between the same document tags.
struct CasoTxt
{
    const char *nome;
    std::function<void(TGerador &)> corpo;   // written between the document's tags
    QString txt;                             // after gtAjustarRegistros
};

class gtTxtTest : public ::testing::TestWithParam<CasoTxt> {};

void EscreveDocumentoTxt(TGerador &g, const std::function<void(TGerador &)> &corpo)
{
    // The second argument ties the group to the layout line of that name, here <NFE>. Attributes
    // in the group text fill the slots of the same name, so versao gives 4.00 in the VERSAO slot.
    g.wGrupo(u"infNFe versao=\"4.00\" Id=\"x\""_s, u"NFe"_s);
    corpo(g);
    g.wGrupo(u"/infNFe"_s);
    // Comes after the document group is closed, because it turns the collected lines into the
    // final text: markers are removed, the identifier goes in and records that were never filled
    // drop out.
    g.gtAjustarRegistros(kIdTxt);
}

// Leaves out xObs, which the layout lists third, so the record keeps an empty slot at its end:
// "B|35|12|".
void IdeTxt(TGerador &g)
{
    g.wGrupo(u"ide"_s, u"IDE"_s);
    g.wCampo(tcInt, u"B02"_s, u"cUF"_s, 2, 2, 1, 35);
    g.wCampo(tcInt, u"B08"_s, u"nNF"_s, 1, 9, 1, 12);
    g.wGrupo(u"/ide"_s);
}

// The address group is nested in the emitter but has a layout line of its own, so it yields a
// second record after the emitter's and adds nothing to it.
void EmitTxt(TGerador &g)
{
    g.wGrupo(u"emit"_s, u"EMIT"_s);
    g.wCampo(tcStr, u"C03"_s, u"xNome"_s, 2, 60, 1, u"Transportes & Cia"_s);
    // Optional and empty, so the XML gets no tag, but its slot in the record remains and closes
    // the line with a bar.
    g.wCampo(tcStr, u"C17"_s, u"IE"_s, 0, 14, 0, QString());
    g.wGrupo(u"enderEmit"_s, u"ENDER"_s);
    // The line break must not reach the TXT, where it would split the record; it is expected as a
    // blank, "Rua Dois".
    g.wCampo(tcStr, u"C06"_s, u"xLgr"_s, 2, 60, 1, u"Rua\r\nDois"_s);
    g.wCampo(tcStr, u"C07"_s, u"nro"_s, 1, 60, 1, u"100"_s);
    g.wGrupo(u"/enderEmit"_s);
    g.wGrupo(u"/emit"_s);
}

// Each call opens the DET group again and so adds another H record. The item number comes from the
// nItem attribute rather than from a field, and tcDe4 turns 0.5 into "0.5000".
void ItemTxt(TGerador &g, int n, const QString &produto, double quantidade)
{
    g.wGrupo(u"det nItem=\"%1\""_s.arg(n), u"DET"_s);
    g.wCampo(tcStr, u"I04"_s, u"xProd"_s, 1, 120, 1, produto);
    g.wCampo(tcDe4, u"I10"_s, u"qCom"_s, 1, 15, 1, quantidade);
    g.wGrupo(u"/det"_s);
}

TEST_P(gtTxtTest, RegistrosDoLayout)
{
    TGerador g;
    // Set before the first group is opened, since records are filled while the calls run. With an
    // empty layout no TXT is made.
    g.LayoutArquivoTXT = kLayoutTxt;
    EscreveDocumentoTxt(g, GetParam().corpo);
    EXPECT_EQ(g.ArquivoFormatoTXT, GetParam().txt);
}

// Records are separated by CRLF with none after the last. Text appears raw, so "&" and "<grande>"
// are not escaped as they would be in the XML.
INSTANTIATE_TEST_SUITE_P(Casos, gtTxtTest, ::testing::Values(
    // Nested groups, a field left out (xObs), an empty optional one (IE), a repeated group
    // with its attribute, raw text with the line break made a blank.
    CasoTxt{"documento", [](TGerador &g) {
                IdeTxt(g);
                EmitTxt(g);
                ItemTxt(g, 1, u"Caixa <grande>"_s, 2);
                ItemTxt(g, 2, u"Saco"_s, 0.5);
            },
            u"NOTA FISCAL|NFe35240311222333000181550010000000121000000127|4.00\r\n"
            "B|35|12|\r\n"
            "C|Transportes & Cia|\r\n"
            "C05a|Rua Dois|100\r\n"
            "H|1|Caixa <grande>|2.0000\r\n"
            "H|2|Saco|0.5000"_s},
    // A group opened with no field is no record; the ones never opened are absent.
    CasoTxt{"grupo_sem_campos", [](TGerador &g) {
                g.wGrupo(u"transp"_s, u"TRANSP"_s);
                g.wGrupo(u"/transp"_s);
                IdeTxt(g);
            },
            u"NOTA FISCAL|NFe35240311222333000181550010000000121000000127|4.00\r\nB|35|12|"_s},
    // A field written after its group closed has no record to go to.
    CasoTxt{"campo_fora_do_grupo", [](TGerador &g) {
                IdeTxt(g);
                g.wCampo(tcStr, u"B09"_s, u"xObs"_s, 1, 60, 1, u"solto"_s);
            },
            u"NOTA FISCAL|NFe35240311222333000181550010000000121000000127|4.00\r\nB|35|12|"_s}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(TGerador, TxtNaoMudaOXmlNemOsAlertas)
{
    // One body for both generators, so that any difference in XML or alerts could come only from
    // the layout.
    const auto corpo = [](TGerador &g) {
        IdeTxt(g);
        EmitTxt(g);
        ItemTxt(g, 1, u"Caixa"_s, 2);
    };
    TGerador comLayout, semLayout;
    comLayout.LayoutArquivoTXT = kLayoutTxt;
    EscreveDocumentoTxt(comLayout, corpo);
    EscreveDocumentoTxt(semLayout, corpo);
    EXPECT_EQ(comLayout.ArquivoFormatoXML, semLayout.ArquivoFormatoXML);
    EXPECT_EQ(comLayout.ListaDeAlertas, semLayout.ListaDeAlertas);
    // Without a layout the group ids passed to wGrupo have no effect: no TXT and no current id.
    EXPECT_EQ(semLayout.ArquivoFormatoTXT, QString());
    EXPECT_EQ(semLayout.IDNivel(), QString());
    EXPECT_EQ(comLayout.IDNivel(), QString());   // the last group closed with no id

    const QString caminho = QDir(PastaBaseTeste()).filePath(u"gerado.txt"_s);
    // fgTXT selects the TXT result for saving; the XML test above leaves this argument out. The
    // file gets a closing CRLF that the string in memory does not have.
    EXPECT_TRUE(comLayout.SalvarArquivo(caminho, fgTXT));
    EXPECT_EQ(LeArquivo(caminho),
              QByteArray("NOTA FISCAL|NFe35240311222333000181550010000000121000000127|4.00\r\nB|35|12|\r\n"
                         "C|Transportes & Cia|\r\nC05a|Rua Dois|100\r\nH|1|Caixa|2.0000\r\n"));
}

TEST(TGerador, gtNivelMaiusculasEComPrefixo)
{
    TGerador g;
    // Layout slots are in upper case and include the prefix, so the field Token with prefix "obj:"
    // is looked up as OBJ:TOKEN.
    g.LayoutArquivoTXT = {u"<OBJ>OBJETO|OBJ:TOKEN¨"_s};
    g.Prefixo = u"obj:"_s;
    // The id is given in lower case and must be raised to match the <OBJ> line of the layout.
    g.wGrupo(u"Grupo"_s, u"obj"_s);
    EXPECT_EQ(g.IDNivel(), u"OBJ"_s);
    g.wCampo(tcStr, u"#1"_s, u"Token"_s, 1, 9, 1, u"abc"_s);
    // Before the adjustment the line still carries its group marker and line break, with the value
    // already in place of its slot.
    EXPECT_EQ(g.ArquivoFormatoTXT, u"<OBJ>OBJETO|abc\r\n"_s);
    g.gtAjustarRegistros(kIdTxt);
    // The adjustment removes the marker and the final break. It also lowers the last letter of the
    // record name, just as C05A becomes C05a in the layout cases.
    EXPECT_EQ(g.ArquivoFormatoTXT, u"OBJETo|abc"_s);
}
} // namespace
