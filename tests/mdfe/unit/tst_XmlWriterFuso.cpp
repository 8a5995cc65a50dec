// The offset of the date-times the writer sends when nothing chose a time zone.
#include "documento/ROZaZEDo.XmlReader.h"
#include "tst_XmlWriterDados.h"

#include "REZaVOv.h"
#include "REZaVOvConfiguracoes.h"
#include "TestSupport.h"
#include "util/FusoHorario.h"

using namespace Qt::StringLiterals;

namespace {

// On a machine in UTC the default used to be the machine's zone, so dhEmi ended "+00:00".
TEST(TMDFeXmlWriterFuso, SemConfiguracaoUsaOFusoDaUFDoEmissor)
{
    const ZonaDoProcesso utc("UTC");
    const struct {
        int cUF;
        QString offset;
    } casos[] = {{35, u"-03:00"_s}, {13, u"-04:00"_s}, {12, u"-05:00"_s}};
    const auto componente = TREZaVOv::Novo<TREZaVOv>();
    for (const bool peloComponente : {false, true}) {
        // The process-wide setting as a fresh process has it, or as a fresh component sets it.
        DefinirFusoHorario({});
        if (peloComponente)
            AplicaFusoHorario(componente->Configuracoes().WebServices().TimeZoneConf);
        for (const auto &caso : casos) {
            SCOPED_TRACE(u"cUF %1, componente %2"_s.arg(caso.cUF).arg(peloComponente).toStdString());
            TMDFe m;
            PreencheRodoviario(m);
            m.Ide.cUF = caso.cUF;
            TMDFeXmlWriter writer(m);
            ASSERT_TRUE(writer.GerarXml());
            const QByteArray xml = writer.Document().Xml();
            EXPECT_EQ(Texto(xml, u"//m:ide/m:dhEmi"_s), u"2024-03-05T14:07:09"_s + caso.offset);
        }
    }
    DefinirFusoHorario({});
}

// A document of another system keeps its instants: a Mato Grosso do Sul manifest at 10:41-03:00
// used to come back as 10:41-04:00, an hour later.
class TMDFeXmlWriterOffsetLido : public XmlWriterTest
{ };

TEST_F(TMDFeXmlWriterOffsetLido, MesmoInstanteNoFusoDoEstado)
{
    const struct
    {
        const char *nome;
        int cUF;
        TConfigFusoHorario fusoDoDocumento; // the offset the other system wrote
        TDateTime emissao;
        QString esperado; // dhEmi written again, by the state's zone
        int offsetLido;
    } casos[] = {
        {"MS lido a -03:00",
         50,
         {TModoFusoHorario::tmManual, u"-03:00"_s},
         TDateTime::Encode(2024, 3, 5, 10, 41),
         u"2024-03-05T09:41:00-04:00"_s,
         -3 * 3600},
        {"MS com o offset do estado",
         50,
         {},
         TDateTime::Encode(2024, 3, 5, 10, 41),
         u"2024-03-05T10:41:00-04:00"_s,
         -4 * 3600},
        {"SP lido em UTC",
         35,
         {TModoFusoHorario::tmManual, u"+00:00"_s},
         TDateTime::Encode(2024, 3, 5, 10, 41),
         u"2024-03-05T07:41:00-03:00"_s,
         0},
        {"AC lido a -03:00, dia anterior",
         12,
         {TModoFusoHorario::tmManual, u"-03:00"_s},
         TDateTime::Encode(2024, 3, 5, 1, 0),
         u"2024-03-04T23:00:00-05:00"_s,
         -3 * 3600},
        // Near a month's end the state's zone moves the date across it: the key's year and month
        // follow the dhEmi written.
        {"AC lido a -03:00, mês anterior",
         12,
         {TModoFusoHorario::tmManual, u"-03:00"_s},
         TDateTime::Encode(2024, 4, 1, 1, 30),
         u"2024-03-31T23:30:00-05:00"_s,
         -3 * 3600},
        {"SP lido a -05:00, ano seguinte",
         35,
         {TModoFusoHorario::tmManual, u"-05:00"_s},
         TDateTime::Encode(2024, 12, 31, 23, 30),
         u"2025-01-01T01:30:00-03:00"_s,
         -5 * 3600},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        TMDFe origem;
        PreencheFerroviario(origem);
        PreencheProtocolo(origem);
        origem.Ide.cUF = c.cUF;
        origem.Ide.dhEmi = c.emissao;
        origem.Ide.dhIniViagem = c.emissao;
        origem.ferrov.dhTrem = c.emissao;
        origem.procMDFe.dhRecbto = c.emissao;
        DefinirFusoHorario(c.fusoDoDocumento);
        TMDFeXmlWriter outroSistema(origem);
        const QByteArray documento = Gera(outroSistema);

        DefinirFusoHorario({TModoFusoHorario::tmPorUF, {}});
        TMDFe lido;
        TMDFeXmlReader leitor(&lido);
        leitor.SetArquivo(QString::fromUtf8(documento));
        ASSERT_TRUE(leitor.LerXml());
        // The reader keeps the clock time as written, and its offset.
        EXPECT_EQ(lido.Ide.dhEmi, c.emissao);
        EXPECT_EQ(lido.Ide.offsetDhEmi, c.offsetLido);
        TMDFeXmlWriter writer(lido);
        const QByteArray xml = Gera(writer);
        for (const QString &caminho :
             {u"//m:ide/m:dhEmi"_s, u"//m:ide/m:dhIniViagem"_s, u"//m:trem/m:dhTrem"_s, u"//m:infProt/m:dhRecbto"_s})
            EXPECT_EQ(Texto(xml, caminho), c.esperado) << caminho.toStdString();
        EXPECT_EQ(writer.ChaveMDFe().mid(2, 4), c.esperado.mid(2, 2) + c.esperado.mid(5, 2));
    }
}

} // namespace
