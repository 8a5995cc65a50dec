/*
 * Builds the manifests used by the writer's tests and reads the generated XML back. PreencheBase
 * comes first in each modal's function, because it creates the unloading municipality that the
 * function then reaches as infMunDescarga[0]; PreencheFechamento adds the optional groups common
 * to the modals, and the function ends with its own transport data, documents and totals.
 * PreencheProtocolo is separate and turns the result into an authorised document. On the reading
 * side, Texto, Conta and Filhos pass a callback to Consulta, which parses the bytes afresh on each
 * call and owns the libxml objects.
 */
#include "tst_XmlWriterDados.h"

#include "REZaVOvUtil.h"
#include "util/FusoHorario.h"
#include "util/PonteiroLibXml.h"

#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {
// Shared by the manifest's dhEmi and by the keys from ChaveDocumento. The 2403 inside kChaveBase
// stands for this year and month, so moving the date to another month changes the expected key.
const TDateTime kEmissao = TDateTime::Encode(2024, 3, 5, 14, 7, 9);

// Runs the query and hands its node set to the callback (nullptr when nothing matched).
template<typename F>
auto Consulta(const QByteArray &xml, const QString &xpath, F &&usa)
{
    // The three owners are declared in the order document, context, result, so they are released
    // in reverse and the document outlives everything that points into it. NONET keeps the parser
    // off the network.
    PtrLibXml<xmlDoc> doc(
        xmlReadMemory(xml.constData(), int(xml.size()), nullptr, "UTF-8", XML_PARSE_NONET));
    // EXPECT and not ASSERT, because ASSERT can only be used in a function returning void. The
    // code therefore goes on after a failure, and the null checks below turn it into an empty node
    // set.
    EXPECT_TRUE(doc) << "saída não é XML";
    PtrLibXml<xmlXPathContext> ctx(doc ? xmlXPathNewContext(doc.get()) : nullptr);
    xmlNodeSet *nos = nullptr;
    PtrLibXml<xmlXPathObject> resultado;
    if (ctx) {
        // XPath 1.0 has no default namespace: an unprefixed name matches only elements outside any
        // namespace. Queries on the manifest therefore need m: on every element step, and those on
        // the signature need ds:.
        xmlXPathRegisterNs(ctx.get(), BAD_CAST "m", BAD_CAST "http://www.portalfiscal.inf.br/mdfe");
        xmlXPathRegisterNs(ctx.get(), BAD_CAST "ds", BAD_CAST "http://www.w3.org/2000/09/xmldsig#");
        // The temporary UTF-8 array lives until the end of this full expression, which is long
        // enough for the evaluation.
        resultado.reset(xmlXPathEvalExpression(BAD_CAST xpath.toUtf8().constData(), ctx.get()));
        EXPECT_TRUE(resultado) << "XPath inválido: " << xpath.toStdString();
        // An expression that yields a number, string or boolean has no node set, so a query such
        // as count(//m:infCTe) would reach the callback as nullptr, the same as no match.
        if (resultado && resultado->nodesetval && resultado->nodesetval->nodeNr > 0)
            nos = resultado->nodesetval;
    }
    // Runs while the document is still alive. The callback has to return copies, since node
    // pointers are dangling once this function returns.
    return usa(nos);
}
} // namespace

// Only model and number vary, so two documents of one manifest need different numbers or models to
// have different keys. The state is 33 and the CNPJ is another one, which keeps these keys apart
// from kChaveBase.
QString ChaveDocumento(int modelo, int numero)
{
    return MontarChaveDFe(33, kEmissao, u"11222333000181"_s, 1, numero, 1, 12345678, modelo);
}

QString Texto(const QByteArray &xml, const QString &xpath)
{
    return Consulta(xml, xpath, [](xmlNodeSet *nos) {
        // A missing node and an empty element both give an empty text, so tests that care about
        // absence use Conta.
        if (!nos)
            return QString();
        xmlChar *texto = xmlNodeGetContent(nos->nodeTab[0]);
        const QString resultado = QString::fromUtf8(reinterpret_cast<const char *>(texto));
        // libxml allocates the content for the caller, so it is copied into the QString and then
        // released here.
        xmlFree(texto);
        return resultado;
    });
}

int Conta(const QByteArray &xml, const QString &xpath)
{
    // Attributes count as nodes too, which lets a test ask whether an @Id was written.
    return Consulta(xml, xpath, [](xmlNodeSet *nos) { return nos ? nos->nodeNr : 0; });
}

QStringList Filhos(const QByteArray &xml, const QString &xpath)
{
    return Consulta(xml, xpath, [](xmlNodeSet *nos) {
        QStringList nomes;
        if (!nos)
            return nomes;
        // Skips text, comments and other non-element nodes. The name comes without its prefix, so
        // ds:Signature would be listed as Signature. Only the first match is read, even when the
        // query finds several.
        for (xmlNode *f = nos->nodeTab[0]->children; f; f = f->next)
            if (f->type == XML_ELEMENT_NODE)
                nomes << QString::fromUtf8(reinterpret_cast<const char *>(f->name));
        return nomes;
    });
}

void XmlWriterTest::SetUp()
{
    // Takes the offset from the manifest's state: 35 gives -03:00 and 13 gives -04:00. The
    // expected dates hold no matter which zone the machine runs in.
    DefinirFusoHorario({TModoFusoHorario::tmPorUF, {}});
}

void XmlWriterTest::TearDown()
{
    // The setting is not part of the fixture, so it is put back to its default value here or the
    // per-state mode would carry over into later tests.
    DefinirFusoHorario({});
}

QByteArray XmlWriterTest::Gera(TMDFeXmlWriter &writer)
{
    // Reports a failed generation but does not stop the test, as the function has to return a
    // value. An exception from GerarXml passes through to the caller.
    EXPECT_TRUE(writer.GerarXml());
    return writer.Document().Xml();
}

QStringList XmlWriterTest::AlertasCom(const TMDFeXmlWriter &writer, const QString &trecho) const
{
    // Matches by substring and case-sensitively, so callers can leave out the variable start or
    // end of an alert.
    return writer.ListaDeAlertas().filter(trecho);
}

// State, date, CNPJ, model 58, series 1, number 123, emission type and code 45678 are the parts of
// kChaveBase; changing one of them here means recalculating that constant. Call it before setting
// other fields, because it overwrites tpEmit, cUF and the rest, and only once per manifest,
// because New() adds another item to the lists.
void PreencheBase(TMDFe &m, TModalMDFe modal)
{
    m.infMDFe.versao = 3.0;
    TIde &ide = m.Ide;
    ide.cUF = 35;
    ide.tpAmb = taHomologacao;
    ide.tpEmit = TTpEmitenteMDFe::teTransportadora;
    ide.modelo = u"58"_s;
    ide.serie = 1;
    ide.nMDF = 123;
    ide.cMDF = 45678;
    ide.modal = modal;
    ide.dhEmi = kEmissao;
    ide.tpEmis = teNormal;
    ide.procEmi = peAplicativoContribuinte;
    ide.verProc = u"Pandrivel 1.0"_s;
    ide.UFIni = u"SP"_s;
    ide.UFFim = u"RJ"_s;
    auto &carrega = ide.infMunCarrega.New();
    carrega.cMunCarrega = 3550308;
    carrega.xMunCarrega = u"SAO PAULO"_s;
    ide.infPercurso.New().UFPer = u"MG"_s;

    Temit &e = m.emit_;
    e.CNPJCPF = u"12345678000195"_s;
    e.IE = u"111.222.333.444"_s;
    e.xNome = u"TRANSPORTES TESTE LTDA"_s;
    e.xFant = u"TESTE"_s;
    e.enderEmit.xLgr = u"RUA DAS FLORES"_s;
    e.enderEmit.nro = u"100"_s;
    e.enderEmit.xBairro = u"CENTRO"_s;
    e.enderEmit.cMun = 3550308;
    e.enderEmit.xMun = u"SAO PAULO"_s;
    e.enderEmit.CEP = 1001000;
    e.enderEmit.UF = u"SP"_s;
    e.enderEmit.fone = u"(11) 3333-4444"_s;
    e.enderEmit.email = u"contato@teste.com.br"_s;

    // The road data is filled whatever the modal, so a test that asks for moRodoviario has a
    // vehicle and a driver without further calls.
    m.rodo.veicTracao.placa = u"ABC1D23"_s;
    m.rodo.veicTracao.tara = 5000;
    m.rodo.veicTracao.tpRod = trTruck;
    auto &condutor = m.rodo.veicTracao.condutor.New();
    condutor.xNome = u"JOSE DA SILVA"_s;
    condutor.CPF = u"12345678909"_s;

    // The one municipality that later code addresses as infMunDescarga[0]. It has no documents
    // yet; the caller adds those.
    auto &descarga = m.infDoc.infMunDescarga.New();
    descarga.cMunDescarga = 3304557;
    descarga.xMunDescarga = u"RIO DE JANEIRO"_s;

    m.tot.vCarga = 1500.5;
    m.tot.cUnid = uKG;
    m.tot.qCarga = 1000.25;

    // Filled values make the manifest count as signed, so the writer adds a Signature element
    // without any option being set. They stand in for a real signature and do not match the
    // content.
    m.signature.DigestValue = u"AAAA"_s;
    m.signature.SignatureValue = u"AAAA"_s;
    m.signature.X509Certificate = u"AAAA"_s;
}

namespace {
// Adds one transport unit holding one load unit, with a seal on each. It serves NF-e, CT-e and
// MDF-e alike. The shares of 2 and 1.5 are the source of the 2.00 and 1.50 expected by
// UnidadeDeTransporteNaOrdem.
void PreencheUnidade(TinfUnidTranspCTeCollection &unidades)
{
    auto &u = unidades.New();
    u.tpUnidTransp = utRodoReboque;
    u.idUnidTransp = u"ABC1234"_s;
    u.lacUnidTransp.New().nLacre = u"LT-1"_s;
    auto &carga = u.infUnidCarga.New();
    carga.tpUnidCarga = ucContainer;
    carga.idUnidCarga = u"CONT123"_s;
    carga.lacUnidCarga.New().nLacre = u"LC-1"_s;
    carga.qtdRat = 1.5;
    u.qtdRat = 2;
}

void PreenchePerigoso(TPeriCTeCollection &peri)
{
    auto &p = peri.New();
    p.nONU = u"1203"_s;
    p.xNomeAE = u"GASOLINA"_s;
    p.xClaRisco = u"3"_s;
    p.grEmb = u"II"_s;
    p.qTotProd = u"100 L"_s;
    p.qVolTipo = u"2 TAMBORES"_s;
}

void PreencheFechamento(TMDFe &m)
{
    auto &seg = m.seg.New();
    seg.respSeg = TRspSegMDFe::rsTomadorServico;
    seg.CNPJCPF = u"11222333000181"_s;
    seg.xSeg = u"SEGURADORA X"_s;
    seg.CNPJ = u"11222333000181"_s;
    seg.nApol = u"APOL-1"_s;
    // Two entries under one insurer, so the repeated element is exercised within a single group.
    seg.aver.New().nAver = u"AV-1"_s;
    seg.aver.New().nAver = u"AV-2"_s;
    m.prodPred.tpCarga = TCarga::tcCargaGeral;
    m.prodPred.xProd = u"PECAS DIVERSAS"_s;
    m.prodPred.cEAN = u"SEM GTIN"_s;
    m.prodPred.NCM = u"84212300"_s;
    // Loading is located by postal code and unloading by coordinates, so one manifest covers both
    // forms.
    m.prodPred.infLocalCarrega.CEP = 1001000;
    m.prodPred.infLocalDescarrega.latitude = -22.906847;
    m.prodPred.infLocalDescarrega.longitude = -43.172897;
    m.lacres.New().nLacre = u"LAC-1"_s;
    m.autXML.New().CNPJCPF = u"11222333000181"_s;
    m.infAdic.infAdFisco = u"INFORMACAO AO FISCO"_s;
    // Holds accented letters and a line break, which the written text must carry without failing
    // the schema.
    m.infAdic.infCpl = u"Informação complementar\ncom duas linhas"_s;
    m.infRespTec.CNPJ = u"11222333000181"_s;
    m.infRespTec.xContato = u"FULANO"_s;
    m.infRespTec.email = u"fulano@teste.com.br"_s;
    m.infRespTec.fone = u"1133334444"_s;
    // The text contains an ampersand, which XML does not accept unescaped in ordinary element
    // text.
    m.infMDFeSupl.qrCodMDFe =
        u"https://dfe-portal.svrs.rs.gov.br/mdfe/qrCode?chMDFe="_s + kChaveBase + u"&tpAmb=2"_s;
}
} // namespace

void PreencheRodoviario(TMDFe &m)
{
    PreencheBase(m, TModalMDFe::moRodoviario);
    PreencheFechamento(m);
    // Replaces the teTransportadora set by PreencheBase. Without it the writer would leave out the
    // NF-e below, as FiltroDocumentosTest shows.
    m.Ide.tpEmit = TTpEmitenteMDFe::teTranspCargaPropria;
    m.Ide.tpTransp = TTransportadorMDFe::ttETC;
    m.Ide.dhIniViagem = TDateTime::Encode(2024, 3, 6, 8);

    TinfANTT &antt = m.rodo.infANTT;
    antt.RNTRC = u"1234-5678"_s;
    auto &ciot = antt.infCIOT.New();
    ciot.CIOT = u"123456789012"_s;
    ciot.CNPJCPF = u"12345678000195"_s;
    auto &disp = antt.valePed.disp.New();
    disp.CNPJForn = u"11222333000181"_s;
    disp.CNPJPg = u"12345678000195"_s;
    disp.nCompra = u"98765"_s;
    disp.vValePed = 50;
    disp.tpValePed = TtpValePed::tvpTAG;
    antt.valePed.categCombVeic = TcategCombVeic::tcVeicCom2Eixos;
    auto &contratante = antt.infContratante.New();
    contratante.xNome = u"CONTRATANTE SA"_s;
    contratante.CNPJCPF = u"11222333000181"_s;
    contratante.infContrato.NroContrato = u"CT-01"_s;
    contratante.infContrato.vContratoGlobal = 1000;
    // The amounts agree with each other: the single component of 900 equals the contract value,
    // and the advance of 100 plus the one instalment of 800 adds up to it again.
    auto &pag = antt.infPag.New();
    pag.xNome = u"CONTRATANTE SA"_s;
    pag.CNPJCPF = u"11222333000181"_s;
    auto &comp = pag.Comp.New();
    comp.tpComp = TComp::tcFrete;
    comp.vComp = 900;
    pag.vContrato = 900;
    pag.indAltoDesemp = tiSim;
    pag.indPag = TIndPag::ipPrazo;
    pag.vAdiant = 100;
    pag.indAntecipaAdiant = tiSim;
    auto &parcela = pag.infPrazo.New();
    parcela.nParcela = 1;
    parcela.dVenc = TDateTime::Encode(2024, 4, 5);
    parcela.vParcela = 800;
    pag.tpAntecip = TtpAntecip::taPermiteAntecipar;
    pag.infBanc.codBanco = u"001"_s;
    pag.infBanc.codAgencia = u"1234"_s;

    TveicTracao &v = m.rodo.veicTracao;
    v.cInt = u"1"_s;
    v.RENAVAM = u"123456789"_s;
    v.capKG = 10000;
    v.capM3 = 50;
    v.prop.CNPJCPF = u"12345678909"_s;
    v.prop.RNTRC = u"87654321"_s;
    v.prop.xNome = u"JOAO PROPRIETARIO"_s;
    v.prop.IE = u"ISENTO"_s;
    v.prop.UF = u"SP"_s;
    v.tpRod = trTruck;
    v.tpCar = tcFechada;
    v.UF = u"SP"_s;
    auto &reboque = m.rodo.veicReboque.New();
    reboque.placa = u"XYZ9A87"_s;
    reboque.tara = 3000;
    reboque.capKG = 20000;
    reboque.tpCar = tcAberta;
    reboque.UF = u"PR"_s;
    m.rodo.codAgPorto = u"AG-1"_s;
    m.rodo.lacRodo.New().nLacre = u"LR-1"_s;

    auto &nfe = m.infDoc.infMunDescarga[0].infNFe.New();
    // Stored with its prefix, while the element takes the 44 digits alone; the writer removes the
    // prefix.
    nfe.chNFe = u"NFe"_s + ChaveDocumento(55, 10);
    nfe.SegCodBarra = QString(36, u'1');
    nfe.indReentrega = u"1"_s;
    PreencheUnidade(nfe.infUnidTransp);
    PreenchePerigoso(nfe.peri);
    m.tot.qNFe = 1;
}

// Keeps the teTransportadora issuer from PreencheBase, which is what lets the CT-e through.
void PreencheAereo(TMDFe &m)
{
    PreencheBase(m, TModalMDFe::moAereo);
    PreencheFechamento(m);
    m.aereo.nac = u"PR"_s;
    m.aereo.matr = u"ABCD"_s;
    m.aereo.nVoo = u"AB1234"_s;
    m.aereo.cAerEmb = u"SBGR"_s;
    m.aereo.cAerDes = u"SBRJ"_s;
    m.aereo.dVoo = TDateTime::Encode(2024, 3, 6);
    auto &cte = m.infDoc.infMunDescarga[0].infCTe.New();
    cte.chCTe = ChaveDocumento(57, 20);
    // Quantities are written for the air modal only; EntregaParcialTest covers the other
    // combinations.
    cte.infEntregaParcial.qtdTotal = 10;
    cte.infEntregaParcial.qtdParcial = 4;
    m.tot.qCTe = 1;
}

// Puts a CT-e and an MDF-e in the same municipality, which the writer accepts together for this
// modal. Both carry the same unit and dangerous goods data, so queries must name the parent to
// tell them apart.
void PreencheAquaviario(TMDFe &m)
{
    PreencheBase(m, TModalMDFe::moAquaviario);
    PreencheFechamento(m);
    Taquav &a = m.aquav;
    a.irin = u"IRIN01"_s;
    a.tpEmb = u"01"_s;
    a.cEmbar = u"EMB1"_s;
    a.xEmbar = u"NAVIO TESTE"_s;
    a.nViagem = u"123"_s;
    a.cPrtEmb = u"BRSSZ"_s;
    a.cPrtDest = u"BRRIO"_s;
    a.prtTrans = u"PORTO DE VITORIA"_s;
    a.tpNav = tnCabotagem;
    auto &carreg = a.infTermCarreg.New();
    carreg.cTermCarreg = u"T1"_s;
    carreg.xTermCarreg = u"TERMINAL UM"_s;
    auto &descarreg = a.infTermDescarreg.New();
    descarreg.cTermDescarreg = u"T2"_s;
    descarreg.xTermDescarreg = u"TERMINAL DOIS"_s;
    auto &comb = a.infEmbComb.New();
    comb.cEmbComb = u"C1"_s;
    comb.xBalsa = u"BALSA 1"_s;
    auto &cargaVazia = a.infUnidCargaVazia.New();
    cargaVazia.idUnidCargaVazia = u"CONT9"_s;
    cargaVazia.tpUnidCargaVazia = ucContainer;
    auto &transpVazia = a.infUnidTranspVazia.New();
    transpVazia.idUnidTranspVazia = u"CAV9"_s;
    transpVazia.tpUnidTranspVazia = utRodoTracao;
    a.MMSI = u"123456789"_s;

    auto &municipio = m.infDoc.infMunDescarga[0];
    auto &cte = municipio.infCTe.New();
    cte.chCTe = ChaveDocumento(57, 30);
    cte.SegCodBarra = QString(36, u'2');
    cte.indReentrega = u"1"_s;
    PreencheUnidade(cte.infUnidTransp);
    PreenchePerigoso(cte.peri);
    // The indicator and the NF-e list go together: with only one of them the writer drops both and
    // raises an alert.
    cte.indPrestacaoParcial = tieSim;
    cte.infNFePrestParcial.New().chNFe = ChaveDocumento(55, 31);
    auto &transp = municipio.infMDFeTransp.New();
    transp.chMDFe = ChaveDocumento(58, 32);
    transp.indReentrega = u"1"_s;
    PreencheUnidade(transp.infUnidTransp);
    PreenchePerigoso(transp.peri);
    m.tot.qCTe = 1;
    m.tot.qMDFe = 1;
}

void PreencheFerroviario(TMDFe &m)
{
    PreencheBase(m, TModalMDFe::moFerroviario);
    PreencheFechamento(m);
    Tferrov &f = m.ferrov;
    f.xPref = u"ABC1234"_s;
    f.dhTrem = TDateTime::Encode(2024, 3, 5, 18, 30);
    f.xOri = u"ABC"_s;
    f.xDest = u"DEF"_s;
    // Set by hand to match the single wagon added below.
    f.qVag = 1;
    auto &vag = f.vag.New();
    vag.pesoBC = 10.5;
    vag.pesoR = 20.125;
    vag.tpVag = u"HFE"_s;
    vag.serie = u"001"_s;
    vag.nVag = 12345;
    vag.nSeq = 1;
    vag.TU = 50;
    m.infDoc.infMunDescarga[0].infCTe.New().chCTe = ChaveDocumento(57, 40);
    m.tot.qCTe = 1;
}

// Belongs to the base manifest, since chDFe is kChaveBase. The receipt time has no offset of its
// own; the writer adds the one of the state in Ide.cUF. Once this has run, the root becomes
// mdfeProc.
void PreencheProtocolo(TMDFe &m)
{
    TProcDFe &p = m.procMDFe;
    p.tpAmb = taHomologacao;
    p.verAplic = u"SVRS202403"_s;
    p.chDFe = kChaveBase;
    p.dhRecbto = TDateTime::Encode(2024, 3, 5, 14, 7, 9);
    p.nProt = u"935240000000001"_s;
    p.digVal = u"pj3taI3uoC4sv3Vlly44GqRMdO4="_s;
    p.cStat = 100;
    p.xMotivo = u"Autorizado o uso do MDF-e"_s;
}
