/*
 * Checks how GerarXML joins a signed manifest and its protocol into one mdfeProc text. The
 * document comes from XML_DFe or from the file at PathDFe; the protocol comes from XML_prot, from
 * the object's own members, or from a saved answer named by PathRetConsReciDFe or
 * PathRetConsSitDFe. Tests set some of these sources, call GerarXML, then compare the returned
 * text and the members it filled in. Several results are also validated against the XSD. The
 * fixture changes a shared time zone setting and puts the old one back afterwards.
 */
#include "documento/ROZaZEDo.Classes.h"
#include "util/FusoHorario.h"

#include "TestSupport.h"
#include "ValidacaoXsd.h"

#include <QFile>

using namespace Qt::StringLiterals;

namespace {

// Must equal the key in the Id of mdfe-assinado.xml, because tests expect GerarXML to take it from
// there into chDFe. It starts with 35, the state code of São Paulo, which matters where the offset
// follows the key.
const QString kChaveProc = u"35240312345678000195580010000001231000456781"_s;
// Compared character by character with the result, so attribute order and spacing count.
const QString kInicioGrupo = u"<mdfeProc xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\">"_s;

QString Dados(const QString &nome)
{
    return PastaTestes() + u"/mdfe/unit/data/procdfe/"_s + nome;
}

QString TextoDe(const QString &nome)
{
    return QString::fromUtf8(LeArquivo(Dados(nome)));
}

// The signed document as the file holds it, without its declaration and final line break.
QString ElementoMDFe()
{
    const QString texto = TextoDe(u"mdfe-assinado.xml"_s);
    // The space after the name limits the search to an MDFe tag that carries attributes. If none
    // is found, indexOf gives -1 and mid returns the whole text.
    return texto.mid(texto.indexOf(u"<MDFe "_s)).trimmed();
}

// Empty when the text validates against procMDFe_v3.00.xsd; the errors otherwise.
QString ErrosDoSchemaProcMDFe(const QString &xml)
{
    return ErrosXsd(xml.toUtf8(), PastaSchemasMDFe() + u"/procMDFe_v3.00.xsd"_s);
}

// Fixes the offsets of the receipt times for the test.
class ProcDFe : public ::testing::Test
{
protected:
    void SetUp() override { DefinirFusoHorario({TModoFusoHorario::tmPorUF, {}}); }
    void TearDown() override { DefinirFusoHorario(m_anterior); }

    TMDFe m_mdfe;
    // Bound to the member of m_mdfe, so m_mdfe has to be declared first and live as long as this
    // reference.
    TProcDFe &m_proc = m_mdfe.procMDFe;

private:
    // Initialised while the fixture is being constructed, before SetUp runs, so it holds the
    // setting from before the test. Reading it inside SetUp after the change would lose that
    // value.
    TConfigFusoHorario m_anterior = FusoHorarioAtual();
};

// Both parts are given as text and no path is set, so the result must be exactly opening tag,
// document, protocol and closing tag.
TEST_F(ProcDFe, EnvolveDocumentoEProtocoloInformados)
{
    const QString protocolo = u"<protMDFe versao=\"3.00\"><infProt Id=\"ID935240000000123\"><tpAmb>2</tpAmb>"
                              "<verAplic>RS20240101</verAplic><chMDFe>"_s
                              + kChaveProc
                              + u"</chMDFe><dhRecbto>2024-03-05T14:08:10-03:00</dhRecbto>"
                                "<nProt>935240000000123</nProt><cStat>100</cStat>"
                                "<xMotivo>Autorizado o uso do MDF-e</xMotivo></infProt></protMDFe>"_s;
    // The file text keeps its declaration and gets an extra line break, while ElementoMDFe has
    // neither. The equality below therefore holds only if GerarXML cuts both away.
    m_proc.XML_DFe = TextoDe(u"mdfe-assinado.xml"_s) + u"\r\n"_s;
    m_proc.XML_prot = protocolo;

    const QString xml = m_proc.GerarXML();
    EXPECT_EQ(xml, kInicioGrupo + ElementoMDFe() + protocolo + u"</mdfeProc>"_s);
    EXPECT_FALSE(xml.contains(u"<?xml"_s));
    EXPECT_EQ(ErrosDoSchemaProcMDFe(xml), QString());
    EXPECT_EQ(m_proc.GerarXML(), xml) << "uma segunda chamada dá o mesmo texto";

    // The group's version is the one given at construction, not the document's.
    TProcDFe outro(u"3.10"_s, u"xmlns=\"x\""_s, u"mdfeProc"_s, u"MDFe"_s);
    outro.Assign(m_proc);
    EXPECT_TRUE(outro.GerarXML().startsWith(u"<mdfeProc xmlns=\"x\" versao=\"3.10\"><MDFe xmlns"_s));
}

// One input for which GerarXML must return an empty string. When doisCaminhos is set, both answer
// paths are filled at the same time.
struct CasoVazio {
    const char *nome;
    QString xmlDFe;
    QString xmlProt;
    bool doisCaminhos;
};

// ProcDFe already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class ProcDFeVazio : public ProcDFe, public ::testing::WithParamInterface<CasoVazio> {};

TEST_P(ProcDFeVazio, ResultadoVazioSemExcecao)
{
    const CasoVazio &caso = GetParam();
    m_proc.XML_DFe = caso.xmlDFe;
    m_proc.XML_prot = caso.xmlProt;
    // A good document file is named in every case. The empty result thus shows that a lone XML_DFe
    // or XML_prot is not completed from that file.
    m_proc.PathDFe = Dados(u"mdfe-assinado.xml"_s);
    // Each of these answers gives a protocol when it is the only path set, as later tests show;
    // together they must give nothing.
    if (caso.doisCaminhos) {
        m_proc.PathRetConsReciDFe = Dados(u"ret-recibo-dois-protocolos.xml"_s);
        m_proc.PathRetConsSitDFe = Dados(u"ret-situacao-autorizado.xml"_s);
    }
    EXPECT_EQ(m_proc.GerarXML(), QString());
}

// The document cases fail for different reasons: one has no xmlns in its MDFe tag, the other never
// closes it. The lambda turns nome into the test name, so nome may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Casos, ProcDFeVazio, ::testing::Values(
    CasoVazio{"so_documento", u"<MDFe xmlns=\"a\"></MDFe>"_s, QString(), false},
    CasoVazio{"so_protocolo", QString(), u"<protMDFe/>"_s, false},
    CasoVazio{"documento_sem_namespace", u"<MDFe versao=\"3.00\"></MDFe>"_s, u"<protMDFe/>"_s, false},
    CasoVazio{"documento_sem_fim", u"<MDFe xmlns=\"a\"><infMDFe/>"_s, u"<protMDFe/>"_s, false},
    CasoVazio{"dois_caminhos_de_resposta", QString(), QString(), true}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST_F(ProcDFe, ArquivoAusenteOuSemChaveLanca)
{
    m_proc.PathDFe = PastaBaseTeste() + u"/nao-existe.xml"_s;
    EXPECT_EQ(mensagemDe([&] { m_proc.GerarXML(); }), u"Arquivo não encontrado"_s);

    QFile semChave(PastaBaseTeste() + u"/sem-chave.xml"_s);
    ASSERT_TRUE(semChave.open(QIODevice::WriteOnly));
    // The Id is the bare prefix with no digits after it, so no key is left and GerarXML must throw
    // instead of returning an empty text.
    semChave.write("<MDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><infMDFe Id=\"MDFe\"/></MDFe>");
    // Closing flushes the buffered bytes; GerarXML opens the file by its name and could otherwise
    // find it incomplete.
    semChave.close();
    m_proc.PathDFe = semChave.fileName();
    EXPECT_EQ(mensagemDe([&] { m_proc.GerarXML(); }), u"Numero da chave da DFe:Nenhum valor informado"_s);

    // The document is good again, so the message now comes from the missing answer file. A failed
    // call must also leave XML_DFe and XML_prot empty, with no half-built text in them.
    m_proc.PathDFe = Dados(u"mdfe-assinado.xml"_s);
    m_proc.PathRetConsReciDFe = PastaBaseTeste() + u"/sem-recibo.xml"_s;
    EXPECT_EQ(mensagemDe([&] { m_proc.GerarXML(); }), u"Arquivo não encontrado"_s);
    EXPECT_EQ(m_proc.XML_DFe, QString());
    EXPECT_EQ(m_proc.XML_prot, QString());
}

// With neither a ready protocol nor an answer path, GerarXML builds the protocol from the members
// and stores it in XML_prot.
TEST_F(ProcDFe, ProtocoloMontadoDosProprioMembros)
{
    m_proc.PathDFe = Dados(u"mdfe-assinado.xml"_s);
    // Punctuation is dropped and the member itself is rewritten: 935.240.000-000123 becomes
    // 935240000000123, which also forms the Id after the letters ID.
    m_proc.nProt = u"935.240.000-000123"_s;
    m_proc.tpAmb = TZORoTipoAmbiente::taHomologacao;
    // The prefix AC selects the offset. The time 14:08:10 is written with -05:00, although the key
    // belongs to state 35, whose offset would be -03:00.
    m_proc.verAplic = u"AC_1.0"_s;
    m_proc.dhRecbto = TDateTime::Encode(2024, 3, 5, 14, 8, 10);
    m_proc.digVal = u"AAAAAAAAAAAAAAAAAAAAAAAAAAA="_s;
    m_proc.cStat = 100;
    m_proc.xMotivo = u"Autorizado o uso do MDF-e & <ok>"_s;
    // cMsg and xMsg go into an infFisco element that follows infProt, not inside it.
    m_proc.cMsg = 200;
    m_proc.xMsg = u"Mensagem do fisco"_s;

    const QString xml = m_proc.GerarXML();
    EXPECT_EQ(m_proc.nProt, u"935240000000123"_s);
    // The test never sets chDFe; it is filled from the document's key.
    EXPECT_EQ(m_proc.chDFe, kChaveProc);
    EXPECT_EQ(m_proc.XML_prot,
              u"<protMDFe versao=\"3.00\"><infProt Id=\"ID935240000000123\"><tpAmb>2</tpAmb>"
              "<verAplic>AC_1.0</verAplic><chMDFe>"_s
                  + kChaveProc
                  + u"</chMDFe><dhRecbto>2024-03-05T14:08:10-05:00</dhRecbto><nProt>935240000000123</nProt>"
                    "<digVal>AAAAAAAAAAAAAAAAAAAAAAAAAAA=</digVal><cStat>100</cStat>"
                    "<xMotivo>Autorizado o uso do MDF-e &amp; &lt;ok&gt;</xMotivo></infProt>"
                    "<infFisco><cMsg>200</cMsg><xMsg>Mensagem do fisco</xMsg></infFisco></protMDFe>"_s);
    EXPECT_EQ(xml, kInicioGrupo + ElementoMDFe() + m_proc.XML_prot + u"</mdfeProc>"_s);
    EXPECT_EQ(ErrosDoSchemaProcMDFe(xml), QString());
}

TEST_F(ProcDFe, AutorizadorVirtualTomaOEstadoDaChave)
{
    m_proc.PathDFe = Dados(u"mdfe-assinado.xml"_s);
    m_proc.nProt = u"935240000000123"_s;
    // SVRS names no state, so the offset comes from the key: 35 gives -03:00, where AC gave -05:00
    // in the test above.
    m_proc.verAplic = u"SVRS202401"_s;
    m_proc.dhRecbto = TDateTime::Encode(2024, 3, 5, 14, 8, 10);
    m_proc.cStat = 100;
    m_proc.xMotivo = u"Autorizado"_s;
    const QString xml = m_proc.GerarXML();
    EXPECT_TRUE(m_proc.XML_prot.contains(u"<dhRecbto>2024-03-05T14:08:10-03:00</dhRecbto>"_s));
    EXPECT_FALSE(m_proc.XML_prot.contains(u"digVal"_s)) << "vazio fica de fora";
    EXPECT_FALSE(m_proc.XML_prot.contains(u"infFisco"_s));
    EXPECT_EQ(ErrosDoSchemaProcMDFe(xml), QString());
}

// Before, the first protocol of the answer was used even when it belonged to another
// manifest, and the wrong authorisation was stored with this one.
TEST_F(ProcDFe, ReciboUsaSoOProtocoloDaChaveDoDocumento)
{
    m_proc.PathDFe = Dados(u"mdfe-assinado.xml"_s);
    // The key read from the document picks the protocol out of the answer, and its number is then
    // copied to nProt.
    m_proc.PathRetConsReciDFe = Dados(u"ret-recibo-dois-protocolos.xml"_s);
    const QString xml = m_proc.GerarXML();
    EXPECT_EQ(m_proc.nProt, u"935240000000123"_s);
    EXPECT_TRUE(m_proc.XML_prot.contains(u"<chMDFe>"_s + kChaveProc + u"</chMDFe>"_s));
    EXPECT_FALSE(m_proc.XML_prot.contains(u"935240000000999"_s));
    EXPECT_TRUE(m_proc.XML_prot.contains(u"<infProt Id=\"ID935240000000123\">"_s));
    EXPECT_TRUE(xml.endsWith(u"</protMDFe></mdfeProc>"_s));
    EXPECT_EQ(ErrosDoSchemaProcMDFe(xml), QString());
}

// In these cases the files exist but yield no usable protocol, which must give an empty text and
// no exception.
TEST_F(ProcDFe, ReciboSemProtocoloUtilGeraVazio)
{
    // Well formed and with a full key, but one that differs from kChaveProc.
    const QString outraChave = u"<MDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><infMDFe "
                               "Id=\"MDFe35240312345678000195580010000007771000456789\"/></MDFe>"_s;
    // The last two answers carry the right key. One lacks nProt; the other is complete, yet its
    // document type declaration alone must be enough to have it refused.
    const struct { const char *nome; QByteArray documento; QByteArray resposta; } casos[] = {
        {"chave_de_nenhum_protocolo", outraChave.toUtf8(), LeArquivo(Dados(u"ret-recibo-dois-protocolos.xml"_s))},
        {"resposta_mal_formada", LeArquivo(Dados(u"mdfe-assinado.xml"_s)), "<retConsReciMDFe><protMDFe>"},
        {"protocolo_sem_numero", LeArquivo(Dados(u"mdfe-assinado.xml"_s)),
         "<r><protMDFe><infProt><chMDFe>" + kChaveProc.toUtf8() + "</chMDFe></infProt></protMDFe></r>"},
        {"resposta_com_dtd", LeArquivo(Dados(u"mdfe-assinado.xml"_s)),
         "<!DOCTYPE r [<!ENTITY e \"x\">]><r><protMDFe><infProt><chMDFe>" + kChaveProc.toUtf8()
             + "</chMDFe><nProt>935240000000123</nProt></infProt></protMDFe></r>"},
    };
    for (const auto &caso : casos) {
        // A new object for each case, so that nothing filled in by one case can help the next.
        TProcDFe proc(u"3.00"_s, u"xmlns=\"x\""_s, u"mdfeProc"_s, u"MDFe"_s);
        QFile documento(PastaBaseTeste() + u"/doc.xml"_s), resposta(PastaBaseTeste() + u"/ret.xml"_s);
        // WriteOnly truncates, so the reused file names keep no bytes of a longer earlier case.
        ASSERT_TRUE(documento.open(QIODevice::WriteOnly) && resposta.open(QIODevice::WriteOnly));
        documento.write(caso.documento);
        resposta.write(caso.resposta);
        documento.close();
        resposta.close();
        proc.PathDFe = documento.fileName();
        proc.PathRetConsReciDFe = resposta.fileName();
        EXPECT_EQ(proc.GerarXML(), QString()) << caso.nome;
        EXPECT_EQ(proc.XML_prot, QString()) << caso.nome;
    }
}

TEST_F(ProcDFe, SituacaoAutorizadaMontaProtocoloComMensagemDoFisco)
{
    m_proc.PathDFe = Dados(u"mdfe-assinado.xml"_s);
    m_proc.PathRetConsSitDFe = Dados(u"ret-situacao-autorizado.xml"_s);
    const QString xml = m_proc.GerarXML();
    // The protocol is rebuilt in the same element order as one made from the members, infFisco
    // included.
    EXPECT_EQ(m_proc.XML_prot,
              u"<protMDFe versao=\"3.00\"><infProt Id=\"ID935240000000123\"><tpAmb>2</tpAmb>"
              "<verAplic>RS20240101</verAplic><chMDFe>"_s
                  + kChaveProc
                  + u"</chMDFe><dhRecbto>2024-03-05T14:08:10-03:00</dhRecbto><nProt>935240000000123</nProt>"
                    "<digVal>AAAAAAAAAAAAAAAAAAAAAAAAAAA=</digVal><cStat>100</cStat>"
                    "<xMotivo>Autorizado o uso do MDF-e</xMotivo></infProt>"
                    "<infFisco><cMsg>200</cMsg><xMsg>Mensagem de teste do fisco</xMsg></infFisco></protMDFe>"_s);
    EXPECT_EQ(ErrosDoSchemaProcMDFe(xml), QString());
}

TEST_F(ProcDFe, SituacaoCanceladaTomaNumeroEDataDoCancelamento)
{
    m_proc.PathDFe = Dados(u"mdfe-assinado.xml"_s);
    m_proc.PathRetConsSitDFe = Dados(u"ret-situacao-cancelado.xml"_s);
    const QString xml = m_proc.GerarXML();
    // The cancellation's number, ending in 456, replaces the authorisation's in both Id and nProt,
    // and its time and status 101 go with it.
    EXPECT_TRUE(m_proc.XML_prot.contains(u"<infProt Id=\"ID935240000000456\">"_s));
    EXPECT_TRUE(m_proc.XML_prot.contains(u"<dhRecbto>2024-03-06T09:00:00-03:00</dhRecbto>"_s));
    EXPECT_TRUE(m_proc.XML_prot.contains(u"<nProt>935240000000456</nProt>"_s));
    EXPECT_TRUE(m_proc.XML_prot.contains(u"<cStat>101</cStat>"_s));
    EXPECT_EQ(ErrosDoSchemaProcMDFe(xml), QString());
}

// Covers only members that are both set on the source and compared on the copy, so a member added
// to Assign needs a line in each half.
TEST_F(ProcDFe, AssignCopiaOsMembros)
{
    m_proc.Id = u"ID1"_s;
    m_proc.tpAmb = TZORoTipoAmbiente::taHomologacao;
    m_proc.chDFe = kChaveProc;
    m_proc.dhRecbto = TDateTime::Encode(2024, 1, 2);
    m_proc.nProt = u"1"_s;
    m_proc.cStat = 100;
    m_proc.cMsg = 7;
    m_proc.xMsg = u"m"_s;
    m_proc.PathRetConsSitDFe = u"s"_s;
    m_proc.XML_prot = u"p"_s;
    TMDFe outro;
    outro.procMDFe.Assign(m_proc);
    const TProcDFe &c = outro.procMDFe;
    EXPECT_EQ(c.Id, u"ID1"_s);
    EXPECT_EQ(c.tpAmb, TZORoTipoAmbiente::taHomologacao);
    EXPECT_EQ(c.chDFe, kChaveProc);
    EXPECT_EQ(c.dhRecbto, m_proc.dhRecbto);
    EXPECT_EQ(c.nProt, u"1"_s);
    EXPECT_EQ(c.cStat, 100);
    EXPECT_EQ(c.cMsg, 7);
    EXPECT_EQ(c.xMsg, u"m"_s);
    EXPECT_EQ(c.PathRetConsSitDFe, u"s"_s);
    EXPECT_EQ(c.XML_prot, u"p"_s);
}

} // namespace
