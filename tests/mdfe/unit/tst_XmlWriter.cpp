/*
 * Checks the text that TMDFeXmlWriter produces: whole manifests against the official schemas and a
 * stored file, then the access key, signature, layout version, alerts, QR code and protocol. A
 * test fills m_mdfe, builds a writer on it and calls Gera, then reads the returned bytes back with
 * Texto, Conta or Filhos. The writer works on the live m_mdfe: later changes show up in the next
 * Gera, and the writer stores the key, check digit and signature URI back into it. ChaveMDFe,
 * VersaoDF and ListaDeAlertas are read after Gera because they describe the latest generation.
 */
#include "tst_XmlWriterDados.h"

#include "REZaVOvUtil.h"
#include "TestSupport.h"
#include "ValidacaoXsd.h"

#include <functional>

using namespace Qt::StringLiterals;

namespace {

QString SchemaXmlWriter(const QString &arquivo)
{
    return PastaSchemasMDFe() + u"/"_s + arquivo;
}

// ---- whole manifests against the official schemas ----

struct CasoModal
{
    // Becomes the suffix of the test's name, so it has to be unique in the suite and hold only
    // ASCII letters, digits and underscores.
    const char *nome;
    std::function<void(TMDFe &)> preenche;
    const char *elemento;
    const char *schemaModal;
};

// Joins the shared fixture with the parameter, so a case gets a new m_mdfe and the time zone set
// in SetUp.
class XmlWriterValidoTest : public XmlWriterTest, public ::testing::WithParamInterface<CasoModal> {};

TEST_P(XmlWriterValidoTest, ValidaNosSchemasOficiais)
{
    GetParam().preenche(m_mdfe);
    TMDFeXmlWriter writer(m_mdfe);
    writer.IdCSRT = 1;
    writer.CSRT = u"G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO"_s;
    const QByteArray xml = Gera(writer);
    EXPECT_EQ(ErrosXsd(xml, SchemaXmlWriter(u"mdfe_v3.00.xsd"_s)), QString()) << xml.toStdString();
    // The modal's element is also checked on its own, against the schema of that modal.
    EXPECT_EQ(ErrosXsdDoElemento(xml, QString::fromUtf8(GetParam().elemento),
                                 SchemaXmlWriter(QString::fromUtf8(GetParam().schemaModal))),
              QString());
    // Read before the next Gera, which starts a new list. A manifest that satisfies the schemas
    // but raises an alert still fails.
    EXPECT_EQ(writer.ListaDeAlertas(), QStringList());

    // The same manifest, authorised.
    PreencheProtocolo(m_mdfe);
    // Filling the protocol is enough to change the root from MDFe to mdfeProc; the writer needs no
    // other setting.
    const QByteArray processado = Gera(writer);
    EXPECT_EQ(ErrosXsd(processado, SchemaXmlWriter(u"procMDFe_v3.00.xsd"_s)), QString());
    EXPECT_EQ(Conta(processado, u"/m:mdfeProc/m:protMDFe"_s), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Modais, XmlWriterValidoTest,
    ::testing::Values(
        CasoModal{"rodoviario", PreencheRodoviario, "rodo", "mdfeModalRodoviario_v3.00.xsd"},
        CasoModal{"aereo", PreencheAereo, "aereo", "mdfeModalAereo_v3.00.xsd"},
        CasoModal{"aquaviario_todos_documentos", PreencheAquaviario, "aquav", "mdfeModalAquaviario_v3.00.xsd"},
        CasoModal{"ferroviario", PreencheFerroviario, "ferrov", "mdfeModalFerroviario_v3.00.xsd"}),
    [](const auto &info) { return std::string(info.param.nome); });

// Compares a complete authorised document with a stored one, which also catches wrong values that
// the schemas would accept. A change in PreencheBase or PreencheProtocolo that reaches the output
// has to be made in the stored file too.
TEST_F(XmlWriterTest, DocumentoProcessadoIgualAoEsperado)
{
    PreencheBase(m_mdfe, TModalMDFe::moAereo);
    m_mdfe.aereo.nac = u"PR"_s;
    m_mdfe.aereo.matr = u"ABCD"_s;
    m_mdfe.aereo.nVoo = u"AB1234"_s;
    m_mdfe.aereo.cAerEmb = u"SBGR"_s;
    m_mdfe.aereo.cAerDes = u"SBRJ"_s;
    m_mdfe.aereo.dVoo = TDateTime::Encode(2024, 3, 6);
    m_mdfe.infDoc.infMunDescarga[0].infCTe.New().chCTe = ChaveDocumento(57, 20);
    m_mdfe.tot.qCTe = 1;
    PreencheProtocolo(m_mdfe);
    TMDFeXmlWriter writer(m_mdfe);

    const QByteArray xml = Gera(writer);
    const QByteArray esperado =
        LeArquivo(PastaTestes() + u"/mdfe/data/aereo_processado/esperado.xml"_s);
    EXPECT_EQ(CanonicoXml(xml), CanonicoXml(esperado));
    EXPECT_EQ(writer.ListaDeAlertas(), QStringList());
}

// ---- the frame: key, root, signature, version ----

TEST_F(XmlWriterTest, ChaveEscritaDeVoltaNoDocumento)
{
    PreencheBase(m_mdfe, TModalMDFe::moRodoviario);
    TMDFeXmlWriter writer(m_mdfe);
    const QByteArray xml = Gera(writer);
    // The key is built from the manifest's own fields, so it equals kChaveBase only while
    // PreencheBase keeps its state, date, CNPJ, model, series, number, emission type and code.
    EXPECT_EQ(writer.ChaveMDFe(), kChaveBase);
    // PreencheBase sets neither Id nor cDV, so both values come from the writer. The 1 is the last
    // digit of kChaveBase.
    EXPECT_EQ(m_mdfe.infMDFe.Id, u"MDFe"_s + kChaveBase);
    EXPECT_EQ(m_mdfe.Ide.cDV, 1);
    EXPECT_EQ(Texto(xml, u"/m:MDFe/m:infMDFe/@Id"_s), u"MDFe"_s + kChaveBase);
    EXPECT_EQ(writer.ObterNomeArquivo(), kChaveBase + u"-MDFe.xml"_s);
}

// With cMDF at 0 the writer draws a code and stores it in the manifest. The second Gera then finds
// a nonzero code and keeps it, so the bytes repeat; a new draw would alter the key.
TEST_F(XmlWriterTest, CodigoZeroSorteadoEMantidoNaSegundaGeracao)
{
    PreencheBase(m_mdfe, TModalMDFe::moRodoviario);
    m_mdfe.Ide.cMDF = 0;
    TMDFeXmlWriter writer(m_mdfe);
    const QByteArray primeira = Gera(writer);
    const QString chave = writer.ChaveMDFe();
    EXPECT_NE(m_mdfe.Ide.cMDF, 0);
    // State, year and month, CNPJ, model, series, number and emission type take 2+4+14+2+3+9+1 =
    // 35 digits, so the code's eight digits start at index 35. A code such as 45678 is padded to
    // 00045678.
    EXPECT_EQ(QStringLiteral("%1").arg(m_mdfe.Ide.cMDF, 8, 10, QChar(u'0')), chave.mid(35, 8));
    EXPECT_EQ(Texto(primeira, u"//m:ide/m:cMDF"_s), chave.mid(35, 8));
    EXPECT_EQ(Texto(primeira, u"//m:ide/m:cDV"_s), chave.right(1));
    EXPECT_EQ(Gera(writer), primeira);
}

TEST_F(XmlWriterTest, ModeloNaoNumericoFalhaSemTocarNoDocumentoAnterior)
{
    PreencheBase(m_mdfe, TModalMDFe::moRodoviario);
    TMDFeXmlWriter writer(m_mdfe);
    const QByteArray anterior = Gera(writer);
    m_mdfe.Ide.modelo = u"5X"_s;
    EXPECT_EQ(mensagemDe<EREZaVOvException>([&] { writer.GerarXml(); }),
              u"Modelo do documento inválido: \"5X\""_s);
    // The failed call must leave the previous output in place, so the writer still holds the
    // document made with model 58.
    EXPECT_EQ(writer.Document().Xml(), anterior);
}

struct CasoAssinatura
{
    const char *nome;
    TZORoTagAssinatura opcao;
    // False clears the placeholder values that PreencheBase fills in.
    bool assinado;
    bool escreve;
};

class XmlWriterAssinaturaTest : public XmlWriterTest, public ::testing::WithParamInterface<CasoAssinatura> {};

TEST_P(XmlWriterAssinaturaTest, DecideSeEscreveSignature)
{
    PreencheBase(m_mdfe, TModalMDFe::moRodoviario);
    if (!GetParam().assinado)
        m_mdfe.signature.Clear();
    TMDFeXmlWriter writer(m_mdfe);
    writer.Opcoes().GerarTagAssinatura = GetParam().opcao;
    const QByteArray xml = Gera(writer);
    EXPECT_EQ(Conta(xml, u"/m:MDFe/ds:Signature"_s), GetParam().escreve ? 1 : 0);
    // The URI is empty after PreencheBase, so it shows whether the writer touched the model: it
    // gets a value only when the Signature element is written.
    EXPECT_EQ(m_mdfe.signature.URI, GetParam().escreve ? u"#MDFe"_s + kChaveBase : QString());
    if (GetParam().escreve) {
        EXPECT_EQ(Texto(xml, u"//ds:Reference/@URI"_s), u"#MDFe"_s + kChaveBase);
    }
}

// The first two options are tried on signed and unsigned manifests and give opposite answers.
// taNunca runs with values present and taSempre with none, where each must differ from
// taSomenteSeAssinada.
INSTANTIATE_TEST_SUITE_P(
    Opcoes, XmlWriterAssinaturaTest,
    ::testing::Values(CasoAssinatura{"padrao_assinado", taSomenteSeAssinada, true, true},
                      CasoAssinatura{"padrao_sem_assinatura", taSomenteSeAssinada, false, false},
                      CasoAssinatura{"nao_assinada_com_valores", taSomenteParaNaoAssinada, true, false},
                      CasoAssinatura{"nao_assinada_sem_valores", taSomenteParaNaoAssinada, false, true},
                      CasoAssinatura{"nunca", taNunca, true, false},
                      CasoAssinatura{"sempre", taSempre, false, true}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST_F(XmlWriterTest, VersaoDoLeiauteMudaIdentificacao)
{
    PreencheBase(m_mdfe, TModalMDFe::moRodoviario);
    // These three fields stay filled for both generations, so their absence from the 1.00 output
    // is due to the version and not to empty fields.
    m_mdfe.Ide.tpTransp = TTransportadorMDFe::ttTAC;
    m_mdfe.Ide.indCanalVerde = tiSim;
    m_mdfe.Ide.indCarregaPosterior = tiSim;
    TMDFeXmlWriter writer(m_mdfe);

    QByteArray xml = Gera(writer);
    EXPECT_EQ(writer.VersaoDF(), TVersaoMDFe::ve300);
    EXPECT_EQ(Texto(xml, u"//m:ide/m:tpTransp"_s), u"2"_s);
    EXPECT_EQ(Texto(xml, u"//m:ide/m:dhEmi"_s), u"2024-03-05T14:07:09-03:00"_s);

    m_mdfe.infMDFe.versao = 1.0;
    xml = Gera(writer);
    EXPECT_EQ(writer.VersaoDF(), TVersaoMDFe::ve100);
    EXPECT_EQ(Conta(xml, u"//m:ide/m:tpTransp"_s), 0);
    EXPECT_EQ(Texto(xml, u"//m:ide/m:dhEmi"_s), u"2024-03-05T14:07:09"_s);
    EXPECT_EQ(Conta(xml, u"//m:ide/m:indCanalVerde"_s), 0);
    EXPECT_EQ(Conta(xml, u"//m:ide/m:indCarregaPosterior"_s), 0);
    EXPECT_EQ(Texto(xml, u"/m:MDFe/m:infMDFe/@versao"_s), u"1.00"_s);
}

TEST_F(XmlWriterTest, CadaGeracaoComecaDeAlertasVazios)
{
    PreencheBase(m_mdfe, TModalMDFe::moRodoviario);
    // An unknown state is still written as it stands and only raises an alert. Once it is
    // corrected, the next Gera must not carry that alert over.
    m_mdfe.Ide.UFIni = u"XX"_s;
    TMDFeXmlWriter writer(m_mdfe);
    QByteArray xml = Gera(writer);
    EXPECT_EQ(Texto(xml, u"//m:ide/m:UFIni"_s), u"XX"_s);
    EXPECT_EQ(AlertasCom(writer, u"ID:#018/UFIni(Sigla da UF) - Conteúdo inválido"_s).size(), 1);
    m_mdfe.Ide.UFIni = u"SP"_s;
    Gera(writer);
    EXPECT_EQ(writer.ListaDeAlertas(), QStringList());
}

TEST_F(XmlWriterTest, QRCodeEmSecaoCDATA)
{
    PreencheBase(m_mdfe, TModalMDFe::moRodoviario);
    // Only 17 digits of the key are used, which makes 31 + 17 + 12 = 60 characters, the size
    // asserted next.
    m_mdfe.infMDFeSupl.qrCodMDFe = u"https://qr.exemplo/mdfe?chMDFe="_s + kChaveBase.left(17) + u"&tpAmb=2&x=1"_s;
    ASSERT_EQ(m_mdfe.infMDFeSupl.qrCodMDFe.size(), 60);
    TMDFeXmlWriter writer(m_mdfe);
    const QByteArray xml = Gera(writer);
    // Looks at the raw bytes because a parser returns the same text for CDATA as for escaped
    // ampersands.
    EXPECT_TRUE(xml.contains("<qrCodMDFe><![CDATA[" + m_mdfe.infMDFeSupl.qrCodMDFe.toUtf8() + "]]></qrCodMDFe>"));
    EXPECT_EQ(Filhos(xml, u"/m:MDFe"_s), (QStringList{u"infMDFe"_s, u"infMDFeSupl"_s, u"Signature"_s}));
}

TEST_F(XmlWriterTest, ProtocoloComFusoDaUF)
{
    PreencheBase(m_mdfe, TModalMDFe::moRodoviario);
    PreencheProtocolo(m_mdfe);
    // Must follow PreencheBase, which sets 35. The clock time stays 14:07:09 and only the offset
    // changes, from -03:00 to -04:00.
    m_mdfe.Ide.cUF = 13;   // AM: four hours behind UTC
    m_mdfe.procMDFe.xMotivo = u"Autorizado – uso"_s;
    TMDFeXmlWriter writer(m_mdfe);
    const QByteArray xml = Gera(writer);
    EXPECT_EQ(Filhos(xml, u"/m:mdfeProc"_s), (QStringList{u"MDFe"_s, u"protMDFe"_s}));
    EXPECT_EQ(Texto(xml, u"/m:mdfeProc/@versao"_s), u"3.00"_s);
    EXPECT_EQ(Texto(xml, u"//m:protMDFe/@versao"_s), u"3.00"_s);
    EXPECT_EQ(Conta(xml, u"//m:infProt/@Id"_s), 0);
    EXPECT_EQ(Texto(xml, u"//m:infProt/m:dhRecbto"_s), u"2024-03-05T14:07:09-04:00"_s);
    EXPECT_EQ(Texto(xml, u"//m:infProt/m:cStat"_s), u"100"_s);
    // Text above U+00FF is outside what the schemas take.
    EXPECT_EQ(Texto(xml, u"//m:infProt/m:xMotivo"_s), u"Autorizado - uso"_s);
    EXPECT_EQ(Filhos(xml, u"//m:infProt"_s),
              (QStringList{u"tpAmb"_s, u"verAplic"_s, u"chMDFe"_s, u"dhRecbto"_s, u"nProt"_s, u"digVal"_s,
                           u"cStat"_s, u"xMotivo"_s}));
}

} // namespace
