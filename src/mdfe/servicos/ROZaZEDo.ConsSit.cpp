/*
 * Builds the situation query of one manifest and the name of its request file.
 */
#include "servicos/ROZaZEDo.ConsSit.h"

#include "REZaVOvUtil.h"
#include "servicos/REZaVOvComum.ConsStatServ.h"

using namespace Qt::StringLiterals;

QString TConsSitMDFe::GerarXML() const
{
    // Versao and chMDFe are free text, so both are escaped to keep the XML well formed.
    return u"<consSitMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\""_s + EscaparTextoXml(Versao)
        + u"\"><tpAmb>"_s + TipoAmbienteToStr(tpAmb) + u"</tpAmb><xServ>CONSULTAR</xServ><chMDFe>"_s
        + EscaparTextoXml(chMDFe) + u"</chMDFe></consSitMDFe>"_s;
}

QString TConsSitMDFe::ObterNomeArquivo() const
{
    return ExtrairChaveAcesso(chMDFe) + u"-ped-sit.xml"_s;
}
