/*
 * Runs TMDFeXmlReader over whole documents and checks what ends up in the TMDFe model, or which
 * error comes out. The reader takes a pointer to the model at construction, the text through
 * SetArquivo, and does the work in LerXml, so values set before a read show what it replaces and
 * what it leaves alone. Successful reads go through Le, with XML from a fixture file or written
 * inline, often by way of Documento and Rodo. Failures are caught by mensagemDe, which hands back
 * the message for comparison.
 */
#include "REZaVOvException.h"
#include "ZORoXmlDocument.h"
#include "documento/ROZaZEDo.Classes.h"
#include "documento/ROZaZEDo.XmlReader.h"

#include "TestSupport.h"

using namespace Qt::StringLiterals;

namespace {

// The bytes are decoded as UTF-8 here, which the accented names expected from the fixture depend
// on.
QString Fixture(const QString &nome)
{
    return QString::fromUtf8(LeArquivo(u"%1/mdfe/data/reader/%2"_s.arg(PastaTestes(), nome)));
}

// ASSERT_TRUE leaves only this helper, not the calling test, so after a false return the caller's
// expectations still run and may report follow-on failures.
void Le(TMDFe &mdfe, const QString &xml)
{
    TMDFeXmlReader leitor(&mdfe);
    leitor.SetArquivo(xml);
    ASSERT_TRUE(leitor.LerXml());
}

// A bare 3.00 document around the given ide children and infMDFe groups.
QString Documento(const QString &ide, const QString &grupos = {}, const QString &versao = u"3.00"_s)
{
    // The multi-argument arg fills %1 with versao, %2 with ide and %3 with grupos in a single
    // pass, so a percent sign inside the inserted XML is not taken as another placeholder. tpAmb
    // has to be among the fixed tags because the reader raises an error without it; modal and mod
    // are left out, so a test that needs them passes them in ide.
    return uR"(<MDFe xmlns="http://www.portalfiscal.inf.br/mdfe"><infMDFe Id="MDFe1" versao="%1">)"
           u"<ide><cUF>35</cUF><tpAmb>1</tpAmb><tpEmis>1</tpEmis><procEmi>0</"
           u"procEmi>%2</ide>"
           u"%3</infMDFe></MDFe>"_s.arg(versao, ide, grupos);
}

QString Rodo(const QString &conteudo)
{
    // Used with a Documento that has no modal tag: the tests below get their rodo data that way,
    // so a missing modal is read as road transport.
    return u"<infModal versaoModal=\"3.00\"><rodo>%1</rodo></infModal>"_s.arg(conteudo);
}

TEST(TMDFeXmlReader, LeManifestoProcessadoDeOutroSistema)
{
    TMDFe m;
    Le(m, Fixture(u"rodo-outro-sistema.xml"_s));

    // Id keeps its "MDFe" prefix, while procMDFe.chDFe further down holds the 44 digits alone. The
    // ide values checked next agree with that key: it starts with 35 (cUF), carries 58 (modelo)
    // and ends in 12345678 (cMDF) and 4 (cDV).
    EXPECT_EQ(m.infMDFe.Id, u"MDFe35250311222333000181580010000012341123456784"_s);
    EXPECT_EQ(m.infMDFe.versao, 3.0);
    EXPECT_EQ(m.Ide.cUF, 35);
    EXPECT_EQ(m.Ide.tpAmb, taHomologacao);
    EXPECT_EQ(m.Ide.tpTransp, TTransportadorMDFe::ttETC);
    EXPECT_EQ(m.Ide.modelo, u"58"_s);
    EXPECT_EQ(m.Ide.cMDF, 12345678);
    EXPECT_EQ(m.Ide.cDV, 4);
    EXPECT_EQ(m.Ide.dhEmi, TDateTime::Encode(2025, 3, 5, 14, 35, 20));
    EXPECT_EQ(m.Ide.dhIniViagem, TDateTime::Encode(2025, 3, 5, 18, 0, 0));
    EXPECT_EQ(m.Ide.indCanalVerde, tiSim);
    EXPECT_EQ(m.Ide.indCarregaPosterior, tiNao);
    // Asserted rather than expected, because the lines below index both items.
    ASSERT_EQ(m.Ide.infMunCarrega.Count(), 2);
    EXPECT_EQ(m.Ide.infMunCarrega[0].xMunCarrega, u"São Paulo"_s);
    EXPECT_EQ(m.Ide.infMunCarrega[1].cMunCarrega, 3509502);
    EXPECT_EQ(m.emit_.xNome, u"Transportes Ribeirão & Filhos Ltda"_s);
    // CEP is a number in the model, so a leading zero is not kept: 01001000 becomes 1001000.
    EXPECT_EQ(m.emit_.enderEmit.CEP, 1001000);

    const TinfANTT &antt = m.rodo.infANTT;
    EXPECT_EQ(antt.infCIOT[0].CNPJCPF, u"12345678909"_s);
    EXPECT_EQ(antt.valePed.categCombVeic, TcategCombVeic::tcVeicCom5Eixos);
    EXPECT_EQ(antt.valePed.disp[0].CNPJPg, u"12345678909"_s); // CPFPg
    EXPECT_EQ(antt.valePed.disp[0].vValePed, 1234.56);
    EXPECT_EQ(antt.valePed.disp[0].tpValePed, TtpValePed::tvpLeituraPlaca);
    ASSERT_EQ(antt.infContratante.Count(), 2);
    EXPECT_EQ(antt.infContratante[0].infContrato.vContratoGlobal, 50000.0);
    EXPECT_EQ(antt.infContratante[1].idEstrangeiro, u"US998877"_s);
    const TinfPagCollectionItem &pag = antt.infPag[0];
    EXPECT_EQ(pag.Comp.Count(), 2);
    EXPECT_EQ(pag.Comp[1].tpComp, TComp::tcOutros);
    EXPECT_EQ(pag.indAltoDesemp, tiSim);
    EXPECT_EQ(pag.indPag, TIndPag::ipPrazo);
    EXPECT_EQ(pag.indAntecipaAdiant, tiSim);
    EXPECT_EQ(pag.infPrazo[1].dVenc, TDateTime::Encode(2025, 5, 5));
    EXPECT_EQ(pag.tpAntecip, TtpAntecip::taPermiteAnteciparComConfirmacao);
    EXPECT_EQ(pag.infBanc.PIX, u"fiscal@ribeirao.com.br"_s);

    const TveicTracao &tracao = m.rodo.veicTracao;
    EXPECT_EQ(tracao.placa, u"ABC1D23"_s);
    EXPECT_EQ(tracao.prop.CNPJCPF, u"98765432100"_s);
    EXPECT_EQ(tracao.prop.IE, u"ISENTO"_s);
    EXPECT_EQ(tracao.condutor.Count(), 2);
    EXPECT_EQ(tracao.tpRod, trCavaloMecanico);
    EXPECT_EQ(tracao.tpCar, tcFechada);
    EXPECT_EQ(m.rodo.veicReboque[0].capKG, 25000);
    EXPECT_EQ(m.rodo.lacRodo.Count(), 2);

    const TinfCTeCollectionItem &cte = m.infDoc.infMunDescarga[0].infCTe[0];
    EXPECT_EQ(m.infDoc.infMunDescarga[0].infCTe.Count(), 2);
    EXPECT_EQ(cte.indPrestacaoParcial, tieSim);
    EXPECT_EQ(cte.infUnidTransp[0].qtdRat, 10.75);
    EXPECT_EQ(cte.infUnidTransp[0].infUnidCarga[0].lacUnidCarga[0].nLacre, u"UC-1"_s);
    EXPECT_EQ(cte.peri[0].qTotProd, u"1000 L"_s);
    EXPECT_EQ(cte.infNFePrestParcial.Count(), 1);
    // The second CT-e must not inherit tieSim from the first.
    EXPECT_EQ(m.infDoc.infMunDescarga[0].infCTe[1].indPrestacaoParcial, tieNenhum);

    const TSegCollectionItem &seg = m.seg[0];
    EXPECT_EQ(seg.respSeg, TRspSegMDFe::rsTomadorServico);
    EXPECT_EQ(seg.CNPJCPF, u"33444555000181"_s);
    EXPECT_EQ(seg.CNPJ, u"44555666000181"_s);
    EXPECT_EQ(seg.aver.Count(), 2);
    EXPECT_EQ(m.prodPred.infLocalCarrega.CEP, 1001000);
    EXPECT_EQ(m.prodPred.infLocalDescarrega.longitude, -43.934493);
    EXPECT_EQ(m.tot.cUnid, uKG);
    EXPECT_EQ(m.tot.qCarga, 12500.5);
    EXPECT_EQ(m.autXML[1].CNPJCPF, u"12345678909"_s);
    EXPECT_EQ(m.infRespTec.idCSRT, 1);
    // Compares the first 30 characters, exactly the length of the expected literal, so the rest of
    // the QR code text is not checked here.
    EXPECT_EQ(m.infMDFeSupl.qrCodMDFe.left(30), u"https://dfe-portal.svrs.rs.gov"_s);
    EXPECT_EQ(m.signature.URI, u"#MDFe35250311222333000181580010000012341123456784"_s);
    EXPECT_EQ(m.signature.X509Certificate, u"TUlJQ0VydGlmaWNhZG8="_s);

    EXPECT_EQ(m.procMDFe.chDFe, u"35250311222333000181580010000012341123456784"_s);
    EXPECT_EQ(m.procMDFe.cStat, 100);
    EXPECT_EQ(m.procMDFe.dhRecbto, TDateTime::Encode(2025, 3, 5, 14, 36, 2));
    EXPECT_EQ(m.procMDFe.cMsg, 200); // from infFisco
    EXPECT_EQ(m.procMDFe.xMsg, u"Mensagem do fisco ao emitente"_s);
}

TEST(TMDFeXmlReader, AceitaPrefixosERaizMDFeProc)
{
    // Differs from the plain form in three ways at once: every element has a namespace prefix, the
    // root is MDFeProc instead of mdfeProc, and versao has a decimal comma, "3,00", which must
    // still give 3.0. Modal 2 is what makes the aereo group count.
    const QString xml =
        uR"(<m:MDFeProc xmlns:m="http://www.portalfiscal.inf.br/mdfe"><m:MDFe><m:infMDFe Id="MDFe9" versao="3,00">)"
        u"<m:ide><m:cUF>31</m:cUF><m:tpAmb>1</m:tpAmb><m:modal>2</"
        u"m:modal><m:tpEmis>1</m:tpEmis><m:procEmi>0</m:procEmi></m:ide>"
        u"<m:infModal><m:aereo><m:nac>PR</m:nac><m:dVoo>2025-01-02</m:dVoo></"
        u"m:aereo></m:infModal>"
        u"</m:infMDFe></m:MDFe><m:protMDFe><m:infProt><m:tpAmb>1</"
        u"m:tpAmb><m:cStat>100</m:cStat>"
        u"<m:cMsg>7</m:cMsg><m:xMsg>dentro do infProt</m:xMsg></m:infProt></m:protMDFe></m:MDFeProc>"_s;
    TMDFe m;
    Le(m, xml);
    EXPECT_EQ(m.infMDFe.versao, 3.0);
    EXPECT_EQ(m.Ide.cUF, 31);
    EXPECT_EQ(m.aereo.nac, u"PR"_s);
    EXPECT_EQ(m.aereo.dVoo, TDateTime::Encode(2025, 1, 2));
    EXPECT_EQ(m.procMDFe.cStat, 100);
    // Here cMsg and xMsg sit inside infProt, whereas the fixture test takes them from infFisco;
    // both places have to keep working.
    EXPECT_EQ(m.procMDFe.cMsg, 7);
    EXPECT_EQ(m.procMDFe.xMsg, u"dentro do infProt"_s);
}

TEST(TMDFeXmlReader, ProcessadoSemMDFeLeSoOProtocoloESemProtocoloMantemOAnterior)
{
    TMDFe m;
    // A marker value: the first document has a protocol but no MDFe, so nothing in Ide may change.
    // Such an envelope is accepted, although an MDFe without infMDFe is an error.
    m.Ide.serie = 7;
    Le(m,
       u"<mdfeProc><protMDFe><infProt><tpAmb>2</tpAmb><nProt>1</nProt><cStat>101</cStat></infProt></protMDFe></mdfeProc>"_s);
    EXPECT_EQ(m.procMDFe.cStat, 101);
    EXPECT_EQ(m.Ide.serie, 7);

    // The same model is read into again, now with a manifest and no protMDFe. serie goes from 7 to
    // 3, but cStat stays 101 from the earlier read, so a reused model can hold a protocol that did
    // not come with the latest document.
    Le(m, u"<mdfeProc>%1</mdfeProc>"_s.arg(Documento(u"<serie>3</serie>"_s)));
    EXPECT_EQ(m.procMDFe.cStat, 101);
    EXPECT_EQ(m.Ide.serie, 3);
}

// nome becomes part of the GoogleTest test name, so it must be unique and use only ASCII letters,
// digits and underscores. mensagem is compared in full, including the offending value.
struct CasoErro {
    const char *nome;
    QString xml;
    QString mensagem;
};
class ErroTMDFeXmlReader : public ::testing::TestWithParam<CasoErro>
{
};

TEST_P(ErroTMDFeXmlReader, LevantaAMensagem)
{
    TMDFe m;
    TMDFeXmlReader leitor(&m);
    leitor.SetArquivo(GetParam().xml);
    EXPECT_EQ(mensagemDe([&] { leitor.LerXml(); }), GetParam().mensagem);
}

// The cases go from no text at all, through missing structure and attributes, to values that
// cannot be converted. A missing tag reaches the enum conversion as an empty string, which is why
// the tpAmb and cUnid messages end right after the colon. The later cases use Documento so that
// the read gets past ide and fails at the intended field.
INSTANTIATE_TEST_SUITE_P(
    Casos, ErroTMDFeXmlReader,
    ::testing::Values(
        CasoErro{"vazio", QString(), u"Arquivo xml da MDFe não carregado."_s},
        CasoErro{"sem_infMDFe", u"<MDFe><ide/></MDFe>"_s, u"Arquivo xml incorreto."_s},
        CasoErro{"outra_raiz_sem_infMDFe", u"<NFe/>"_s, u"Arquivo xml incorreto."_s},
        CasoErro{"sem_Id", u"<MDFe><infMDFe versao=\"3.00\"/></MDFe>"_s, u"Não encontrei o atributo: Id"_s},
        CasoErro{"sem_versao", u"<MDFe><infMDFe Id=\"x\"/></MDFe>"_s, u"Não encontrei o atributo: versao"_s},
        CasoErro{"versao_nao_numerica", u"<MDFe><infMDFe Id=\"x\" versao=\"abc\"/></MDFe>"_s,
                 u"\"abc\" não é um valor numérico válido."_s},
        CasoErro{"sem_tpAmb", u"<MDFe><infMDFe Id=\"x\" versao=\"3.00\"><ide><cUF>35</cUF></ide></infMDFe></MDFe>"_s,
                 u"Valor string inválido para TZORoTipoAmbiente: "_s},
        CasoErro{"tpRod_desconhecido",
                 Documento({}, Rodo(u"<veicTracao><tpRod>07</tpRod><tpCar>00</tpCar></veicTracao>"_s)),
                 u"Valor string inválido para TTipoRodado: 07"_s},
        CasoErro{"cUnid_ausente", Documento({}, u"<tot/>"_s), u"Valor string inválido para TUnidMed: "_s},
        CasoErro{"nNF_com_letras",
                 Documento(u"<tpEmit>2</tpEmit>"_s,
                           u"<infDoc><infMunDescarga><infNF><nNF>12A</nNF></infNF></infMunDescarga></infDoc>"_s),
                 u"\"12A\" não é um valor inteiro válido."_s}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(TMDFeXmlReader, SemModeloLevantaErro)
{
    // A null destination is accepted by the constructor and reported only by LerXml. The text also
    // lacks infMDFe, so this message shows that the destination is checked before the structure.
    TMDFeXmlReader leitor(nullptr);
    leitor.SetArquivo(u"<MDFe/>"_s);
    EXPECT_EQ(mensagemDe([&] { leitor.LerXml(); }), u"Destino não informado, informe a classe [TMDFe] de destino."_s);
}

TEST(TMDFeXmlReader, TextoQueNaoEXmlLevantaErroDoDocumento)
{
    TMDFe m;
    TMDFeXmlReader leitor(&m);
    // Blanks are not an empty string, so they pass the "não carregado" check and fail in the XML
    // parser with its own exception type. Only the presence of a message is checked, not its
    // wording.
    leitor.SetArquivo(u"   "_s);
    EXPECT_FALSE(mensagemDe<EZORoXmlException>([&] { leitor.LerXml(); }).isEmpty());
}

TEST(TMDFeXmlReader, ErroNoMeioMantemOQueJaFoiLido)
{
    TMDFe m;
    TMDFeXmlReader leitor(&m);
    // cUF is read before the missing tpAmb raises the error. There is no rollback, so after an
    // exception the model is partly filled.
    leitor.SetArquivo(u"<MDFe><infMDFe Id=\"x\" versao=\"3.00\"><ide><cUF>41</cUF></ide></infMDFe></MDFe>"_s);
    mensagemDe<EZORoException>([&] { leitor.LerXml(); });
    EXPECT_EQ(m.Ide.cUF, 41);
}

TEST(TMDFeXmlReader, ConversoesDeCamposEIndicadores)
{
    TMDFe m;
    // Set to the opposite of the expected result, so that the tiNao below can only come from the
    // read.
    m.Ide.indCarregaPosterior = tiSim;
    Le(m, Documento(
              u"<tpEmit>9</tpEmit><mod>058</mod><serie>1a2</"
              u"serie><dhEmi>2025-03-05T14:35:00-03:00</dhEmi>"
              u"<indCanalVerde>0</indCanalVerde>"_s,
              Rodo(u"<infANTT><infPag><vContrato>1,5</vContrato><vAdiant>abc</"
                   u"vAdiant>"
                   u"<infBanc/></infPag><valePed><disp><vValePed>1.234,56</vValePed></disp></valePed></infANTT>"_s)));
    // An unknown tpEmit code falls back to a default, unlike tpRod, where an unknown code raises
    // an error.
    EXPECT_EQ(m.Ide.tpEmit, TTpEmitenteMDFe::teTransportadora);
    EXPECT_EQ(m.Ide.tpTransp, TTransportadorMDFe::ttNenhum);
    // "058" loses its leading zero on the way through a number, although modelo is text.
    EXPECT_EQ(m.Ide.modelo, u"58"_s);
    // Non-digits are dropped, so "1a2" gives 12; nNF is stricter and raises an error for "12A".
    EXPECT_EQ(m.Ide.serie, 12);
    // The -03:00 offset is ignored and the wall time kept: 14:35 stays 14:35 and is not shifted to
    // 17:35.
    EXPECT_EQ(m.Ide.dhEmi, TDateTime::Encode(2025, 3, 5, 14, 35));
    EXPECT_EQ(m.Ide.indCanalVerde, tiNao);
    EXPECT_EQ(m.Ide.indCarregaPosterior,
              tiNao); // a 3.00 document without the tag
    const TinfPagCollectionItem &pag = m.rodo.infANTT.infPag[0];
    EXPECT_EQ(pag.vContrato, 1.5);
    // Text that is not a number gives zero here without an error, whereas versao="abc" raises one.
    EXPECT_EQ(pag.vAdiant, 0.0);
    EXPECT_EQ(pag.indAntecipaAdiant,
              tiNao); // missing: unchanged from the new item
    EXPECT_EQ(pag.indAltoDesemp, tiNao);
    // The point is taken as a thousands separator and the comma as the decimal one: "1.234,56"
    // becomes 1234.56.
    EXPECT_EQ(m.rodo.infANTT.valePed.disp[0].vValePed, 1234.56);
    EXPECT_EQ(m.rodo.infANTT.valePed.disp[0].tpValePed, TtpValePed::tvpNenhum);
}

TEST(TMDFeXmlReader, VersaoUmMantemOsIndicadoresEModeloAusenteDaZero)
{
    TMDFe m;
    m.Ide.indCanalVerde = tiSim;
    // The tag is present with 0, yet the preset tiSim must survive, because in version 1.00 this
    // indicator is not read. Under 3.00 the same tag gives tiNao.
    Le(m, Documento(u"<indCanalVerde>0</indCanalVerde>"_s, {}, u"1.00"_s));
    EXPECT_EQ(m.Ide.indCanalVerde, tiSim);
    EXPECT_EQ(m.Ide.modelo, u"0"_s);
}

TEST(TMDFeXmlReader, SoOModalEscolhidoELido)
{
    TMDFe m;
    m.aquav.irin = u"antes"_s;
    // Modal 1 is road, so the aquav group is skipped even though it is in the document, and the
    // preset irin remains.
    Le(m, Documento(u"<modal>1</modal>"_s, u"<infModal><aquav><irin>ABC</irin><tpNav/></aquav></infModal>"_s));
    EXPECT_EQ(m.aquav.irin, u"antes"_s);

    m.aquav.tpNav = tnCabotagem;
    // Modal 3 selects aquav. The nViag tag fills the member nViagem.
    Le(m, Documento(u"<modal>3</modal>"_s, u"<infModal><aquav><irin>ABC</irin><nViag>77</nViag></aquav></infModal>"_s));
    EXPECT_EQ(m.aquav.irin, u"ABC"_s);
    EXPECT_EQ(m.aquav.nViagem, u"77"_s);
    EXPECT_EQ(m.aquav.tpNav, tnCabotagem); // no tpNav: unchanged
}

TEST(TMDFeXmlReader, VeicPrincipalSubstituiVeicTracao)
{
    TMDFe m;
    // Both vehicle groups land in veicTracao, and the second starts from a cleared vehicle instead
    // of merging: tara 1 goes back to 0 because veicPrincipal has none, and drivers A and B give
    // way to C alone.
    Le(m, Documento({}, Rodo(u"<veicTracao><placa>AAA1111</placa><tara>1</"
                             u"tara><condutor><xNome>A</xNome></condutor>"
                             u"<condutor><xNome>B</xNome></condutor><tpRod>01</"
                             u"tpRod><tpCar>01</tpCar></veicTracao>"
                             u"<veicPrincipal><placa>BBB2222</"
                             u"placa><condutor><xNome>C</xNome></condutor>"
                             u"<tpRod>02</tpRod><tpCar>00</tpCar></veicPrincipal>"_s)));
    EXPECT_EQ(m.rodo.veicTracao.placa, u"BBB2222"_s);
    EXPECT_EQ(m.rodo.veicTracao.tara, 0);
    ASSERT_EQ(m.rodo.veicTracao.condutor.Count(), 1);
    EXPECT_EQ(m.rodo.veicTracao.condutor[0].xNome, u"C"_s);
}

TEST(TMDFeXmlReader, LeituraSobreModeloPreenchido)
{
    TMDFe m;
    for (int i = 0; i < 3; ++i)
        m.Ide.infPercurso.New();
    // Lists and absent groups behave differently. The three preset infPercurso items are replaced
    // by the single one read, giving 1 and not 4, while infCpl keeps its text because the document
    // has no infAdic group.
    m.infAdic.infCpl = u"fica"_s;
    Le(m, Documento(u"<infPercurso><UFPer>PR</UFPer></infPercurso>"_s));
    EXPECT_EQ(m.Ide.infPercurso.Count(), 1);
    EXPECT_EQ(m.infAdic.infCpl, u"fica"_s);
}

TEST(TMDFeXmlReader, SeguroECodigoQR)
{
    TMDFe m;
    // After XML unescaping, the QR text is the literal <![CDATA[a]]>b<![CDATA[. The complete
    // marker pair is removed around "a", and the unclosed opener at the end stays, giving
    // ab<![CDATA[.
    Le(m, uR"(<MDFe><infMDFe Id="x" versao="3.00"><seg><infSeg><xSeg>S</xSeg><CPF>12345678909</CPF></infSeg>)"
          u"<nApol> 12 </nApol><nAver> 34 </nAver></seg></infMDFe>"
          u"<infMDFeSupl><qrCodMDFe>&lt;![CDATA[a]]&gt;b&lt;![CDATA[</qrCodMDFe></infMDFeSupl></MDFe>"_s);
    // The CPF inside infSeg must not be taken for the CNPJ.
    EXPECT_EQ(m.seg[0].CNPJ, QString());
    EXPECT_EQ(m.seg[0].nApol, u"12"_s);
    // nAver keeps its surrounding blanks, while nApol just above is trimmed.
    EXPECT_EQ(m.seg[0].aver[0].nAver, u" 34 "_s);
    EXPECT_EQ(m.infMDFeSupl.qrCodMDFe, u"ab<![CDATA["_s);
}

} // namespace
