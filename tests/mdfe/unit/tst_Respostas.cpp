/*
 * Checks the readers of three answers: service status, batch sending and receipt query. Each test
 * places an XML text in XmlRetorno, calls the read method and compares the fields. Bad input is
 * reported by a false return, and the tests pin down which values survive it. The receipt reader
 * also keeps a list of protocols, which a successful read replaces and a refused environment
 * leaves alone.
 */
#include "servicos/REZaVOvComum.RetConsReciDFe.h"
#include "servicos/REZaVOvComum.RetConsStatServ.h"
#include "servicos/REZaVOvComum.RetEnvio.h"

#include "TestSupport.h"

using namespace Qt::StringLiterals;

namespace {
// Starts with a space because it is joined directly to the element name.
const QString kNs = u" xmlns=\"http://www.portalfiscal.inf.br/mdfe\""_s;

// With comInf false the other arguments are ignored and the protocol has no infProt, as an answer
// without details would.
QString Prot(const QString &chave, const QString &nProt, int cStat, bool comInf = true)
{
    if (!comInf)
        return u"<protMDFe versao=\"3.00\"/>"_s;
    return u"<protMDFe versao=\"3.00\"><infProt Id=\"MDFe"_s + nProt
        + u"\"><tpAmb>2</tpAmb><verAplic>SVRS1</verAplic>"
          "<chMDFe>"_s
        + chave + u"</chMDFe><dhRecbto>2024-03-05T10:11:12-03:00</dhRecbto><nProt>"_s + nProt
        + u"</nProt><digVal>q1w2e3=</digVal><cStat>"_s + QString::number(cStat)
        + u"</cStat><xMotivo>Autorizado o uso do MDF-e</xMotivo></infProt></protMDFe>"_s;
}
} // namespace

TEST(RetConsStatServ, LeOsCampos)
{
    TRetConsStatServ r(u"MDFe"_s);
    r.XmlRetorno = u"<retConsStatServMDFe"_s + kNs
        + u" versao=\"3.00\"><tpAmb>2</tpAmb><verAplic>SVRS2024</verAplic>"
          "<cStat>107</cStat><xMotivo>Servico em Operacao</xMotivo><cUF>35</cUF>"
          "<dhRecbto>2024-03-05T10:11:12-03:00</dhRecbto><tMed>1</tMed>"
          "<xObs> livre </xObs></retConsStatServMDFe>"_s;
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.versao, u"3.00"_s);
    EXPECT_EQ(r.tpAmb, taHomologacao);
    EXPECT_EQ(r.verAplic, u"SVRS2024"_s);
    EXPECT_EQ(r.cStat, 107);
    EXPECT_EQ(r.xMotivo, u"Servico em Operacao"_s);
    EXPECT_EQ(r.cUF, 35);
    // The clock time is kept as written: 10:11:12-03:00 is read as 10:11:12, with no shift for the
    // offset.
    EXPECT_EQ(r.dhRecbto, TDateTime::Encode(2024, 3, 5, 10, 11, 12));
    EXPECT_EQ(r.tMed, 1);
    EXPECT_TRUE(r.dhRetorno.IsZero()); // absent: zero, still a success
    // The text holds spaces on both sides of the word, and the reader trims them.
    EXPECT_EQ(r.xObs, u"livre"_s);
}

TEST(RetConsStatServ, FalhasDaoFalsoSemLancar)
{
    TRetConsStatServ vazio(u"MDFe"_s);
    EXPECT_FALSE(vazio.LerXml());

    TRetConsStatServ r(u"MDFe"_s);
    // Reading stops at the environment 3, which is refused. The version comes before that point
    // and is kept; cStat comes after it and stays 0 instead of 107.
    r.XmlRetorno = u"<ret versao=\"3.00\"><tpAmb>3</tpAmb><cStat>107</cStat></ret>"_s;
    EXPECT_FALSE(r.LerXml());
    EXPECT_EQ(r.versao, u"3.00"_s); // read before the failure
    EXPECT_EQ(r.cStat, 0);

    // The text is cut off inside a closing tag, and the parse error must become a false return
    // rather than an exception.
    TRetConsStatServ m(u"MDFe"_s);
    m.XmlRetorno = u"<ret><tpAmb>2</tpAmb"_s;
    EXPECT_FALSE(m.LerXml());
}

TEST(RetEnvDFe, LoteRecebidoComRecibo)
{
    TretEnvDFe r;
    // Without a text this reader returns false, and the same object must still read a good answer
    // afterwards.
    EXPECT_FALSE(r.LerXml());
    r.XmlRetorno = u"<retEnviMDFe"_s + kNs
        + u" versao=\"3.00\"><tpAmb>2</tpAmb><cUF>35</cUF><verAplic>A1</verAplic>"
          "<cStat>103</cStat><xMotivo>Lote recebido com sucesso</xMotivo><infRec><nRec>351000000012345</nRec>"
          "<dhRecbto>2024-03-05T10:11:12-03:00</dhRecbto><tMed>2</tMed></infRec></retEnviMDFe>"_s;
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.versao, u"3.00"_s);
    EXPECT_EQ(r.cStat, 103);
    EXPECT_EQ(r.cUF, 35);
    EXPECT_EQ(r.verAplic, u"A1"_s);
    EXPECT_EQ(r.xMotivo, u"Lote recebido com sucesso"_s);
    EXPECT_EQ(r.infRec().nRec, u"351000000012345"_s);
    EXPECT_EQ(r.infRec().dhRecbto, TDateTime::Encode(2024, 3, 5, 10, 11, 12));
    EXPECT_EQ(r.infRec().tMed, 2);
}

// A rejected batch has no infRec element. That is still a successful read, and the receipt fields
// stay at their empty defaults.
TEST(RetEnvDFe, RejeicaoSemReciboNaoMexeNoRecibo)
{
    TretEnvDFe r;
    r.XmlRetorno = u"<retEnviMDFe versao=\"3.00\"><tpAmb>2</tpAmb><cUF>35</cUF><verAplic>A1</verAplic>"
                   "<cStat>225</cStat><xMotivo>Rejeição: Falha no Schema XML do lote de MDFe</xMotivo></retEnviMDFe>"_s;
    ASSERT_TRUE(r.LerXml());
    EXPECT_EQ(r.cStat, 225);
    EXPECT_EQ(r.xMotivo, u"Rejeição: Falha no Schema XML do lote de MDFe"_s);
    EXPECT_TRUE(r.infRec().nRec.isEmpty());
    EXPECT_EQ(r.infRec().tMed, 0);

    // An environment of 9 fails the read, so the status 225 from the answer before it is still
    // there.
    r.XmlRetorno = u"<retEnviMDFe><tpAmb>9</tpAmb></retEnviMDFe>"_s;
    EXPECT_FALSE(r.LerXml());
    EXPECT_EQ(r.cStat, 225);
}

TEST(RetConsReciDFe, ProtocolosEmOrdem)
{
    TRetConsReciDFe r(u"MDFe"_s);
    // Unlike the readers above, this one does not treat a missing text as a failure.
    EXPECT_TRUE(r.LerXML()); // empty: true, nothing read
    EXPECT_EQ(r.ProtDFe().Count(), 0);
    const QString a = u"35240311222333000181580010000001231000456785"_s;
    const QString b = u"35240311222333000181580010000001241000456780"_s;
    // The third protocol has no infProt. It must still take a place in the list, so positions
    // match the order of the answer.
    r.XmlRetorno = u"<retConsReciMDFe"_s + kNs
        + u" versao=\"3.00\"><tpAmb>2</tpAmb><verAplic>R1</verAplic>"
          "<nRec>351000000012345</nRec><cStat>104</cStat><xMotivo>Lote processado</xMotivo><cUF>35</cUF>"
          "<cMsg>7</cMsg><xMsg>aviso</xMsg>"_s
        + Prot(a, u"935240000000011"_s, 100) + Prot(b, u"935240000000012"_s, 110) + Prot({}, {}, 0, false)
        + u"</retConsReciMDFe>"_s;
    ASSERT_TRUE(r.LerXML());
    EXPECT_EQ(r.nRec, u"351000000012345"_s);
    EXPECT_EQ(r.cStat, 104);
    EXPECT_EQ(r.cMsg, 7);
    EXPECT_EQ(r.xMsg, u"aviso"_s);
    ASSERT_EQ(r.ProtDFe().Count(), 3);
    // The references p and vazio are used only before the next read, because that read replaces
    // the list they point into.
    const TProtDFeCollectionItem &p = r.ProtDFe()[0];
    EXPECT_EQ(p.Id, u"MDFe935240000000011"_s);
    EXPECT_EQ(p.chDFe, a);
    EXPECT_EQ(p.nProt, u"935240000000011"_s);
    EXPECT_EQ(p.digVal, u"q1w2e3="_s);
    EXPECT_EQ(p.cStat, 100);
    EXPECT_EQ(p.dhRecbto, TDateTime::Encode(2024, 3, 5, 10, 11, 12));
    // Besides the separate fields, each entry keeps the XML of its own protocol, from its opening
    // tag on.
    EXPECT_TRUE(p.XMLprotDFe.startsWith(u"<protMDFe"_s) && p.XMLprotDFe.contains(a));
    EXPECT_EQ(r.ProtDFe()[1].chDFe, b);
    EXPECT_EQ(r.ProtDFe()[1].cStat, 110);
    const TProtDFeCollectionItem &vazio = r.ProtDFe()[2];
    // Even the entry without details has its XML, so an empty key or number is what marks it.
    EXPECT_FALSE(vazio.XMLprotDFe.isEmpty());
    EXPECT_TRUE(vazio.Id.isEmpty() && vazio.chDFe.isEmpty() && vazio.nProt.isEmpty());
    EXPECT_EQ(vazio.cStat, 0);

    // A second read replaces the list.
    r.XmlRetorno = u"<retConsReciMDFe versao=\"3.00\"><tpAmb>2</tpAmb><cStat>104</cStat>"_s
        + Prot(b, u"935240000000013"_s, 100) + u"</retConsReciMDFe>"_s;
    ASSERT_TRUE(r.LerXML());
    ASSERT_EQ(r.ProtDFe().Count(), 1);
    EXPECT_EQ(r.ProtDFe()[0].nProt, u"935240000000013"_s);
}

TEST(RetConsReciDFe, AmbienteInvalidoNaoApagaALista)
{
    TRetConsReciDFe r(u"MDFe"_s);
    r.XmlRetorno = u"<retConsReciMDFe versao=\"3.00\"><tpAmb>2</tpAmb><cStat>104</cStat>"_s
        + Prot(u"3524"_s, u"1"_s, 100) + u"</retConsReciMDFe>"_s;
    ASSERT_TRUE(r.LerXML());
    // The answer carries status 225, but its environment is refused first, so both the status 104
    // and the list of the earlier read stay.
    r.XmlRetorno = u"<retConsReciMDFe versao=\"3.00\"><tpAmb>9</tpAmb><cStat>225</cStat></retConsReciMDFe>"_s;
    EXPECT_FALSE(r.LerXML());
    EXPECT_EQ(r.ProtDFe().Count(), 1);
    EXPECT_EQ(r.cStat, 104);

    TRetConsReciDFe copia(u"MDFe"_s);
    // Hands the list to another object, which must then show the same protocol without having read
    // any text.
    copia.SetProtDFe(r.ProtDFe());
    ASSERT_EQ(copia.ProtDFe().Count(), 1);
    EXPECT_EQ(copia.ProtDFe()[0].nProt, u"1"_s);
}
