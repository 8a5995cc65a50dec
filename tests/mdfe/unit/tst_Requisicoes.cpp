/*
 * Checks the request texts for service status, receipt, situation and manifests not yet closed,
 * and the file names made for three of them. Each test fills a request object, calls GerarXML and
 * compares the whole text, so element order and omitted elements count. The texts are also
 * validated against the matching XSD, which can refuse a text that GerarXML wrote without
 * complaint. The last test feeds in markup characters to see that values stay values.
 */
#include "servicos/REZaVOvComum.ConsReciDFe.h"
#include "servicos/REZaVOvComum.ConsStatServ.h"
#include "servicos/ROZaZEDo.ConsNaoEnc.h"
#include "servicos/ROZaZEDo.ConsSit.h"

#include "TestSupport.h"
#include "ValidacaoXsd.h"

#include <QDateTime>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {
// A complete attribute, name and quotes included, because the constructors receive it as text to
// place in the root tag.
const QString kNsRequisicao = u"xmlns=\"http://www.portalfiscal.inf.br/mdfe\""_s;

QString SchemaRequisicoes(const char *nome)
{
    return PastaSchemasMDFe() + u"/"_s + QString::fromUtf8(nome);
}
} // namespace

TEST(Requisicoes, StatusDoServico)
{
    TConsStatServ r(u"3.00"_s, kNsRequisicao, u"MDFe"_s, false);
    r.tpAmb = taHomologacao;
    // Set from the start, yet missing from the first text: cUF is written only once GerarcUF is
    // true.
    r.cUF = 35;
    const QString xml = r.GerarXML();
    EXPECT_EQ(xml,
              u"<consStatServMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\">"
              "<tpAmb>2</tpAmb><xServ>STATUS</xServ></consStatServMDFe>"_s);
    EXPECT_EQ(ErrosXsd(xml.toUtf8(), SchemaRequisicoes("consStatServMDFe_v3.00.xsd")), QString());

    r.GerarcUF = true;
    r.tpAmb = taProducao;
    EXPECT_EQ(r.GerarXML(),
              u"<consStatServMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\">"
              "<tpAmb>1</tpAmb><cUF>35</cUF><xServ>STATUS</xServ></consStatServMDFe>"_s);
    // Only the shape of the name is checked, 14 digits and a fixed ending. The anchors matter, as
    // match would otherwise accept the pattern anywhere in a longer name.
    EXPECT_TRUE(QRegularExpression(u"^\\d{14}-ped-sta\\.xml$"_s).match(r.ObterNomeArquivo()).hasMatch())
        << r.ObterNomeArquivo().toStdString();
}

TEST(Requisicoes, ConsultaDeRecibo)
{
    TConsReciDFe r(u"3.00"_s, kNsRequisicao, u"MDFe"_s);
    // tpAmb is not set in this test, so the 2 in the expected text is the default.
    r.nRec = u"351000000012345"_s;
    const QString xml = r.GerarXML();
    EXPECT_EQ(xml,
              u"<consReciMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\">"
              "<tpAmb>2</tpAmb><nRec>351000000012345</nRec></consReciMDFe>"_s);
    EXPECT_EQ(ErrosXsd(xml.toUtf8(), SchemaRequisicoes("consReciMDFe_v3.00.xsd")), QString());

    r.nRec = u"35.1000-0000.12345"_s; // sent as given, named by its digits
    EXPECT_TRUE(r.GerarXML().contains(u"<nRec>35.1000-0000.12345</nRec>"_s));
    EXPECT_EQ(r.ObterNomeArquivo(), u"351000000012345-ped-rec.xml"_s);
}

TEST(Requisicoes, ConsultaDeSituacao)
{
    // Takes no constructor arguments: it writes the namespace by itself, and the version comes
    // from Versao.
    TConsSitMDFe r;
    r.tpAmb = taHomologacao;
    r.Versao = u"3.00"_s;
    r.chMDFe = u"35240311222333000181580010000001231000456785"_s;
    const QString xml = r.GerarXML();
    EXPECT_EQ(xml,
              u"<consSitMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\"><tpAmb>2</tpAmb>"
              "<xServ>CONSULTAR</xServ><chMDFe>35240311222333000181580010000001231000456785</chMDFe>"
              "</consSitMDFe>"_s);
    EXPECT_EQ(ErrosXsd(xml.toUtf8(), SchemaRequisicoes("consSitMDFe_v3.00.xsd")), QString());
    // The key may carry the MDFe prefix of a document Id; the file name must still hold just the
    // 44 digits.
    r.chMDFe = u"MDFe"_s + r.chMDFe;
    EXPECT_EQ(r.ObterNomeArquivo(), u"35240311222333000181580010000001231000456785-ped-sit.xml"_s);
}

// esperado is the whole element, tag included, since the tag depends on the document. valido says
// whether the schema accepts the result.
struct CasoNaoEnc
{
    const char *nome;
    QString documento;
    QString esperado;
    bool valido;
};
class ConsultaNaoEncerrados : public ::testing::TestWithParam<CasoNaoEnc>
{ };

TEST_P(ConsultaNaoEncerrados, DocumentoReduzido)
{
    TConsMDFeNaoEnc r;
    r.tpAmb = taHomologacao;
    r.Versao = u"3.00"_s;
    r.CNPJCPF = GetParam().documento;
    const QString xml = r.GerarXML();
    EXPECT_EQ(xml,
              u"<consMDFeNaoEnc xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\"><tpAmb>2</tpAmb>"
              "<xServ>CONSULTAR NÃO ENCERRADOS</xServ>"_s
                  + GetParam().esperado + u"</consMDFeNaoEnc>"_s);
    // Compares two booleans, so a case marked invalid fails if the schema starts to accept it.
    EXPECT_EQ(ErrosXsd(xml.toUtf8(), SchemaRequisicoes("consMDFeNaoEnc_v3.00.xsd")).isEmpty(), GetParam().valido);
}

// Punctuation is removed and letters become capitals before the tag is chosen: 12.abc.345/01de-35
// gives the 14 characters 12ABC34501DE35 and a CNPJ. Thirteen digits still go out as CPF; it is
// the schema that refuses them.
INSTANTIATE_TEST_SUITE_P(
    Casos, ConsultaNaoEncerrados,
    ::testing::Values(CasoNaoEnc{"cnpj_formatado", u"11.222.333/0001-81"_s, u"<CNPJ>11222333000181</CNPJ>"_s, true},
                      CasoNaoEnc{"cpf_formatado", u"123.456.789-09"_s, u"<CPF>12345678909</CPF>"_s, true},
                      CasoNaoEnc{"treze_digitos_vai_como_cpf", u"1122233300018"_s, u"<CPF>1122233300018</CPF>"_s,
                                 false},
                      CasoNaoEnc{"cnpj_alfanumerico", u"12.abc.345/01de-35"_s, u"<CNPJ>12ABC34501DE35</CNPJ>"_s, true}),
    [](const auto &info) { return std::string(info.param.nome); });

// Values are written escaped, so odd input still gives well-formed XML (and cannot add elements).
TEST(Requisicoes, ValoresSaoEscapados)
{
    TConsSitMDFe s;
    s.Versao = u"3.00"_s;
    // Tries to close chMDFe early and open an element x; all of it must come back as text inside
    // chMDFe.
    s.chMDFe = u"1&2</chMDFe><x>"_s;
    EXPECT_TRUE(s.GerarXML().contains(u"<chMDFe>1&amp;2&lt;/chMDFe&gt;&lt;x&gt;</chMDFe>"_s));
    EXPECT_FALSE(CanonicoXml(s.GerarXML().toUtf8()).isEmpty());

    // Here the markup sits in the version, which is written as an attribute. No exact text is
    // compared for it; the canonical form below is what shows that the quote did not end the
    // attribute.
    TConsReciDFe r(u"3.00\"><a"_s, kNsRequisicao, u"MDFe"_s);
    r.nRec = u"A&B"_s;
    EXPECT_TRUE(r.GerarXML().contains(u"<nRec>A&amp;B</nRec>"_s));
    EXPECT_FALSE(CanonicoXml(r.GerarXML().toUtf8()).isEmpty());
}
