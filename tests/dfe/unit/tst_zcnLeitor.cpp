/*
 * Checks a reader that pulls groups, fields and attributes out of XML text, together with the
 * decoder of XML entities. Several tests start from LeitorDoResultado, which walks a canned SOAP
 * answer down two levels and leaves Grupo, the text that later reads work on, at the login result.
 * Because rExtrai, GroupRestore and direct assignment all replace Grupo, the order of calls inside
 * a test matters. The decoder tests run from tables of cases, and the last table also counts steps
 * to keep the work linear in the input.
 */
#include "REZaVOvException.h"
#include "zcnLeitor.h"
#include "util/DateTime.h"
#include "util/EntidadesXml.h"

#include "TestSupport.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

#include <functional>

using namespace Qt::StringLiterals;

namespace {
// Token carries outer spaces plus named and numeric references, so trimming and decoding can be
// checked apart. Versao is an element here while Cab has a lower-case versao attribute, and an
// empty CNPJ stands before a filled CPF; the tests below depend on these pairs.
const QString kResposta =
    u"<soap:Envelope><soap:Body>"
    "<LoginResponse xmlns=\"http://x\"><LoginResult>"
    "<Versao>5</Versao><Sucesso>true</Sucesso><Token> ab&amp;c&aacute;&#233; </Token>"
    "<Item><Codigo>1</Codigo></Item><Item><Codigo>2</Codigo></Item>"
    "<Cab versao=\"3.00\" id='A&amp;B'/><Obs tipo=\"x\"> com atributo </Obs>"
    "<Valor>1.234,56</Valor><Negativo>-12</Negativo><Implicito>12345</Implicito><Cinco>5</Cinco>"
    "<Vazio></Vazio><CNPJ></CNPJ><CPF>12345678909</CPF>"
    "<DataHora>2024-03-05T14:30:00-03:00</DataHora><DataHoraBR>05/03/2024 14:30:00</DataHoraBR>"
    "<DataHoraJunta>05/03/202414:30:00</DataHoraJunta><SemSegundos>2024-03-05T14:30</SemSegundos>"
    "<Dia>2024-03-05</Dia><Vcto>05/03/2024</Vcto><Hora>14:30:05</Hora>"
    "<Fim>ultimo</Fim>"
    "</LoginResult></LoginResponse>"
    "</soap:Body></soap:Envelope>   "_s;

TLeitor LeitorDoResultado()
{
    // The reader is returned by value, so a test may overwrite Grupo or set a flag without
    // affecting the others.
    TLeitor l;
    l.Arquivo = kResposta;
    l.rExtrai(1, u"LoginResponse"_s);
    l.rExtrai(2, u"LoginResult"_s);
    return l;
}

TEST(TLeitor, NiveisEItens)
{
    TLeitor l;
    l.Arquivo = kResposta;
    // Spaces around the group name are ignored, and the result keeps both the opening tag with its
    // attributes and the closing tag.
    const QString resposta = l.rExtrai(1, u" LoginResponse "_s);
    EXPECT_TRUE(resposta.startsWith(u"<LoginResponse xmlns=\"http://x\">"_s));
    EXPECT_TRUE(resposta.endsWith(u"</LoginResponse>"_s));
    const QString resultado = l.rExtrai(2, u"LoginResult"_s);
    EXPECT_TRUE(resultado.startsWith(u"<LoginResult><Versao>"_s));
    EXPECT_TRUE(resultado.endsWith(u"</LoginResult>"_s));
    EXPECT_EQ(l.Grupo, resultado);
    EXPECT_EQ(l.Nivel(0), kResposta);
    EXPECT_EQ(l.Nivel(1), resposta);

    // The fourth argument picks the occurrence, counted from 1: 2 gives the second Item, 3 gives
    // nothing because there are only two, and leaving it out gives the first.
    EXPECT_EQ(l.rExtrai(3, u"Item"_s, {}, 2), u"<Item><Codigo>2</Codigo></Item>"_s);
    // The field comes from Grupo, which the extraction above has just moved to the second Item,
    // hence 2 and not 1.
    EXPECT_EQ(l.rCampo(tcInt, u"Codigo"_s), QVariant(2));
    EXPECT_EQ(l.rExtrai(3, u"Item"_s), u"<Item><Codigo>1</Codigo></Item>"_s);
    EXPECT_EQ(l.rExtrai(3, u"Item"_s, {}, 3), QString());

    // A missing group (or one in another letter case) empties Grupo and keeps the levels.
    EXPECT_EQ(l.rExtrai(3, u"Nada"_s), QString());
    EXPECT_EQ(l.Grupo, QString());
    // Level 3 still holds the last successful extraction; neither the third occurrence nor Nada
    // replaced it.
    EXPECT_EQ(l.Nivel(3), u"<Item><Codigo>1</Codigo></Item>"_s);
    EXPECT_EQ(l.rExtrai(2, u"loginresult"_s), QString());
    EXPECT_EQ(l.Nivel(2), resultado);

    // Level 0 can be read through Nivel but is refused as a target of rExtrai; 11 is refused by
    // both.
    EXPECT_FALSE(mensagemDe<EREZaVOvException>([&] { l.rExtrai(0, u"Item"_s); }).isEmpty());
    EXPECT_FALSE(mensagemDe<EREZaVOvException>([&] { l.rExtrai(11, u"Item"_s); }).isEmpty());
    EXPECT_FALSE(mensagemDe<EREZaVOvException>([&] { l.Nivel(11); }).isEmpty());
}

TEST(TLeitor, CamposPorTipo)
{
    TLeitor l = LeitorDoResultado();
    // Field names match in any letter case, unlike the group names above and the attribute names
    // below.
    EXPECT_EQ(l.rCampo(tcInt, u"versao"_s), QVariant(5));
    EXPECT_EQ(l.rCampo(tcStr, u"SUCESSO"_s), QVariant(u"true"_s));
    // tcStr trims and decodes the content, while tcEsp trims it but leaves the references as
    // written.
    EXPECT_EQ(l.rCampo(tcStr, u"Token"_s), QVariant(u"ab&cáé"_s));
    EXPECT_EQ(l.rCampo(tcEsp, u"Token"_s), QVariant(u"ab&amp;c&aacute;&#233;"_s));
    EXPECT_EQ(l.rCampo(tcStr, u"Obs"_s), QVariant(u"com atributo"_s));
    EXPECT_EQ(l.rCampo(tcStr, u"Ausente"_s), QVariant(QString()));
    EXPECT_EQ(l.rCampo(tcInt, u"Negativo"_s), QVariant(-12));
    // For the integer types an empty field and an absent one both read as zero instead of raising
    // an error.
    EXPECT_EQ(l.rCampo(tcInt64, u"Vazio"_s), QVariant(qint64(0)));
    EXPECT_EQ(l.rCampo(tcInt, u"Ausente"_s), QVariant(0));
    EXPECT_DOUBLE_EQ(l.rCampo(tcDe2, u"Valor"_s).toDouble(), 1234.56);
    EXPECT_DOUBLE_EQ(l.rCampo(tcDe2, u"Implicito"_s).toDouble(), 12345.0);
    // With the flag on, digits without a separator carry implied decimals, as many as the type
    // has: for tcDe2, 12345 becomes 123.45 and 5 becomes 0.05. The same Implicito field was read
    // just before with the flag off and gave 12345.
    l.FloatIsIntString = true;
    EXPECT_DOUBLE_EQ(l.rCampo(tcDe2, u"Implicito"_s).toDouble(), 123.45);
    EXPECT_DOUBLE_EQ(l.rCampo(tcDe2, u"Cinco"_s).toDouble(), 0.05);
    EXPECT_DOUBLE_EQ(l.rCampo(tcDe3, u"Vazio"_s).toDouble(), 0.0);
    // CNPJ is present but empty, so the answer falls through to CPF.
    EXPECT_EQ(l.rCampoCNPJCPF(), u"12345678909"_s);
}

TEST(TLeitor, DatasEHoras)
{
    TLeitor l = LeitorDoResultado();
    // The lambda holds the reader by reference, so it also sees the new Grupo assigned further
    // down.
    const auto data = [&](TZORoTipoCampo tipo, const QString &tag) { return l.rCampo(tipo, tag).value<TDateTime>(); };
    const TDateTime esperado = TDateTime::Encode(2024, 3, 5, 14, 30);
    // The -03:00 offset is dropped, not applied: the wall-clock time 14:30 is what comes back.
    EXPECT_EQ(data(tcDatHor, u"DataHora"_s), esperado);
    EXPECT_EQ(data(tcDatHor, u"DataHoraBR"_s), esperado);
    EXPECT_EQ(data(tcDatHor, u"DataHoraJunta"_s), esperado);
    EXPECT_EQ(data(tcDatHor, u"SemSegundos"_s), esperado);
    EXPECT_EQ(data(tcDat, u"Dia"_s), TDateTime::Encode(2024, 3, 5));
    EXPECT_EQ(data(tcDatVcto, u"Vcto"_s), TDateTime::Encode(2024, 3, 5));
    EXPECT_EQ(data(tcHor, u"Hora"_s), TDateTime::FromTime(QTime(14, 30, 5)));
    EXPECT_EQ(data(tcDatHor, u"Vazio"_s), TDateTime());
    EXPECT_FALSE(mensagemDe<Exception>([&] { l.rCampo(tcDat, u"Sucesso"_s); }).isEmpty());
    // The slashed form that tcDatVcto reads from this same field is an error for tcDat, which
    // takes 2024-03-05.
    EXPECT_FALSE(mensagemDe<Exception>([&] { l.rCampo(tcDat, u"Vcto"_s); }).isEmpty());

    // These forms have no separators, so the type alone decides the order of the digits: tcDatCFe
    // reads 20240305 year first, tcDatBol reads 05032024 day first.
    l.Grupo = u"<a>20240305</a><b>05032024</b><c>20240305143005</c><d>143005</d>"_s;
    EXPECT_EQ(data(tcDatCFe, u"a"_s), TDateTime::Encode(2024, 3, 5));
    EXPECT_EQ(data(tcDatBol, u"b"_s), TDateTime::Encode(2024, 3, 5));
    EXPECT_EQ(data(tcDatHorCFe, u"c"_s), TDateTime::Encode(2024, 3, 5, 14, 30, 5));
    EXPECT_EQ(data(tcHorCFe, u"d"_s), TDateTime::FromTime(QTime(14, 30, 5)));
}

TEST(TLeitor, TipoSemConversaoLanca)
{
    TLeitor l = LeitorDoResultado();
    EXPECT_EQ(mensagemDe<Exception>([&] { l.rCampo(tcBool, u"Sucesso"_s); }),
              u"Tag <SUCESSO> com conteúdo inválido. true"_s);
    // The error comes from the type, not from the content: an absent field raises it too, with
    // nothing after the final space. The tag appears in upper case whatever the caller wrote.
    EXPECT_EQ(mensagemDe<Exception>([&] { l.rCampo(tcNumStr, u"Ausente"_s); }),
              u"Tag <AUSENTE> com conteúdo inválido. "_s);
}

TEST(TLeitor, TagDeParada)
{
    TLeitor l = LeitorDoResultado();
    // The third argument limits the search to the text before that tag. Fim lies after Valor and
    // is not found, Sucesso lies before it and is, and a stop tag that does not occur sets no
    // limit.
    EXPECT_EQ(l.rCampo(tcStr, u"Fim"_s, u"Valor"_s), QVariant(QString()));
    EXPECT_EQ(l.rCampo(tcStr, u"Sucesso"_s, u"Valor"_s), QVariant(u"true"_s));
    EXPECT_EQ(l.rCampo(tcStr, u"Fim"_s, u"NaoExiste"_s), QVariant(u"ultimo"_s));
}

TEST(TLeitor, Atributos)
{
    TLeitor l = LeitorDoResultado();
    EXPECT_EQ(l.rAtributo(u"versao"_s), u"3.00"_s);
    EXPECT_EQ(l.rAtributo(u"versao="_s), u"3.00"_s);
    EXPECT_EQ(l.rAtributo(u"id"_s), u"A&B"_s);
    // The second argument says where to start looking, here at the Obs tag; without it the first
    // match in Grupo wins.
    EXPECT_EQ(l.rAtributo(u"tipo"_s, u"<Obs"_s), u"x"_s);
    EXPECT_EQ(l.rAtributo(u"Versao"_s), QString());
    EXPECT_EQ(l.rAtributo(u" "_s), QString());
    l.Grupo = u"<a v='3.00'/><b v=\"4.00\"/><c v=\"aberto/>"_s;
    EXPECT_EQ(l.rAtributo(u"v"_s), u"3.00"_s);
    EXPECT_EQ(l.rAtributo(u"v"_s, u"<b"_s), u"4.00"_s);
    // The value never meets its closing quote, so the answer is empty and not the rest of the
    // text.
    EXPECT_EQ(l.rAtributo(u"v"_s, u"<c"_s), QString());
}

TEST(TLeitor, PilhaDeGrupos)
{
    TLeitor l = LeitorDoResultado();
    // With nothing stored, a restore falls back to the whole document.
    l.GroupRestore();
    EXPECT_EQ(l.Grupo, l.Arquivo);
    l.rExtrai(3, u"Item"_s);
    l.GroupStore();
    l.rExtrai(3, u"Item"_s, {}, 2);
    // Passing false restores the stored group but keeps it stored, so the next call can return it
    // again; passing true removes it, and the restore after that is back at Arquivo.
    l.GroupRestore(false);
    EXPECT_EQ(l.Grupo, u"<Item><Codigo>1</Codigo></Item>"_s);
    l.Grupo.clear();
    l.GroupRestore(true);
    EXPECT_EQ(l.Grupo, u"<Item><Codigo>1</Codigo></Item>"_s);
    l.GroupRestore(true);
    EXPECT_EQ(l.Grupo, l.Arquivo);
    // Positions count from 1, so 0 is free to mean not found.
    EXPECT_EQ(TLeitor::PosLast(u"ab"_s, u"abcab"_s), 4);
    EXPECT_EQ(TLeitor::PosLast(u"x"_s, u"abcab"_s), 0);
}

TEST(TLeitor, CarregarArquivo)
{
    const QString caminho = QDir(PastaBaseTeste()).filePath(u"resposta.xml"_s);
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<a>\xe7</a>\n<b>2</b>");   // Windows-1252
    f.close();
    TLeitor l;
    // A lone 0xE7 byte is not valid UTF-8, yet it arrives as ç. Loading by path also turns line
    // ends into CRLF and adds one at the end, whereas the device overload below leaves them alone.
    EXPECT_TRUE(l.CarregarArquivo(caminho));
    EXPECT_EQ(l.Arquivo, u"<a>ç</a>\r\n<b>2</b>\r\n"_s);
    QBuffer buffer;
    buffer.setData("<a>\xc3\xa7</a>\n");
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    EXPECT_TRUE(l.CarregarArquivo(buffer));
    EXPECT_EQ(l.Arquivo, u"<a>ç</a>\n"_s);
    EXPECT_FALSE(mensagemDe<Exception>([&] { l.CarregarArquivo(caminho + u".nao"_s); }).isEmpty());
}

struct CasoEntidade
{
    // Used as the test name suffix, so GoogleTest accepts only letters, digits and underscores
    // here.
    const char *nome;
    QString texto, esperado;
};
class DecodificarEntidadesXmlTest : public ::testing::TestWithParam<CasoEntidade> {};
TEST_P(DecodificarEntidadesXmlTest, UmaPassada)
{
    EXPECT_EQ(DecodificarEntidadesXml(GetParam().texto), GetParam().esperado);
}
// What cannot be decoded stays exactly as written, including code zero, a negative number and a
// lone surrogate. Decoded text is not scanned again, so &amp;lt; ends as &lt;. A closed CDATA
// section loses its markers and keeps its content literal; an unclosed one keeps its marker and
// the text after it is decoded normally.
INSTANTIATE_TEST_SUITE_P(Casos, DecodificarEntidadesXmlTest, ::testing::Values(
    CasoEntidade{"cinco_do_xml", u"&amp;&lt;&gt;&quot;&apos;"_s, u"&<>\"'"_s},
    CasoEntidade{"uma_vez_so", u"&amp;lt;"_s, u"&lt;"_s},
    CasoEntidade{"numericas", u"&#233;&#xE9;&#XE9;&#x1F600;"_s, u"ééé😀"_s},
    CasoEntidade{"letras_nomeadas", u"S&atilde;o Jo&atilde;o &Ccedil;&nbsp;&yuml;"_s, u"São João Ç\u00a0ÿ"_s},
    CasoEntidade{"desconhecida_fica", u"&bogus; &AMP; &#; &#x; &#0; &#-1; &#xD800;"_s, u"&bogus; &AMP; &#; &#x; &#0; &#-1; &#xD800;"_s},
    CasoEntidade{"sem_ponto_e_virgula", u"a & b &amp"_s, u"a & b &amp"_s},
    CasoEntidade{"cdata_literal", u"x<![CDATA[a&amp;<b>]]>&amp;"_s, u"xa&amp;<b>&"_s},
    CasoEntidade{"cdata_aberto", u"<![CDATA[a&amp;"_s, u"<![CDATA[a&"_s}),
    [](const auto &info) { return std::string(info.param.nome); });

// One long field, read whole through the reader; the decoder's work grows with the field, not
// with its square (the same count at 100 KB and at ten times that, give or take the ends).
struct CasoCampoLongo
{
    const char *nome;
    std::function<QString(qsizetype)> campo;
    std::function<QString(qsizetype)> esperado;
};
class CampoLongoTest : public ::testing::TestWithParam<CasoCampoLongo> {};
TEST_P(CampoLongoTest, LidoInteiroEmTrabalhoLinear)
{
    const auto &c = GetParam();
    qint64 passos[2] = {};
    const qsizetype tamanhos[2] = {100 * 1024, 1024 * 1024};
    for (int i = 0; i < 2; ++i) {
        const QString campo = c.campo(tamanhos[i]);
        EXPECT_EQ(DecodificarEntidadesXml(campo, passos[i]), c.esperado(tamanhos[i]));
        // Two bounds apply: at most 14 steps per character, and at most 11 times the steps for
        // 10.24 times the size. Quadratic work would grow about 105 times.
        EXPECT_LE(passos[i], 14 * campo.size());
    }
    EXPECT_LE(passos[1], 11 * passos[0]) << passos[0] << " " << passos[1];

    TLeitor l;
    l.Grupo = u"<Campo>"_s + c.campo(tamanhos[1]) + u"</Campo>"_s;
    EXPECT_EQ(l.rCampo(tcStr, u"Campo"_s).toString(), c.esperado(tamanhos[1]));
}
// Only whole copies are made, so the result may be shorter than asked: 102400 characters of a
// six-character part give 17066 copies, 102396 characters.
QString Repete(const QString &parte, qsizetype tamanho)
{
    return parte.repeated(tamanho / parte.size());
}
// Each expected size is scaled so that both sides round to the same number of copies. For the
// closed CDATA case, 102400 / 17 gives 6023 copies, and 102400 * 5 / 17 = 30117, divided by 5,
// gives 6023 again.
INSTANTIATE_TEST_SUITE_P(Casos, CampoLongoTest, ::testing::Values(
    CasoCampoLongo{"e_comerciais", [](qsizetype n) { return Repete(u"&"_s, n); },
                   [](qsizetype n) { return Repete(u"&"_s, n); }},
    CasoCampoLongo{"e_comerciais_e_um_ponto_e_virgula_no_fim", [](qsizetype n) { return Repete(u"&"_s, n) + u";"_s; },
                   [](qsizetype n) { return Repete(u"&"_s, n) + u";"_s; }},
    CasoCampoLongo{"referencias_validas", [](qsizetype n) { return Repete(u"a&amp;"_s, n); },
                   [](qsizetype n) { return Repete(u"a&"_s, n / 3); }},
    CasoCampoLongo{"cdata_sem_fim", [](qsizetype n) { return u"<![CDATA["_s + Repete(u"a"_s, n); },
                   [](qsizetype n) { return u"<![CDATA["_s + Repete(u"a"_s, n); }},
    CasoCampoLongo{"muitos_cdata_sem_fim", [](qsizetype n) { return Repete(u"<![CDATA[&amp;"_s, n); },
                   [](qsizetype n) { return Repete(u"<![CDATA[&"_s, n * 10 / 14); }},
    CasoCampoLongo{"muitos_cdata_fechados", [](qsizetype n) { return Repete(u"<![CDATA[&amp;]]>"_s, n); },
                   [](qsizetype n) { return Repete(u"&amp;"_s, n * 5 / 17); }}),
    [](const auto &info) { return std::string(info.param.nome); });
} // namespace
