// The offset of the date-times the writer sends when nothing chose a time zone.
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

} // namespace
