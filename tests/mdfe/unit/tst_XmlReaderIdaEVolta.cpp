// The reader against the writer: what one writes the other reads back.
#include "documento/ROZaZEDo.IniWriter.h"
#include "documento/ROZaZEDo.XmlReader.h"
#include "tst_XmlWriterDados.h"

#include "REZaVOvUtil.h"
#include "TestSupport.h"
#include "util/FiltroTexto.h"

#include <functional>
#include <optional>
#include <tuple>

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

// A wall time of 4 November 2018 before one o'clock, which Sao Paulo's clock skipped (summer
// time began at midnight). Built without the local zone.
TDateTime NoSaltoDoRelogio(const QTime &hora)
{
    return TDateTime(TDateTime::FromDate(QDate(2018, 11, 4)).Value() + TDateTime::FromTime(hora).Value());
}

// Every date and time in the skipped hour: they used to be written empty and read as the zero
// date under that zone.
void PreencheNoSaltoDoRelogio(TMDFe &m)
{
    PreencheRodoviario(m);
    m.Ide.dhEmi = NoSaltoDoRelogio(QTime(0, 30));
    m.Ide.dhIniViagem = NoSaltoDoRelogio(QTime(0, 0));
    for (auto &pag : m.rodo.infANTT.infPag)
        for (auto &prazo : pag.infPrazo)
            prazo.dVenc = NoSaltoDoRelogio(QTime(0, 0));
    if (!m.procMDFe.nProt.isEmpty())
        m.procMDFe.dhRecbto = NoSaltoDoRelogio(QTime(0, 45, 10));
}

struct CasoIdaVolta {
    const char *nome;
    std::function<void(TMDFe &)> preenche;
    bool processado;
};

// Each case under each process time zone.
class XmlReaderIdaEVolta : public XmlWriterTest,
                           public ::testing::WithParamInterface<std::tuple<CasoIdaVolta, const char *>>
{
protected:
    void SetUp() override
    {
        m_zona.emplace(std::get<1>(GetParam()));
        XmlWriterTest::SetUp();
        const CasoIdaVolta &caso = std::get<0>(GetParam());
        if (caso.processado)
            PreencheProtocolo(m_mdfe);
        caso.preenche(m_mdfe);
    }
    void TearDown() override
    {
        XmlWriterTest::TearDown();
        m_zona.reset();
    }

    static void Le(TMDFe &m, const QByteArray &xml)
    {
        TMDFeXmlReader leitor(&m);
        leitor.SetArquivo(QString::fromUtf8(xml));
        ASSERT_TRUE(leitor.LerXml());
    }

private:
    std::optional<ZonaDoProcesso> m_zona;
};

TEST_P(XmlReaderIdaEVolta, XmlLidoEEscritoDeNovoSaiIgual)
{
    TMDFeXmlWriter writer(m_mdfe);
    const QByteArray xml = Gera(writer);
    const TDateTime emissao = m_mdfe.Ide.dhEmi;
    EXPECT_EQ(Texto(xml, u"//m:ide/m:dhEmi"_s).left(19),
              emissao.Date().toString(u"yyyy-MM-dd"_s) + u'T' + emissao.Time().toString(u"HH:mm:ss"_s));

    TMDFe lido;
    Le(lido, xml);
    EXPECT_EQ(lido.Ide.dhEmi, emissao);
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

INSTANTIATE_TEST_SUITE_P(
    Modais, XmlReaderIdaEVolta,
    ::testing::Combine(::testing::Values(CasoIdaVolta{"rodoviario", PreencheRodoviario, false},
                                         CasoIdaVolta{"rodoviario_processado", PreencheRodoviario, true},
                                         CasoIdaVolta{"aereo", PreencheAereo, false},
                                         CasoIdaVolta{"aereo_processado", PreencheAereo, true},
                                         CasoIdaVolta{"aquaviario", PreencheAquaviario, false},
                                         CasoIdaVolta{"aquaviario_processado", PreencheAquaviario, true},
                                         CasoIdaVolta{"ferroviario", PreencheFerroviario, false},
                                         CasoIdaVolta{"ferroviario_processado", PreencheFerroviario, true},
                                         CasoIdaVolta{"salto_do_relogio", PreencheNoSaltoDoRelogio, false},
                                         CasoIdaVolta{"salto_do_relogio_processado", PreencheNoSaltoDoRelogio, true}),
                       ::testing::Values("UTC", "America/Sao_Paulo")),
    [](const auto &info) {
        const bool utc = std::get<1>(info.param)[0] == 'U';
        return std::string(std::get<0>(info.param).nome) + (utc ? "_UTC" : "_Sao_Paulo");
    });

} // namespace
