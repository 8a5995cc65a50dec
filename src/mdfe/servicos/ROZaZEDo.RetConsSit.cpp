/*
 * Reads the answer to a situation query in three layers: the root's status, the protocol, and the
 * events attached to the manifest. The protocol goes into a TProcDFe that exists from
 * construction, while the event list is rebuilt by each read that gets that far. Every event is
 * handed as text to a TRetEventoMDFe of its own, which does the detailed parsing.
 */
#include "servicos/ROZaZEDo.RetConsSit.h"

#include "documento/ROZaZEDo.Classes.h"
#include "servicos/ROZaZEDo.LeituraRetorno.h"

using namespace Qt::StringLiterals;


TRetConsSitMDFe::TRetConsSitMDFe(const QString &versaoServico)
    : m_protMDFe(std::make_unique<TProcDFe>(versaoServico, u"xmlns=\""_s + kNamespaceMDFe.toString() + u'"',
                                            u"mdfeProc"_s, u"MDFe"_s))
{ }

bool TRetConsSitMDFe::LerXml()
{
    if (XmlRetorno.isEmpty())
        return false;
    try {
        TZORoXmlDocument doc;
        doc.LoadFromXml(XmlRetorno);
        const TZORoXmlNode *raiz = doc.Root();
        if (!raiz)
            return false;
        versao = ObterConteudoAtributo(raiz->Attributes().Items(u"versao"_s));
        verAplic = LeituraRetorno::Texto(raiz, u"verAplic"_s);
        tpAmb = StrToTipoAmbiente(LeituraRetorno::Texto(raiz, u"tpAmb"_s));
        cUF = LeituraRetorno::Inteiro(raiz, u"cUF"_s);
        cStat = LeituraRetorno::Inteiro(raiz, u"cStat"_s);
        xMotivo = LeituraRetorno::Texto(raiz, u"xMotivo"_s);
        // The answer carries the key only inside the protocol.
        const TZORoXmlNode *prot = LeituraRetorno::Filho(raiz, u"protMDFe"_s);
        const TZORoXmlNode *infProt = LeituraRetorno::Filho(prot, u"infProt"_s);
        // This read does not depend on cStat, so the key is filled even when the status test below
        // leaves the protocol object alone.
        chMDFe = LeituraRetorno::Texto(infProt, u"chMDFe"_s);
        if (const TZORoXmlNode *infra = LeituraRetorno::Filho(raiz, u"procInfraSA"_s)) {
            procInfraSA.nProtDTe = LeituraRetorno::Texto(infra, u"nProtDTe"_s);
            procInfraSA.dhProt = LeituraRetorno::Data(infra, u"dhProt"_s);
        }

        // The status is that of the query, not the protocol's own cStat. With another status, say
        // 100 replaced by 104, protMDFe and XMLprotMDFe keep what an earlier read put there.
        if ((cStat == 100 || cStat == 101 || cStat == 132) && prot) {
            XMLprotMDFe = prot->OuterXmlNoEscopo();
            if (infProt) {
                TProcDFe &p = *m_protMDFe;
                p.tpAmb = StrToTipoAmbiente(LeituraRetorno::Texto(infProt, u"tpAmb"_s));
                p.verAplic = LeituraRetorno::Texto(infProt, u"verAplic"_s);
                p.chDFe = LeituraRetorno::Texto(infProt, u"chMDFe"_s);
                p.dhRecbto = LeituraRetorno::Data(infProt, u"dhRecbto"_s);
                p.nProt = LeituraRetorno::Texto(infProt, u"nProt"_s);
                p.digVal = LeituraRetorno::Texto(infProt, u"digVal"_s);
                p.cStat = LeituraRetorno::Inteiro(infProt, u"cStat"_s);
                p.xMotivo = LeituraRetorno::Texto(infProt, u"xMotivo"_s);
                if (const TZORoXmlNode *fisco = LeituraRetorno::Filho(infProt, u"infFisco"_s)) {
                    p.cMsg = LeituraRetorno::Inteiro(fisco, u"cMsg"_s);
                    p.xMsg = LeituraRetorno::Texto(fisco, u"xMsg"_s);
                }
            }
        }

        // Made anew so that a second read does not pile events on the first one's; a pointer
        // obtained from procEventoMDFe earlier is no longer valid.
        m_procEventoMDFe = std::make_unique<TRetEventoMDFeCollection>();
        for (const TZORoXmlNode *ev : raiz->Childrens().FindAllAnyNs(u"procEventoMDFe"_s)) {
            TRetEventoMDFe &r = m_procEventoMDFe->New().RetEventoMDFe;
            r.XmlRetorno = ev->OuterXml();
            // The result is dropped on purpose of the flow: an event that cannot be read stays in
            // the list with its XML and does not fail the whole answer.
            r.XML = r.XmlRetorno;
            (void)r.LerXml();
        }
        return true;
    } catch (const std::exception &) {
        return false;
    }
}
