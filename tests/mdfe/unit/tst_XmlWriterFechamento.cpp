/*
 * Checks the groups written around and after the modal data: insurance, predominant product with
 * its loading and unloading places, totals, additional information and the technical contact. Each
 * test fills the fixture's m_mdfe, builds a TMDFeXmlWriter on it, gets the XML from Gera and
 * queries it by XPath through Filhos, Texto and Conta. The insurance and full-load checks are
 * table-driven and also look at the writer's alerts after the XML is made. The writer sees later
 * changes to m_mdfe, so some tests edit the document or the writer and call Gera again.
 */
#include "tst_XmlWriterDados.h"

#include "TestSupport.h"

using namespace Qt::StringLiterals;

namespace {

TEST_F(XmlWriterTest, GruposDaVersao300ForaDaVersao100)
{
    // PreencheRodoviario leaves seg, prodPred and infRespTec filled, so their absence from the
    // list below comes from the version alone.
    PreencheRodoviario(m_mdfe);
    m_mdfe.infMDFe.versao = 1.0;
    TMDFeXmlWriter writer(m_mdfe);
    // With the CSRT pair given as well, infRespTec lacks nothing, and only version 1.0 can keep it
    // out.
    writer.IdCSRT = 1;
    writer.CSRT = u"CSRT"_s;
    const QStringList filhos = Filhos(Gera(writer), u"//m:infMDFe"_s);
    // The comparison is of whole lists: an extra group, a missing one or a change of order each
    // fails it.
    EXPECT_EQ(filhos, (QStringList{u"ide"_s, u"emit"_s, u"infModal"_s, u"infDoc"_s, u"tot"_s, u"lacres"_s,
                                   u"autXML"_s, u"infAdic"_s}));
}

TEST_F(XmlWriterTest, ProdutoPredominanteSoComDescricao)
{
    PreencheRodoviario(m_mdfe);
    // Whatever else prodPred holds stays in place; an empty xProd alone must take the whole group
    // out.
    m_mdfe.prodPred.xProd.clear();
    TMDFeXmlWriter writer(m_mdfe);
    EXPECT_EQ(Conta(Gera(writer), u"//m:prodPred"_s), 0);
}

// One row: tpEmit, responsavel and cnpjSeguradora go into the manifest, and the fields after them
// are expected results. An empty alerta means that alerts are not checked for that row, not that
// there are none.
struct CasoSeguro
{
    const char *nome;
    TTpEmitenteMDFe tpEmit;
    TRspSegMDFe responsavel;
    QString cnpjSeguradora;
    QStringList filhos;
    QString cnpjEscrito;
    QString alerta;
};

class SeguroTest : public XmlWriterTest, public ::testing::WithParamInterface<CasoSeguro> {};

TEST_P(SeguroTest, EscreveGrupos)
{
    const CasoSeguro &c = GetParam();
    PreencheRodoviario(m_mdfe);
    m_mdfe.Ide.tpEmit = c.tpEmit;
    auto &seg = m_mdfe.seg[0];
    seg.respSeg = c.responsavel;
    seg.CNPJ = c.cnpjSeguradora;
    // The filled seg already has two nAver; this third one is why both expected lists end with
    // three.
    seg.aver.New().nAver = u"AV-3"_s;
    TMDFeXmlWriter writer(m_mdfe);
    const QByteArray xml = Gera(writer);
    EXPECT_EQ(Filhos(xml, u"//m:seg"_s), c.filhos);
    // The issuer as responsible party takes one child in infResp; the service taker needs a
    // second.
    EXPECT_EQ(Filhos(xml, u"//m:seg/m:infResp"_s).size(), c.responsavel == TRspSegMDFe::rsEmitente ? 1 : 2);
    // Texto gives an empty text for a missing node, so an empty cnpjEscrito fits both a left-out
    // infSeg and one without its CNPJ value.
    EXPECT_EQ(Texto(xml, u"//m:infSeg/m:CNPJ"_s), c.cnpjEscrito);
    // A CPF number typed in seg.CNPJ must not come out under a CPF tag either.
    EXPECT_EQ(Conta(xml, u"//m:infSeg/m:CPF"_s), 0);
    if (!c.alerta.isEmpty()) {
        EXPECT_EQ(AlertasCom(writer, c.alerta).size(), 1) << writer.ListaDeAlertas().join(u'\n').toStdString();
    }
}

const QStringList kComInfSeg{u"infResp"_s, u"infSeg"_s, u"nApol"_s, u"nAver"_s, u"nAver"_s, u"nAver"_s};
const QStringList kSemInfSeg{u"infResp"_s, u"nApol"_s, u"nAver"_s, u"nAver"_s, u"nAver"_s};

// Without an insurer's CNPJ the result depends on tpEmit: own cargo drops infSeg, while a carrier
// keeps infSeg and gets the alert. An 11-digit number is also refused for a carrier: infSeg stays,
// the number is not written, and the alert says that a CPF is not allowed.
INSTANTIATE_TEST_SUITE_P(
    Casos, SeguroTest,
    ::testing::Values(
        CasoSeguro{"transportadora", TTpEmitenteMDFe::teTransportadora, TRspSegMDFe::rsTomadorServico,
                   u"11222333000181"_s, kComInfSeg, u"11222333000181"_s, {}},
        CasoSeguro{"carga_propria_sem_cnpj", TTpEmitenteMDFe::teTranspCargaPropria, TRspSegMDFe::rsEmitente, {},
                   kSemInfSeg, {}, {}},
        CasoSeguro{"transportadora_sem_cnpj", TTpEmitenteMDFe::teTransportadora, TRspSegMDFe::rsEmitente, {},
                   kComInfSeg, {}, u"ID:#131/CNPJ(CNPJ da Seguradora) - Nenhum valor informado"_s},
        CasoSeguro{"seguradora_com_cpf", TTpEmitenteMDFe::teTransportadora, TRspSegMDFe::rsEmitente,
                   u"12345678909"_s, kComInfSeg, {}, u"ID:#131/CNPJ(CNPJ da Seguradora) - CPF não permitido"_s}),
    [](const auto &info) { return std::string(info.param.nome); });

// The TinfLocal values are given as CEP, latitude, longitude. An empty child list means the place
// must be absent from the XML.
struct CasoLotacao
{
    const char *nome;
    TinfLocal carrega;
    TinfLocal descarrega;
    QStringList carregaFilhos;
    QStringList descarregaFilhos;
    bool alerta;
};

class LotacaoTest : public XmlWriterTest, public ::testing::WithParamInterface<CasoLotacao> {};

TEST_P(LotacaoTest, LocaisDeCarregamentoEDescarregamento)
{
    const CasoLotacao &c = GetParam();
    PreencheRodoviario(m_mdfe);
    m_mdfe.prodPred.infLocalCarrega = c.carrega;
    m_mdfe.prodPred.infLocalDescarrega = c.descarrega;
    TMDFeXmlWriter writer(m_mdfe);
    const QByteArray xml = Gera(writer);
    EXPECT_EQ(Filhos(xml, u"//m:infLocalCarrega"_s), c.carregaFilhos);
    EXPECT_EQ(Filhos(xml, u"//m:infLocalDescarrega"_s), c.descarregaFilhos);
    // The count is exact, so the row with no place at all must stay silent as well.
    EXPECT_EQ(AlertasCom(writer, u"(Informações da carga lotação) - Nenhum valor informado"_s).size(), c.alerta ? 1 : 0);
    if (!c.carregaFilhos.isEmpty()) {
        // The CEP is a number in the manifest, so 1001000 must regain its leading zero to reach
        // eight digits. Coordinates keep six decimals. Only the first row gets here.
        EXPECT_EQ(Texto(xml, u"//m:infLocalCarrega/m:CEP"_s), u"01001000"_s);
        EXPECT_EQ(Texto(xml, u"//m:infLocalDescarrega/m:latitude"_s), u"-22.906847"_s);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Casos, LotacaoTest,
    ::testing::Values(
        CasoLotacao{"cep_e_coordenadas", {1001000, 0, 0}, {0, -22.906847, -43.172897}, {u"CEP"_s},
                    {u"latitude"_s, u"longitude"_s}, false},
        // The layout has no empty place: a lone place leaves infLotacao out, with the alert.
        CasoLotacao{"so_descarregamento", {}, {0, -22.906847, -43.172897}, {}, {}, true},
        CasoLotacao{"nenhum", {}, {}, {}, {}, false}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST_F(XmlWriterTest, TotaisComoArmazenados)
{
    PreencheBase(m_mdfe, TModalMDFe::moRodoviario);
    // qCTe and qMDFe stay as PreencheBase left them and are expected to have no tag.
    m_mdfe.tot.qNFe = 3;
    TMDFeXmlWriter writer(m_mdfe);
    EXPECT_EQ(Filhos(Gera(writer), u"//m:tot"_s), (QStringList{u"qNFe"_s, u"vCarga"_s, u"cUnid"_s, u"qCarga"_s}));
}

TEST_F(XmlWriterTest, InformacoesAdicionaisEmBrancoNaoSaem)
{
    PreencheBase(m_mdfe, TModalMDFe::moRodoviario);
    // Spaces and tabs alone count as blank, and with infCpl empty too the whole group goes.
    m_mdfe.infAdic.infAdFisco = u" \t "_s;
    TMDFeXmlWriter writer(m_mdfe);
    EXPECT_EQ(Conta(Gera(writer), u"//m:infAdic"_s), 0);

    // The same writer runs again; infAdFisco is still blank, so infCpl must be the only child.
    m_mdfe.infAdic.infCpl = u"Linha um\nLinha dois"_s;
    const QByteArray xml = Gera(writer);
    EXPECT_EQ(Filhos(xml, u"//m:infAdic"_s), QStringList{u"infCpl"_s});
    // A line break inside the text is written as a semicolon.
    EXPECT_EQ(Texto(xml, u"//m:infAdic/m:infCpl"_s), u"Linha um;Linha dois"_s);
}

TEST_F(XmlWriterTest, HashDoCSRTDoResponsavelTecnico)
{
    PreencheRodoviario(m_mdfe);
    TMDFeXmlWriter writer(m_mdfe);
    writer.IdCSRT = 1;
    writer.CSRT = u"G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO"_s;
    QByteArray xml = Gera(writer);
    EXPECT_EQ(Filhos(xml, u"//m:infRespTec"_s),
              (QStringList{u"CNPJ"_s, u"xContato"_s, u"email"_s, u"fone"_s, u"idCSRT"_s, u"hashCSRT"_s}));
    // The identifier is padded to three digits: 1 becomes 001.
    EXPECT_EQ(Texto(xml, u"//m:infRespTec/m:idCSRT"_s), u"001"_s);
    EXPECT_EQ(Texto(xml, u"//m:infRespTec/m:hashCSRT"_s), u"pj3taI3uoC4sv3Vlly44GqRMdO4="_s);

    // IdCSRT is still 1 here, yet both tags must go: the identifier is not sent without its hash.
    writer.CSRT.clear();
    xml = Gera(writer);
    EXPECT_EQ(Conta(xml, u"//m:infRespTec/m:idCSRT"_s), 0);
    EXPECT_EQ(Conta(xml, u"//m:infRespTec/m:hashCSRT"_s), 0);

    // The CNPJ decides on the whole group; the contact's name, e-mail and phone do not keep it.
    m_mdfe.infRespTec.CNPJ.clear();
    EXPECT_EQ(Conta(Gera(writer), u"//m:infRespTec"_s), 0);
}

} // namespace
