// The reader against the writer: what one writes the other reads back.
#include "ROZaZEDo.IniWriter.h"
#include "ROZaZEDo.XmlReader.h"
#include "tst_XmlWriterDados.h"

#include "REZaVOvUtil.h"
#include "TestSupport.h"
#include "util/FiltroTexto.h"

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The members as the writer puts them into the XML: digits only, keys without
// their prefix, free text without accents and with ";" for a line break.
void NaFormaEscrita(TMDFe &m)
{
    m.emit_.IE = SomenteNumeros(m.emit_.IE);
    m.emit_.enderEmit.fone = SomenteNumeros(m.emit_.enderEmit.fone);
    m.rodo.infANTT.RNTRC = SomenteNumeros(m.rodo.infANTT.RNTRC);
    for (auto &mun : m.infDoc.infMunDescarga) {
        for (auto &doc : mun.infCTe)
            doc.chCTe = ExtrairChaveAcesso(doc.chCTe);
        for (auto &doc : mun.infNFe)
            doc.chNFe = ExtrairChaveAcesso(doc.chNFe);
        for (auto &doc : mun.infMDFeTransp)
            doc.chMDFe = ExtrairChaveAcesso(doc.chMDFe);
    }
    m.infAdic.infCpl = RemoverAcentos(m.infAdic.infCpl).replace(u'\n', u';');
}

struct CasoIdaVolta {
    const char *nome;
    std::function<void(TMDFe &)> preenche;
    bool processado;
};

class XmlReaderIdaEVolta : public XmlWriterTest, public ::testing::WithParamInterface<CasoIdaVolta>
{
protected:
    void SetUp() override
    {
        XmlWriterTest::SetUp();
        GetParam().preenche(m_mdfe);
        if (GetParam().processado)
            PreencheProtocolo(m_mdfe);
    }

    static void Le(TMDFe &m, const QByteArray &xml)
    {
        TMDFeXmlReader leitor(&m);
        leitor.SetArquivo(QString::fromUtf8(xml));
        ASSERT_TRUE(leitor.LerXml());
    }
};

TEST_P(XmlReaderIdaEVolta, XmlLidoEEscritoDeNovoSaiIgual)
{
    TMDFeXmlWriter writer(m_mdfe);
    const QByteArray xml = Gera(writer);

    TMDFe lido;
    Le(lido, xml);
    TMDFeXmlWriter outro(lido);
    EXPECT_EQ(Gera(outro), xml);
}

TEST_P(XmlReaderIdaEVolta, ModeloEscritoELidoVoltaIgual)
{
    TMDFeXmlWriter writer(m_mdfe);
    const QByteArray xml = Gera(writer);
    TMDFe lido;
    Le(lido, xml);

    NaFormaEscrita(m_mdfe);
    // The INI text carries every member but the few checked below, so equal texts
    // mean equal models.
    const QStringList obtido = TMDFeIniWriter(&lido).GravarIni().split(u"\r\n"_s);
    const QStringList esperado = TMDFeIniWriter(&m_mdfe).GravarIni().split(u"\r\n"_s);
    ASSERT_EQ(obtido.size(), esperado.size());
    for (qsizetype i = 0; i < esperado.size(); ++i)
        EXPECT_EQ(obtido[i], esperado[i]);
    EXPECT_EQ(lido.Ide.tpAmb, m_mdfe.Ide.tpAmb);
    EXPECT_EQ(lido.Ide.cDV, m_mdfe.Ide.cDV);
    EXPECT_EQ(lido.tot.qCT, m_mdfe.tot.qCT);
    EXPECT_EQ(lido.tot.qNF, m_mdfe.tot.qNF);
    EXPECT_EQ(lido.infMDFeSupl.qrCodMDFe, m_mdfe.infMDFeSupl.qrCodMDFe);
    EXPECT_EQ(lido.signature.DigestValue, m_mdfe.signature.DigestValue);
    EXPECT_EQ(lido.signature.SignatureValue, m_mdfe.signature.SignatureValue);
    EXPECT_EQ(lido.signature.X509Certificate, m_mdfe.signature.X509Certificate);
    EXPECT_EQ(lido.signature.URI, m_mdfe.signature.URI);
    EXPECT_EQ(lido.procMDFe.nProt, m_mdfe.procMDFe.nProt);
    EXPECT_EQ(lido.procMDFe.dhRecbto, m_mdfe.procMDFe.dhRecbto);
    EXPECT_EQ(lido.procMDFe.digVal, m_mdfe.procMDFe.digVal);
}

INSTANTIATE_TEST_SUITE_P(Modais, XmlReaderIdaEVolta,
                         ::testing::Values(CasoIdaVolta{"rodoviario", PreencheRodoviario, false},
                                           CasoIdaVolta{"rodoviario_processado", PreencheRodoviario, true},
                                           CasoIdaVolta{"aereo", PreencheAereo, false},
                                           CasoIdaVolta{"aereo_processado", PreencheAereo, true},
                                           CasoIdaVolta{"aquaviario", PreencheAquaviario, false},
                                           CasoIdaVolta{"aquaviario_processado", PreencheAquaviario, true},
                                           CasoIdaVolta{"ferroviario", PreencheFerroviario, false},
                                           CasoIdaVolta{"ferroviario_processado", PreencheFerroviario, true}),
                         [](const auto &info) { return std::string(info.param.nome); });

} // namespace
