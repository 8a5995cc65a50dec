/*
 * Feeds hand-written answer texts to the readers of the event answer and of the situation query,
 * then compares the fields that come out. The builders nest: a registration result and a signed
 * request join into a processed event, and a protocol plus such events go inside the query's
 * answer. Text goes in through XmlRetorno and nothing is filled until LerXml runs, whose result
 * tells whether the answer was accepted. The situation test reads again and again with one object,
 * so its steps depend on their order: each also checks what the read before left behind. The last
 * test checks the two text functions from tables.
 */
#include "servicos/ROZaZEDo.RetConsSit.h"
#include "servicos/ROZaZEDo.RetEnvEvento.h"
#include "servicos/ROZaZEDoWebServices.h"

#include "TestSupport.h"

using namespace Qt::StringLiterals;

namespace {
// Goes into results, requests and protocols alike, so a key read back can be compared with this
// one constant whichever element it came from.
const QString kCh = u"35240312345678000195580010000001231000456781"_s;
// The leading space lets it follow an open tag name directly; as a default namespace it also
// covers the unprefixed elements inside that tag.
const QString kNsEvento = u" xmlns=\"http://www.portalfiscal.inf.br/mdfe\""_s;

QString InfRet(int cStat, const QString &tpAmb = u"2"_s, const QString &tpEvento = u"110112"_s)
{
    // arg binds to the middle literal alone, before the joining, so the type and key added around
    // it are never searched for a placeholder. Both %1 take the same number: 135 gives cStat 135
    // and the reason "Motivo 135".
    return u"<infEvento Id=\"ID935240000000002\"><tpAmb>"_s + tpAmb
        + u"</tpAmb><verAplic>SVRS</verAplic><cOrgao>35</cOrgao><cStat>%1</cStat><xMotivo>Motivo %1</xMotivo>"
          "<chMDFe>"_s.arg(cStat)
        + kCh + u"</chMDFe><tpEvento>"_s + tpEvento
        + u"</tpEvento><xEvento>Encerramento</xEvento><nSeqEvento>1</nSeqEvento>"
          "<dhRegEvento>2024-03-06T10:00:01-03:00</dhRegEvento><nProt>935240000000009</nProt></infEvento>"_s;
}

// The event type goes into both the Id and tpEvento. The Id is ID, type, key and the sequence 01,
// which ProcEvento later rewrites. grupo is placed unescaped as the content of detEvento and may
// be empty.
QString Pedido(const QString &tpEvento, const QString &grupo, const QString &elementoEvento = u"eventoMDFe"_s)
{
    return u"<"_s + elementoEvento + u" versao=\"3.00\"><infEvento Id=\"ID"_s + tpEvento + kCh
        + u"01\"><cOrgao>35</cOrgao><tpAmb>2</tpAmb><CNPJ>12345678000195</CNPJ><chMDFe>"_s + kCh
        + u"</chMDFe><dhEvento>2024-03-06T10:00:00-03:00</dhEvento><tpEvento>"_s + tpEvento
        + u"</tpEvento><nSeqEvento>1</nSeqEvento><detEvento versaoEvento=\"3.00\">"_s + grupo
        + u"</detEvento></infEvento><Signature><SignedInfo><Reference URI=\"#ID1\"><DigestValue>dg=</DigestValue>"
          "</Reference></SignedInfo><SignatureValue>sv=</SignatureValue><KeyInfo><X509Data><X509Certificate>cert"
          "</X509Certificate></X509Data></KeyInfo></Signature></"_s
        + elementoEvento + u'>';
}

// Carries indEncPorTerceiro 1, which has to read as tiSim; the cancellation group further down
// leaves the field out and has to read as tiNao.
const QString kEnc = u"<evEncMDFe><descEvento>Encerramento</descEvento><nProt>935240000000001</nProt>"
                     "<dtEnc>2024-03-06</dtEnc><cUF>35</cUF><cMun>3550308</cMun><indEncPorTerceiro>1"
                     "</indEncPorTerceiro></evEncMDFe>"_s;
} // namespace

TEST(RetEventoMDFe, RespostasDeUmEDeDoisEventos)
{
    TRetEventoMDFe r;
    r.XmlRetorno = u"<retEventoMDFe"_s + kNsEvento + u" versao=\"3.00\">"_s + InfRet(135) + u"</retEventoMDFe>"_s;
    ASSERT_TRUE(r.LerXml());
    ASSERT_EQ(r.retEvento.Count(), 1);
    // The answer has no cStat at its root, so 135 and its reason can only come from the single
    // event result inside it.
    EXPECT_EQ(r.cStat, 135);
    EXPECT_EQ(r.xMotivo, u"Motivo 135"_s);
    const TRetInfEvento &e = r.retEvento.GetItem(0).RetInfEvento;
    EXPECT_EQ(e.tpEvento, teEncerramento);
    EXPECT_EQ(e.nProt, u"935240000000009"_s);
    EXPECT_TRUE(e.XML.startsWith(u"<infEvento"_s));
    // The expected time is the text's own 10:00:01, with no shift for the -03:00 offset.
    EXPECT_EQ(e.dhRegEvento.ToDateTime(), QDateTime(QDate(2024, 3, 6), QTime(10, 0, 1)));

    TRetEventoMDFe dois;
    // Only the root is prefixed here, its two results are not, and both must still be found.
    dois.XmlRetorno = u"<p:retEventoMDFe xmlns:p=\"http://www.portalfiscal.inf.br/mdfe\">"_s + InfRet(135) + InfRet(573)
        + u"</p:retEventoMDFe>"_s;
    ASSERT_TRUE(dois.LerXml());
    EXPECT_EQ(dois.retEvento.Count(), 2);
    // With results 135 and 573 in this order, the answer's own cStat ends as that of the last one.
    EXPECT_EQ(dois.cStat, 573);

    TRetEventoMDFe ruim;
    // Environment 3 is not accepted, so LerXml returns false, but the result was already added
    // with its Id and XML: a false return does not mean an empty list.
    ruim.XmlRetorno = u"<retEventoMDFe>"_s + InfRet(135, u"3"_s) + u"</retEventoMDFe>"_s;
    EXPECT_FALSE(ruim.LerXml());
    ASSERT_EQ(ruim.retEvento.Count(), 1);
    EXPECT_FALSE(ruim.retEvento.GetItem(0).RetInfEvento.Id.isEmpty());
    EXPECT_FALSE(ruim.retEvento.GetItem(0).RetInfEvento.XML.isEmpty());

    TRetEventoMDFe vazio;
    // The 7 is a marker: with no text to read, LerXml must return false before it resets any
    // field.
    vazio.cStat = 7;
    EXPECT_FALSE(vazio.LerXml());
    EXPECT_EQ(vazio.cStat, 7);
}

TEST(RetEventoMDFe, EventoProcessadoEPedido)
{
    // The request inside a processed event may be called eventoMDFe or evento; both names must
    // give the same fields. A new reader for each name keeps the first pass from filling the
    // second.
    for (const QString &elemento : {u"eventoMDFe"_s, u"evento"_s}) {
        TRetEventoMDFe r;
        r.XmlRetorno = u"<procEventoMDFe"_s + kNsEvento + u" versao=\"3.00\">"_s + Pedido(u"110112"_s, kEnc, elemento)
            + u"<retEventoMDFe versao=\"3.00\">"_s + InfRet(135) + u"</retEventoMDFe></procEventoMDFe>"_s;
        ASSERT_TRUE(r.LerXml()) << elemento.toStdString();
        EXPECT_EQ(r.versao, u"3.00"_s);
        EXPECT_EQ(r.InfEvento.tpEvento, teEncerramento);
        EXPECT_EQ(r.InfEvento.CNPJCPF, u"12345678000195"_s);
        EXPECT_EQ(r.InfEvento.cOrgao(), 35);
        EXPECT_EQ(r.InfEvento.versaoEvento, u"3.00"_s);
        EXPECT_EQ(r.InfEvento.detEvento.indEncPorTerceiro, tiSim);
        EXPECT_EQ(r.InfEvento.detEvento.cMun, 3550308);
        EXPECT_EQ(r.InfEvento.detEvento.dtEnc.Date(), QDate(2024, 3, 6));
        EXPECT_EQ(r.signature.DigestValue, u"dg="_s);
        EXPECT_EQ(r.signature.X509Certificate, u"cert"_s);
        EXPECT_EQ(r.retEvento.Count(), 1);
    }
    TRetEventoMDFe semEvento;
    // The root is a known one but holds neither a request nor a result, which makes the read fail.
    semEvento.XmlRetorno = u"<procEventoMDFe versao=\"3.00\"><outro/></procEventoMDFe>"_s;
    EXPECT_FALSE(semEvento.LerXml());

    // The group follows the type; its fields are read whatever the type.
    TRetEventoMDFe cancel;
    // Here the request itself is the root, with no processed event around it. A dtEnc is put into
    // the cancellation group on purpose, to show that the date is read there too.
    cancel.XmlRetorno = Pedido(u"110111"_s,
                               u"<evCancMDFe><descEvento>Cancelamento</descEvento><nProt>935240000000001</nProt>"
                               "<xJust>Erro de digitacao na carga</xJust><dtEnc>2024-03-07</dtEnc></evCancMDFe>"_s);
    ASSERT_TRUE(cancel.LerXml());
    EXPECT_EQ(cancel.InfEvento.tpEvento, teCancelamento);
    EXPECT_EQ(cancel.InfEvento.detEvento.dtEnc.Date(), QDate(2024, 3, 7));
    // The group has no indEncPorTerceiro, and a missing one falls back to tiNao instead of failing
    // the read.
    EXPECT_EQ(cancel.InfEvento.detEvento.indEncPorTerceiro, tiNao);

    // A prefixed infPag is not read; instalments of a cash payment are not read.
    TRetEventoMDFe pag;
    pag.XmlRetorno = Pedido(u"110116"_s,
                            u"<evPagtoOperMDFe><descEvento>Pagamento</descEvento><nProt>935240000000001</nProt>"
                            "<infViagens><qtdViagens>00001</qtdViagens><nroViagem>00012</nroViagem></infViagens>"
                            "<infPag><CNPJ>11222333000181</CNPJ><vContrato>900.00</vContrato><indPag>0</indPag>"
                            "<infPrazo><nParcela>001</nParcela></infPrazo><infBanc><PIX>chave</PIX></infBanc></infPag>"
                            "<p:infPag xmlns:p=\"urn:x\"><p:vContrato>1.00</p:vContrato></p:infPag>"
                            "</evPagtoOperMDFe>"_s);
    ASSERT_TRUE(pag.LerXml());
    const TDetEvento &d = pag.InfEvento.detEvento;
    // Read as a number, so the zeros of 00012 are dropped.
    EXPECT_EQ(d.infViagens.nroViagem, 12);
    ASSERT_EQ(d.infPag.Count(), 1);
    EXPECT_EQ(d.infPag.GetItem(0).vContrato, 900.0);
    // The text does hold one instalment, nParcela 001; indPag 0 is what keeps the list at 0
    // instead of 1.
    EXPECT_EQ(d.infPag.GetItem(0).infPrazo.Count(), 0);
    EXPECT_EQ(d.infPag.GetItem(0).infBanc.PIX, u"chave"_s);
}

namespace {
QString Situacao(int cStat, const QString &extra, const QString &tpAmb = u"2"_s)
{
    // extra lands unescaped after cUF, as direct children of the root, so callers choose which
    // groups the answer has and in what order.
    return u"<retConsSitMDFe"_s + kNsEvento + u" versao=\"3.00\"><tpAmb>"_s + tpAmb
        + u"</tpAmb><verAplic>SVRS</verAplic><cStat>%1</cStat><xMotivo>Situacao %1</xMotivo><cUF>35</cUF>"_s.arg(cStat)
        + extra + u"</retConsSitMDFe>"_s;
}

QString Protocolo()
{
    // Its own cStat stays 100 whatever the root says. The number 935240000000001 is what the 217
    // step swaps to find out whether the protocol was read.
    return u"<protMDFe versao=\"3.00\"><infProt Id=\"MDFe935\"><tpAmb>2</tpAmb><verAplic>SVRS</verAplic><chMDFe>"_s
        + kCh
        + u"</chMDFe><dhRecbto>2024-03-05T10:30:00-03:00</dhRecbto><nProt>935240000000001</nProt>"
          "<digVal>abc=</digVal><cStat>100</cStat><xMotivo>Autorizado o uso do MDF-e</xMotivo></infProt>"
          "</protMDFe>"_s;
}

QString ProcEvento(const QString &tpEvento, int seq = 1)
{
    // The only 01 followed by a closing quote is the end of the request's Id, so the replace
    // touches nothing else. The number is padded to two digits: 1 gives 01 and 12 gives 12. The
    // detail group is left empty.
    return u"<procEventoMDFe versao=\"3.00\">"_s
        + Pedido(tpEvento, {}).replace(u"01\">"_s, u"%1\">"_s.arg(seq, 2, 10, QChar(u'0')))
        + u"<retEventoMDFe versao=\"3.00\">"_s + InfRet(135, u"2"_s, tpEvento) + u"</retEventoMDFe></procEventoMDFe>"_s;
}
} // namespace

TEST(RetConsSitMDFe, TabelaDasRespostas)
{
    TRetConsSitMDFe r(u"3.00"_s);
    // No event list exists before the first read; after a read without events there is a list with
    // Count 0, so callers have to tell null from empty.
    EXPECT_EQ(r.procEventoMDFe(), nullptr);
    r.XmlRetorno = Situacao(100, Protocolo());
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.protMDFe().nProt, u"935240000000001"_s);
    EXPECT_EQ(r.protMDFe().chDFe, kCh);
    EXPECT_EQ(r.chMDFe, kCh); // the key is the protocol's: the answer's root has none
    EXPECT_EQ(r.protMDFe().digVal, u"abc=");
    EXPECT_TRUE(r.XMLprotMDFe.startsWith(u"<protMDFe"_s));
    ASSERT_NE(r.procEventoMDFe(), nullptr);
    EXPECT_EQ(r.procEventoMDFe()->Count(), 0);

    r.XmlRetorno = Situacao(101, Protocolo() + ProcEvento(u"110111"_s));
    ASSERT_TRUE(r.LerXml());
    ASSERT_EQ(r.procEventoMDFe()->Count(), 1);
    EXPECT_EQ(r.procEventoMDFe()->GetItem(0).RetEventoMDFe.InfEvento.tpEvento, teCancelamento);
    EXPECT_FALSE(r.procEventoMDFe()->GetItem(0).RetEventoMDFe.XML.isEmpty());

    r.XmlRetorno = Situacao(132, Protocolo() + ProcEvento(u"110112"_s) + ProcEvento(u"110114"_s));
    ASSERT_TRUE(r.LerXml());
    ASSERT_EQ(r.procEventoMDFe()->Count(), 2);
    // Events keep the order they have in the answer.
    EXPECT_EQ(r.procEventoMDFe()->GetItem(0).RetEventoMDFe.InfEvento.tpEvento, teEncerramento);
    EXPECT_EQ(r.procEventoMDFe()->GetItem(1).RetEventoMDFe.InfEvento.tpEvento, teInclusaoCondutor);
    EXPECT_EQ(r.protMDFe().nProt, u"935240000000001"_s);
    EXPECT_EQ(r.chMDFe, kCh);

    // 217 reads no protocol and keeps the one before; the event list is replaced.
    const QString antes = r.XMLprotMDFe;
    // The swapped number would show up in nProt if the protocol were read with this status.
    r.XmlRetorno = Situacao(217, Protocolo().replace(u"935240000000001"_s, u"111111111111111"_s));
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.XMLprotMDFe, antes);
    EXPECT_EQ(r.protMDFe().nProt, u"935240000000001"_s);
    EXPECT_EQ(r.procEventoMDFe()->Count(), 0);

    // procInfraSA follows the events at the answer's root.
    r.XmlRetorno = Situacao(100,
                            Protocolo() + ProcEvento(u"110114"_s)
                                + u"<procInfraSA><nProtDTe>123</nProtDTe><dhProt>2024-03-05T10:31:00-03:00"
                                  "</dhProt></procInfraSA>"_s);
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.procInfraSA.nProtDTe, u"123"_s);
    EXPECT_EQ(r.procInfraSA.dhProt.ToDateTime(), QDateTime(QDate(2024, 3, 5), QTime(10, 31)));
    EXPECT_EQ(r.procEventoMDFe()->Count(), 1);

    // Environment 0 makes the read fail, and the one event from the previous read is still there:
    // a refused answer does not clear the list.
    r.XmlRetorno = Situacao(100, {}, u"0"_s);
    EXPECT_FALSE(r.LerXml());
    EXPECT_EQ(r.procEventoMDFe()->Count(), 1);

    r.XmlRetorno.clear();
    EXPECT_FALSE(r.LerXml());
}

// The answer text rules: the element content (prefix tried once) and decoding only escaped
// markup, once.
TEST(RegrasDeTexto, ConteudoEDecodificacao)
{
    // Each case looks for the element R. Resultado begins with the same letter but is another name
    // and must be passed over; a lower-case r does match, and an element that is absent gives an
    // empty text.
    const struct
    {
        const char *nome;
        QString texto;
        QString esperado;
    } casos[] = {
        {"simples", u"<a><R>x</R></a>"_s, u"x"_s},
        {"com atributos", u"<R xmlns=\"urn:x\"><b/></R>"_s, u"<b/>"_s},
        {"outro nome com o mesmo início", u"<Resultado>n</Resultado><R>s</R>"_s, u"s"_s},
        {"caixa diferente", u"<r>x</r>"_s, u"x"_s},
        {"prefixado", u"<soap:Body><ns2:R xmlns:ns2=\"urn:x\">y</ns2:R></soap:Body>"_s, u"y"_s},
        {"ausente", u"<a>x</a>"_s, QString()},
    };
    for (const auto &c : casos)
        EXPECT_EQ(ConteudoElemento(c.texto, u"R"_s), c.esperado) << c.nome;
    // With the third argument true the element's own tags are part of the result.
    EXPECT_EQ(ConteudoElemento(u"<a><R>x</R></a>"_s, u"R"_s, true), u"<R>x</R>"_s);

    // One pass only: an escaped ampersand followed by lt; becomes the entity for the less-than
    // sign and stays so. Text that already has real tags is returned untouched, since decoding it
    // would break its entities.
    const struct
    {
        const char *nome;
        QString texto;
        QString esperado;
    } decod[] = {
        {"escapado", u"&lt;ret&gt;&lt;x a=&quot;1&quot;&gt;P&amp;D&lt;/x&gt;&lt;/ret&gt;"_s,
         u"<ret><x a=\"1\">P&D</x></ret>"_s},
        {"uma vez só", u"&lt;x&gt;&amp;lt;b&amp;gt;&lt;/x&gt;"_s, u"<x>&lt;b&gt;</x>"_s},
        {"acentos", u"&lt;x&gt;Opera&ccedil;&atilde;o &Eacute;&lt;/x&gt;"_s, u"<x>Operação É</x>"_s},
        {"XML real fica intacto", u"<x>P&amp;D &amp;lt;</x>"_s, u"<x>P&amp;D &amp;lt;</x>"_s},
    };
    for (const auto &c : decod)
        EXPECT_EQ(DecodificarEntidades(c.texto), c.esperado) << c.nome;
}
