/*
 * Checks how the raw HTTP answer of a CIOT provider is judged before anyone acts on it. Small
 * builders compose SOAP envelopes, results and faults as bytes, and a table pairs each body with a
 * status, a content type and the outcome wanted from LerTrocaCiot. An answer counts as read only
 * when it is whole, says one thing, is the element expected and agrees with its HTTP status;
 * otherwise it is unreadable and carries a detail instead of a text. Later tests pass the text
 * kept on to TRetornoEnvio, check the decoding of character references, and cover exchanges where
 * nothing left, nothing came or the body was cut.
 */
#include "TestSupport.h"
#include "component/DesfechoPedidoCiot.h"
#include "component/zcnRetornoEnvio.h"

#include <QStringEncoder>

using namespace Qt::StringLiterals;

namespace {
// The two envelope namespaces, SOAP 1.1 and 1.2. The table has answers in both that must be read,
// so the reader cannot be tied to one version.
const QByteArray kNsEnv11 = "http://schemas.xmlsoap.org/soap/envelope/";
const QByteArray kNsEnv12 = "http://www.w3.org/2003/05/soap-envelope";
// These roots must stay above the constants built from them, since the objects of one source file
// are initialised in the order they are written.
const QByteArray kRaizEFrete = "http://schemas.efrete.teste";
const QByteArray kRaizPamcard = "http://web.pamcard.teste";

// What an answer must hold to be accepted: the response element, the root of its namespace, the
// result element and the field that gives the verdict. The namespace is a root, not a full match:
// kRaizEFrete followed by "/efrete" is accepted, but followed by "x/efrete" it is refused although
// the text begins the same. The verdict field must appear exactly once and not be blank, so false
// followed by true is unreadable, not a success.
const TRespostaEsperadaCiot kEsperaEFrete{u"AdicionarOperacaoTransporteResponse"_s, QString::fromLatin1(kRaizEFrete),
                                          u"AdicionarOperacaoTransporteResult"_s, u"Sucesso"_s};
// Here the last text is the key of a pair inside the result, not the name of an element. The same
// rule holds for it: a missing, empty or repeated mensagem.codigo makes the answer unreadable, so
// codes 3 and 0 together are never settled by taking the first or the last.
const TRespostaEsperadaCiot kEsperaPamcard{u"executeResponse"_s, QString::fromLatin1(kRaizPamcard), u"return"_s,
                                           u"mensagem.codigo"_s};

// The prefix is a parameter because it means nothing in XML: an envelope written with "s" or "env"
// must read like one written with "soap", as long as the namespace is the same. The declaration
// always says utf-8, which matters to the cases whose bytes or HTTP charset say otherwise.
QByteArray Envelope11(const QByteArray &body, const QByteArray &prefixo = "soap")
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><" + prefixo + ":Envelope xmlns:" + prefixo + "=\"" + kNsEnv11
        + "\"><" + prefixo + ":Body>" + body + "</" + prefixo + ":Body></" + prefixo + ":Envelope>";
}

// The envelope without its XML declaration, for a prolog of the case's own.
QByteArray SemDeclaracao(const QByteArray &xml)
{
    // Expects text that starts with a declaration, as Envelope11 writes it. Without "?>" the
    // search gives -1 and the cut would take the first byte of the envelope. The cases use it to
    // put a Latin-1 declaration or a DOCTYPE in front of the same envelope.
    return xml.mid(xml.indexOf("?>") + 2);
}

// Has no XML declaration, so the encoding comes from the content type or the XML default.
QByteArray Envelope12(const QByteArray &body)
{
    return "<env:Envelope xmlns:env=\"" + kNsEnv12 + "\"><env:Body>" + body + "</env:Body></env:Envelope>";
}

// eFrete's answer to a declaration, holding its result's fields.
QByteArray AdicionarEFrete(const QByteArray &resultado, const QByteArray &ns = kRaizEFrete + "/efrete")
{
    // The default namespace set on the outer element also covers the result and its fields. An
    // empty ns writes xmlns="", which puts them all in no namespace, and that answer must be
    // refused.
    return "<AdicionarOperacaoTransporteResponse xmlns=\"" + ns + "\"><AdicionarOperacaoTransporteResult>" + resultado
        + "</AdicionarOperacaoTransporteResult></AdicionarOperacaoTransporteResponse>";
}
// Inner fields only, for AdicionarEFrete to wrap. The cases reuse this good result in a wrong
// setting, such as a second Body, another namespace or status 500, so that the setting alone is to
// blame when the answer is refused.
const QByteArray kSucessoEFrete = "<Versao>1</Versao><Sucesso>true</Sucesso>"
                                  "<CodigoIdentificacaoOperacao>CIOT-1</CodigoIdentificacaoOperacao>";
// The references are escaped twice: the XML parser turns "&amp;ccedil;" into "&ccedil;", and only
// a second decoding gives "ç". A refusal is still an answer that reads, so under 200 this one
// counts as read, with its message whole.
const QByteArray kRecusaEFrete = "<Versao>1</Versao><Sucesso>false</Sucesso><Excecao><Mensagem>Opera&amp;ccedil;"
                                 "&amp;atilde;o n&amp;atilde;o permitida</Mensagem><Codigo>7</Codigo></Excecao>";

// Pamcard's answer with these pairs.
QByteArray RetornoPamcard(const QList<QPair<QByteArray, QByteArray>> &pares, const QByteArray &ns = kRaizPamcard)
{
    // Only executeResponse carries the namespace; the elements inside it have no prefix and so
    // belong to none. The reader has to accept that mix.
    QByteArray r = "<ns2:executeResponse xmlns:ns2=\"" + ns + "\"><return>";
    // Keys and values go in unescaped, so a case must pass text that is already valid inside XML.
    for (const auto &[k, v] : pares)
        r += "<fields><key>" + k + "</key><value>" + v + "</value></fields>";
    return r + "</return></ns2:executeResponse>";
}

QByteArray Fault11(const QByteArray &motivo, const QByteArray &detalhe = {})
{
    // The "soap" prefix is written here, so this fits only inside Envelope11 with its default
    // prefix; with another one the fault would use an undeclared prefix and the XML would be
    // malformed. The detail is left out when empty. An element there in the provider's namespace
    // marks the fault as the provider's, while a faultstring nested there must not leak into the
    // reason.
    return "<soap:Fault><faultcode>soap:Server</faultcode><faultstring>" + motivo + "</faultstring>"
        + (detalhe.isEmpty() ? QByteArray() : "<detail>" + detalhe + "</detail>") + "</soap:Fault>";
}

QByteArray Latin1(const QString &texto)
{
    // The text must fit in Latin-1, since other characters cannot be kept. Encoding "ã" gives the
    // single byte 0xE3, which followed by "o" is not valid UTF-8; that is what makes a body
    // declared as utf-8 but sent as Latin-1 unreadable.
    return QStringEncoder(QStringEncoder::Latin1)(texto);
}

// Lida and Falha both end as Respondido and differ only by the Falha flag of the reading. Ilegivel
// is the outcome that gives no answer text.
enum class TSaida { Lida, Falha, Ilegivel };

// One exchange and what must come of it. Rows are filled by position, so a new field belongs at
// the end with a default, or every row has to change.
struct TCasoLeitura
{
    const char *nome;
    TFormatoCiot formato;
    int status;
    QByteArray corpo;
    TSaida saida;
    // Null for the JSON cases, which expect no particular element; the test then passes an empty
    // TRespostaEsperadaCiot. Otherwise it points to one of the constants above, which live as long
    // as the program.
    const TRespostaEsperadaCiot *esperada = nullptr;
    // The content type as the HTTP header gives it. Its charset outranks the one in the XML
    // declaration: a body in ISO-8859-1 reads well under that header although its declaration says
    // utf-8. Without a charset here, the declaration decides.
    QByteArray tipo = "text/xml; charset=utf-8";
    QString contem = {}; // in the answer read (Lida), the fault's reason (Falha) or the detail (Ilegivel)
    bool doProvedor = false; // Falha: the fault names the provider
};

class LeituraTrocaCiot : public ::testing::TestWithParam<TCasoLeitura>
{ };

TEST_P(LeituraTrocaCiot, SoOQueVemInteiroECoerenteERespondido)
{
    const TCasoLeitura &c = GetParam();
    // The exchange is given by position: whether the request never left, the HTTP status, whether
    // the body came whole, the body and its content type. Here it always left and came whole, so
    // the outcome depends only on status, type and content.
    const TLeituraCiot lida =
        LerTrocaCiot(c.formato, {false, c.status, true, c.corpo, c.tipo}, c.esperada ? *c.esperada : TRespostaEsperadaCiot{});
    const TDesfechoPedidoCiot desfecho =
        c.saida == TSaida::Ilegivel ? TDesfechoPedidoCiot::RespostaIlegivel : TDesfechoPedidoCiot::Respondido;
    // Stops the case on a wrong outcome, because the checks below read fields that make sense only
    // for the outcome expected. The detail is printed to tell why an answer was refused.
    ASSERT_EQ(lida.Desfecho, desfecho) << lida.Detalhe.toStdString();
    EXPECT_EQ(lida.Falha, c.saida == TSaida::Falha);
    if (c.saida == TSaida::Ilegivel) {
        // Answer and detail exclude each other: an unreadable exchange keeps no text that a caller
        // could take for an answer, and one that was read leaves no detail.
        EXPECT_TRUE(lida.Resposta.isEmpty());
        // The detail opens with the status, as in "HTTP 500: ", so whoever reads it knows under
        // which status the body came.
        EXPECT_TRUE(lida.Detalhe.startsWith(u"HTTP %1: "_s.arg(c.status))) << lida.Detalhe.toStdString();
    } else {
        EXPECT_TRUE(lida.Detalhe.isEmpty());
        EXPECT_FALSE(lida.Resposta.isEmpty());
    }
    if (c.saida == TSaida::Falha) {
        EXPECT_EQ(lida.FalhaDoProvedor, c.doProvedor);
    }
    if (!c.contem.isEmpty()) {
        // The text looked at depends on the outcome: the answer, the fault's reason or the detail.
        const QString onde = c.saida == TSaida::Lida ? lida.Resposta
            : c.saida == TSaida::Falha               ? lida.Motivo
                                                     : lida.Detalhe;
        // A fault's reason must match exactly, since extra text taken from its detail would pass a
        // mere search. The other two are long texts of which the row gives only a part.
        if (c.saida == TSaida::Falha) {
            EXPECT_EQ(onde, c.contem);
        } else {
            EXPECT_TRUE(onde.contains(c.contem)) << onde.toStdString();
        }
    }
}

// In the SOAP cases status and content must agree both ways. A result, good or bad, reads under
// 200 but not under 302, 404 or 500, and a fault reads under 400 or 500 but not under 200. A
// success sent with status 500 is therefore neither believed nor taken as a refusal.
constexpr TFormatoCiot kSoap = TFormatoCiot::Soap;
// In the agency's cases the code decides which status fits. Codes 110 and 230 read under 200 but
// not under a 4xx or 5xx; 205 also reads under 422, and 203 under 503 does not. A message without
// a code reads under 403, but not under 200 or 504.
constexpr TFormatoCiot kJson = TFormatoCiot::Json;
// A case in another charset gives its own type, as the Latin-1 one does, because the JSON body is
// decoded by what this header says.
const QByteArray kTipoJson = "application/json; charset=utf-8";

INSTANTIATE_TEST_SUITE_P(
    Tabela, LeituraTrocaCiot,
    ::testing::Values(
        // eFrete: one Body, one element, its name and namespace, its result and Sucesso.
        TCasoLeitura{"efrete_sucesso_200", kSoap, 200, Envelope11(AdicionarEFrete(kSucessoEFrete)), TSaida::Lida,
                     &kEsperaEFrete, "text/xml; charset=utf-8", u"<CodigoIdentificacaoOperacao>CIOT-1<"_s},
        TCasoLeitura{"efrete_sucesso_sob_500", kSoap, 500, Envelope11(AdicionarEFrete(kSucessoEFrete)),
                     TSaida::Ilegivel, &kEsperaEFrete, "text/xml", u"não condiz com esse status"_s},
        TCasoLeitura{"efrete_recusa_sob_404", kSoap, 404, Envelope11(AdicionarEFrete(kRecusaEFrete)), TSaida::Ilegivel,
                     &kEsperaEFrete},
        TCasoLeitura{"efrete_sucesso_sob_302", kSoap, 302, Envelope11(AdicionarEFrete(kSucessoEFrete)),
                     TSaida::Ilegivel, &kEsperaEFrete},
        TCasoLeitura{"efrete_outro_prefixo", kSoap, 200, Envelope11(AdicionarEFrete(kSucessoEFrete), "s"), TSaida::Lida,
                     &kEsperaEFrete},
        TCasoLeitura{"efrete_soap12", kSoap, 200, Envelope12(AdicionarEFrete(kSucessoEFrete)), TSaida::Lida,
                     &kEsperaEFrete},
        TCasoLeitura{"efrete_elemento_vazio", kSoap, 200,
                     Envelope11("<AdicionarOperacaoTransporteResponse xmlns=\"" + kRaizEFrete + "/efrete\"/>"),
                     TSaida::Ilegivel, &kEsperaEFrete},
        TCasoLeitura{"efrete_sem_sucesso", kSoap, 200, Envelope11(AdicionarEFrete("<Versao>1</Versao>")),
                     TSaida::Ilegivel, &kEsperaEFrete},
        TCasoLeitura{"efrete_sucesso_em_branco", kSoap, 200, Envelope11(AdicionarEFrete("<Sucesso> </Sucesso>")),
                     TSaida::Ilegivel, &kEsperaEFrete},
        TCasoLeitura{"efrete_sucesso_duas_vezes", kSoap, 200,
                     Envelope11(AdicionarEFrete("<Sucesso>false</Sucesso><Sucesso>true</Sucesso>")), TSaida::Ilegivel,
                     &kEsperaEFrete},
        TCasoLeitura{"efrete_dois_resultados", kSoap, 200,
                     Envelope11("<AdicionarOperacaoTransporteResponse xmlns=\"" + kRaizEFrete
                                + "/efrete\"><AdicionarOperacaoTransporteResult/><AdicionarOperacaoTransporteResult>"
                                + kSucessoEFrete
                                + "</AdicionarOperacaoTransporteResult></AdicionarOperacaoTransporteResponse>"),
                     TSaida::Ilegivel, &kEsperaEFrete},
        TCasoLeitura{"efrete_copia_vazia_antes", kSoap, 200,
                     Envelope11("<AdicionarOperacaoTransporteResponse xmlns=\"" + kRaizEFrete + "/efrete\"/>"
                                + AdicionarEFrete(kSucessoEFrete)),
                     TSaida::Ilegivel, &kEsperaEFrete, "text/xml", u"diz mais de uma coisa"_s},
        TCasoLeitura{"efrete_duas_respostas", kSoap, 200,
                     Envelope11(AdicionarEFrete(kRecusaEFrete) + AdicionarEFrete(kSucessoEFrete)), TSaida::Ilegivel,
                     &kEsperaEFrete, "text/xml", u"diz mais de uma coisa"_s},
        TCasoLeitura{"efrete_dois_bodies", kSoap, 200,
                     "<soap:Envelope xmlns:soap=\"" + kNsEnv11 + "\"><soap:Body>" + AdicionarEFrete(kRecusaEFrete)
                         + "</soap:Body><soap:Body>" + AdicionarEFrete(kSucessoEFrete) + "</soap:Body></soap:Envelope>",
                     TSaida::Ilegivel, &kEsperaEFrete, "text/xml", u"diz mais de uma coisa"_s},
        TCasoLeitura{"efrete_body_vazio_antes", kSoap, 200,
                     "<soap:Envelope xmlns:soap=\"" + kNsEnv11 + "\"><soap:Body/><soap:Body>"
                         + AdicionarEFrete(kSucessoEFrete) + "</soap:Body></soap:Envelope>",
                     TSaida::Ilegivel, &kEsperaEFrete, "text/xml", u"diz mais de uma coisa"_s},
        TCasoLeitura{"efrete_falha_ao_lado_da_resposta", kSoap, 500,
                     Envelope11(Fault11("Erro") + AdicionarEFrete(kSucessoEFrete)), TSaida::Ilegivel, &kEsperaEFrete},
        TCasoLeitura{"efrete_texto_ao_lado", kSoap, 200, Envelope11("ok" + AdicionarEFrete(kSucessoEFrete)),
                     TSaida::Ilegivel, &kEsperaEFrete},
        // The name and the namespace are each checked.
        TCasoLeitura{"efrete_nome_de_outra_resposta", kSoap, 200,
                     Envelope11("<CancelarOperacaoTransporteResponse xmlns=\"" + kRaizEFrete
                                + "/efrete\"><AdicionarOperacaoTransporteResult>" + kSucessoEFrete
                                + "</AdicionarOperacaoTransporteResult></CancelarOperacaoTransporteResponse>"),
                     TSaida::Ilegivel, &kEsperaEFrete},
        TCasoLeitura{"efrete_outro_namespace", kSoap, 200,
                     Envelope11(AdicionarEFrete(kSucessoEFrete, "http://outro.teste/efrete")), TSaida::Ilegivel,
                     &kEsperaEFrete},
        TCasoLeitura{"efrete_namespace_que_so_comeca_igual", kSoap, 200,
                     Envelope11(AdicionarEFrete(kSucessoEFrete, kRaizEFrete + "x/efrete")), TSaida::Ilegivel,
                     &kEsperaEFrete},
        TCasoLeitura{"efrete_sem_namespace", kSoap, 200, Envelope11(AdicionarEFrete(kSucessoEFrete, "")),
                     TSaida::Ilegivel, &kEsperaEFrete},
        // A fault: with an error status only; its own reason; the provider named only when it names itself.
        TCasoLeitura{"falha_500", kSoap, 500, Envelope11(Fault11("Servico paralisado")), TSaida::Falha, &kEsperaEFrete,
                     "text/xml", u"Servico paralisado"_s},
        TCasoLeitura{"falha_sob_200", kSoap, 200, Envelope11(Fault11("Servico paralisado")), TSaida::Ilegivel,
                     &kEsperaEFrete, "text/xml", u"não condiz com esse status"_s},
        TCasoLeitura{"falha_motivo_so_o_seu", kSoap, 500,
                     Envelope11(Fault11("Tempo esgotado", "<x><faultstring>Timeout</faultstring><Text>T</Text></x>")),
                     TSaida::Falha, &kEsperaEFrete, "text/xml", u"Tempo esgotado"_s},
        TCasoLeitura{"falha_do_provedor", kSoap, 500,
                     Envelope11(Fault11("Token expirado", "<e:Erro xmlns:e=\"" + kRaizEFrete + "/efrete\">9</e:Erro>")),
                     TSaida::Falha, &kEsperaEFrete, "text/xml", u"Token expirado"_s, true},
        TCasoLeitura{"falha_soap12_razao", kSoap, 400,
                     Envelope12("<env:Fault><env:Code><env:Value>env:Sender</env:Value></env:Code><env:Reason>"
                                "<env:Text xml:lang=\"pt\">Pedido inv&aacute;lido</env:Text></env:Reason><env:Detail>"
                                "<p:Falha xmlns:p=\""
                                + kRaizPamcard + "\"><Text>outro</Text></p:Falha></env:Detail></env:Fault>"),
                     TSaida::Falha, &kEsperaPamcard, "text/xml", u"Pedido inválido"_s, true},
        // Pamcard: the pairs, mensagem.codigo once and not blank; its status agrees.
        TCasoLeitura{"pamcard_sucesso", kSoap, 200, Envelope11(RetornoPamcard({{"mensagem.codigo", "0"}}), "env"),
                     TSaida::Lida, &kEsperaPamcard},
        TCasoLeitura{"pamcard_nao_encontrada_200", kSoap, 200,
                     Envelope11(RetornoPamcard({{"mensagem.codigo", "3"}, {"mensagem.descricao", "Viagem nao "
                                                                                                   "encontrada"}}),
                                "env"),
                     TSaida::Lida, &kEsperaPamcard},
        TCasoLeitura{"pamcard_nao_encontrada_sob_500", kSoap, 500,
                     Envelope11(RetornoPamcard({{"mensagem.codigo", "3"}, {"mensagem.descricao", "Viagem nao "
                                                                                                   "encontrada"}}),
                                "env"),
                     TSaida::Ilegivel, &kEsperaPamcard, "text/xml", u"não condiz com esse status"_s},
        TCasoLeitura{"pamcard_sem_codigo", kSoap, 200,
                     Envelope11(RetornoPamcard({{"mensagem.descricao", "ok"}}), "env"), TSaida::Ilegivel,
                     &kEsperaPamcard},
        TCasoLeitura{"pamcard_codigo_vazio", kSoap, 200, Envelope11(RetornoPamcard({{"mensagem.codigo", ""}}), "env"),
                     TSaida::Ilegivel, &kEsperaPamcard},
        TCasoLeitura{"pamcard_codigo_duas_vezes", kSoap, 200,
                     Envelope11(RetornoPamcard({{"mensagem.codigo", "3"}, {"mensagem.codigo", "0"}}), "env"),
                     TSaida::Ilegivel, &kEsperaPamcard},
        TCasoLeitura{"pamcard_outro_namespace", kSoap, 200,
                     Envelope11(RetornoPamcard({{"mensagem.codigo", "0"}}, "http://outro.teste"), "env"),
                     TSaida::Ilegivel, &kEsperaPamcard},
        TCasoLeitura{"pamcard_return_vazio", kSoap, 200,
                     Envelope11("<ns2:executeResponse xmlns:ns2=\"" + kRaizPamcard + "\"><return/></ns2:executeResponse>",
                                "env"),
                     TSaida::Ilegivel, &kEsperaPamcard},
        // No DOCTYPE is read, and nothing it declares is expanded.
        TCasoLeitura{"doctype_com_entidades", kSoap, 200,
                     "<?xml version=\"1.0\"?><!DOCTYPE soap:Envelope [<!ENTITY a \"AAAAAAAAAA\"><!ENTITY b "
                     "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                         + SemDeclaracao(Envelope11(AdicionarEFrete(kSucessoEFrete + "<Mensagem>&b;</Mensagem>"))),
                     TSaida::Ilegivel, &kEsperaEFrete, "text/xml", u"DOCTYPE"_s},
        // The references the providers write, raw or escaped, and the charset declared.
        TCasoLeitura{"referencia_escapada", kSoap, 200, Envelope11(AdicionarEFrete(kRecusaEFrete)), TSaida::Lida,
                     &kEsperaEFrete, "text/xml", u"<Mensagem>Operação não permitida<"_s},
        TCasoLeitura{"referencia_crua", kSoap, 200,
                     Envelope11(AdicionarEFrete("<Sucesso>false</Sucesso><Excecao><Mensagem>Opera&ccedil;&atilde;o "
                                                "n&Atilde;O permitida &#8211; &#xE9;</Mensagem></Excecao>")),
                     TSaida::Lida, &kEsperaEFrete, "text/xml", u"<Mensagem>Operação nÃO permitida – é<"_s},
        TCasoLeitura{"referencia_desconhecida_crua", kSoap, 200,
                     Envelope11(AdicionarEFrete("<Sucesso>false</Sucesso><Mensagem>a&nbsp;b</Mensagem>")),
                     TSaida::Ilegivel, &kEsperaEFrete},
        TCasoLeitura{"falha_com_referencia", kSoap, 500, Envelope11(Fault11("Opera&ccedil;&amp;atilde;o negada")),
                     TSaida::Falha, &kEsperaEFrete, "text/xml", u"Operação negada"_s},
        TCasoLeitura{"latin1_pelo_http", kSoap, 200,
                     Latin1(QString::fromUtf8("<soap:Envelope xmlns:soap=\"" + kNsEnv11 + "\"><soap:Body>"
                                              + AdicionarEFrete("<Sucesso>false</Sucesso><Excecao><Mensagem>Operação "
                                                                "não permitida</Mensagem></Excecao>")
                                              + "</soap:Body></soap:Envelope>")),
                     TSaida::Lida, &kEsperaEFrete, "text/xml; charset=ISO-8859-1", u"Operação não permitida"_s},
        TCasoLeitura{"latin1_pela_declaracao", kSoap, 200,
                     Latin1(u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"_s
                            + QString::fromUtf8(SemDeclaracao(Envelope11(AdicionarEFrete(
                                "<Sucesso>false</Sucesso><Excecao><Mensagem>Operação não permitida</Mensagem></Excecao>"))))),
                     TSaida::Lida, &kEsperaEFrete, "text/xml", u"Operação não permitida"_s},
        // The declaration's ISO-8859-1 read as such (0x80 is U+0080 there, not the euro sign).
        TCasoLeitura{"latin1_da_declaracao_honrada", kSoap, 200,
                     Latin1(u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"_s
                            + QString::fromUtf8(SemDeclaracao(Envelope11(AdicionarEFrete(
                                "<Sucesso>false</Sucesso><Excecao><Mensagem>Multa R$ 10 \xC2\x80 não paga</Mensagem>"
                                "</Excecao>"))))),
                     TSaida::Lida, &kEsperaEFrete, "text/xml", u"R$ 10 \u0080 não paga"_s},
        TCasoLeitura{"utf8_declarado_bytes_latin1", kSoap, 200,
                     Latin1(QString::fromUtf8(Envelope11(AdicionarEFrete("<Sucesso>false</Sucesso><Mensagem>Operação"
                                                                         "</Mensagem>")))),
                     TSaida::Ilegivel, &kEsperaEFrete, "text/xml; charset=utf-8", u"codificação que declara"_s},
        TCasoLeitura{"codificacao_desconhecida", kSoap, 200, Envelope11(AdicionarEFrete(kSucessoEFrete)),
                     TSaida::Ilegivel, &kEsperaEFrete, "text/xml; charset=x-nenhuma", u"\"x-nenhuma\""_s},
        // The agency: one object, no key twice, its code agreeing with the status.
        TCasoLeitura{"agencia_sucesso_200", kJson, 200, R"({"Codigo":110,"Mensagem":"ok"})", TSaida::Lida, nullptr,
                     kTipoJson},
        TCasoLeitura{"agencia_sucesso_sob_502", kJson, 502, R"({"Codigo":110,"IdOperacaoTransporte":"1"})",
                     TSaida::Ilegivel, nullptr, kTipoJson, u"não condiz com esse status"_s},
        TCasoLeitura{"agencia_consulta_sob_400", kJson, 400, R"({"Codigo":111,"Situacao":"Cancelado"})",
                     TSaida::Ilegivel, nullptr, kTipoJson},
        TCasoLeitura{"agencia_nao_localizada_200", kJson, 200, R"({"Codigo":230,"Mensagem":"Nao localizada"})",
                     TSaida::Lida, nullptr, kTipoJson},
        TCasoLeitura{"agencia_nao_localizada_sob_404", kJson, 404, R"({"Codigo":230,"Mensagem":"Nao localizada"})",
                     TSaida::Ilegivel, nullptr, kTipoJson},
        TCasoLeitura{"agencia_nao_localizada_sob_500", kJson, 500, R"({"Codigo":230})", TSaida::Ilegivel, nullptr,
                     kTipoJson},
        TCasoLeitura{"agencia_recusa_422", kJson, 422, R"({"Codigo":205,"Mensagem":"Campo"})", TSaida::Lida, nullptr,
                     kTipoJson},
        TCasoLeitura{"agencia_recusa_200", kJson, 200, R"({"Codigo":"219","Mensagem":"Duplicado"})", TSaida::Lida,
                     nullptr, kTipoJson},
        TCasoLeitura{"agencia_recusa_sob_503", kJson, 503, R"({"Codigo":203,"Mensagem":"Servico inativo"})",
                     TSaida::Ilegivel, nullptr, kTipoJson},
        TCasoLeitura{"gateway_mensagem_504", kJson, 504, R"({"Mensagem":"Gateway Timeout"})", TSaida::Ilegivel,
                     nullptr, kTipoJson},
        TCasoLeitura{"mensagem_so_403", kJson, 403, R"({"Mensagem":"Certificado do cliente ausente"})", TSaida::Lida,
                     nullptr, kTipoJson},
        TCasoLeitura{"mensagem_so_200", kJson, 200, R"({"Mensagem":"ok"})", TSaida::Ilegivel, nullptr, kTipoJson},
        TCasoLeitura{"codigo_duas_vezes", kJson, 200, R"({"Codigo":230,"Mensagem":"x","Codigo":110})",
                     TSaida::Ilegivel, nullptr, kTipoJson, u"diz mais de uma coisa"_s},
        TCasoLeitura{"codigo_escrito_de_outro_modo", kJson, 200, R"({"Codigo":230,"Cod\u0069go":110})",
                     TSaida::Ilegivel, nullptr, kTipoJson},
        TCasoLeitura{"chave_duas_vezes_por_dentro", kJson, 200,
                     R"({"Codigo":111,"Veiculos":[{"Placa":"A","RNTRC":"1","Placa":"B"}]})", TSaida::Ilegivel,
                     nullptr, kTipoJson},
        TCasoLeitura{"chaves_iguais_em_objetos_distintos", kJson, 200,
                     R"({"Codigo":111,"Veiculos":[{"Placa":"A"},{"Placa":"B"}],"Origem":{"Placa":"C"}})", TSaida::Lida,
                     nullptr, kTipoJson},
        TCasoLeitura{"mensagem_em_lista", kJson, 422, R"({"Codigo":205,"Mensagem":["Placa","RNTRC"]})", TSaida::Lida,
                     nullptr, kTipoJson},
        TCasoLeitura{"mensagem_objeto", kJson, 200, R"({"Codigo":205,"Mensagem":{"a":1}})", TSaida::Ilegivel, nullptr,
                     kTipoJson},
        TCasoLeitura{"agencia_latin1", kJson, 422, Latin1(uR"({"Codigo":205,"Mensagem":"Operação não permitida"})"_s),
                     TSaida::Lida, nullptr, "application/json; charset=iso-8859-1", u"Operação não permitida"_s}),
    [](const auto &info) { return std::string(info.param.nome); });

// What the reader keeps is what the route's field reader takes: the provider's reason reads whole.
TEST(LeituraTrocaCiotCampos, OMotivoDoProvedorChegaAoLeitorDaRota)
{
    // The same sentence arrives in two charsets and with its accents written in different ways,
    // and both must end as the same message.
    for (const QByteArray &tipo : {QByteArray("text/xml; charset=utf-8"), QByteArray("text/xml; charset=ISO-8859-1")}) {
        SCOPED_TRACE(tipo.toStdString());
        // Envelope11 still declares utf-8 inside the Latin-1 body, so this branch reads well only
        // if the HTTP charset wins over the declaration.
        const QByteArray corpo = tipo.contains("ISO")
            ? Latin1(QString::fromUtf8(Envelope11(AdicionarEFrete(
                  "<Sucesso>false</Sucesso><Excecao><Mensagem>Operação não permitida &amp; "
                  "Opera&ccedil;&atilde;o</Mensagem><Codigo>7</Codigo></Excecao>"))))
            : Envelope11(AdicionarEFrete("<Sucesso>false</Sucesso><Excecao><Mensagem>Opera&amp;ccedil;&amp;atilde;o "
                                         "n&#227;o permitida &amp; Opera&ccedil;&atilde;o</Mensagem><Codigo>7</Codigo>"
                                         "</Excecao>"));
        const TLeituraCiot lida = LerTrocaCiot(kSoap, {false, 200, true, corpo, tipo}, kEsperaEFrete);
        ASSERT_EQ(lida.Desfecho, TDesfechoPedidoCiot::Respondido) << lida.Detalhe.toStdString();
        TRetornoEnvio retorno;
        retorno.Integradora = ieFrete;
        retorno.Operacao = opAdicionar;
        // The text kept by the reader is parsed again here, so it must still be well-formed XML.
        // The accents may be decoded in it, but "&amp;" has to stay escaped until this parse,
        // which gives the plain "&" expected below.
        retorno.Leitor().Arquivo = lida.Resposta;
        ASSERT_TRUE(retorno.LerXml());
        EXPECT_EQ(retorno.RetEnvio().Mensagem, u"Operação não permitida & Operação"_s);
        EXPECT_EQ(retorno.RetEnvio().Codigo, u"7"_s);
        // The verdict reaches this record as the text "false", not as a boolean.
        EXPECT_EQ(retorno.RetEnvio().Sucesso, u"false"_s);
    }
}

// The function works on plain text and knows the accented names, numeric references and the XML
// ones. It leaves "&nbsp;" alone, which fits the table: XML does not define that name, so an
// answer with it raw is unreadable.
TEST(LeituraTrocaCiotCampos, ReferenciasDecodificadas)
{
    // Both forms are resolved in one call: "&ccedil;" directly, and "&amp;uuml;" through "&uuml;"
    // to "ü". Numbers may be decimal or hexadecimal, so "&#39;" and "&#x27;" both give an
    // apostrophe.
    EXPECT_EQ(DecodificarReferenciasCiot(u"Opera&ccedil;&atilde;o &Eacute; &amp;uuml; &#39;x&#45;y&#x27; &lt;a&gt; &quot;"_s),
              u"Operação É ü 'x-y' <a> \""_s);
    // Anything else stays as it came.
    EXPECT_EQ(DecodificarReferenciasCiot(u"A & B &nbsp; &#0; &#xZZ; &semfim"_s), u"A & B &nbsp; &#0; &#xZZ; &semfim"_s);
}

// Nothing came, or nothing left: no body is read.
TEST(LeituraTrocaCiotCampos, SemRespostaENadaSaiu)
{
    // The first flag alone separates these two: set, the request never left; clear with status 0
    // and no body, it left and no answer came. The difference matters to a caller, as only in the
    // second case may the provider have acted on it.
    EXPECT_EQ(LerTrocaCiot(kSoap, {true, 0, false, {}, {}}).Desfecho, TDesfechoPedidoCiot::NaoSaiu);
    EXPECT_EQ(LerTrocaCiot(kSoap, {false, 0, false, {}, {}}).Desfecho, TDesfechoPedidoCiot::SemResposta);
    // The body is a complete success under 200, and only the flag says it was cut. The flag must
    // win, since a cut body cannot be relied on even when what arrived happens to parse.
    const TLeituraCiot cortada =
        LerTrocaCiot(kSoap, {false, 200, false, Envelope11(AdicionarEFrete(kSucessoEFrete)), {}}, kEsperaEFrete);
    EXPECT_EQ(cortada.Desfecho, TDesfechoPedidoCiot::RespostaIlegivel);
    EXPECT_EQ(cortada.Detalhe, u"HTTP 200: a resposta veio cortada."_s);
}
} // namespace
