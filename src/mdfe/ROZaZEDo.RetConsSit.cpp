/*
 * Reads the XML answer about the situation of an MDF-e into this object: the general status first,
 * then the protocol, then the events. The protocol goes to the object the constructor made and is
 * read only for certain status codes. Each event becomes an item of a new collection and is parsed
 * by its own TRetEventoMDFe. LerXml reports failure by returning false, and values stored before
 * the failure remain.
 */
#include "ROZaZEDo.RetConsSit.h"

#include "ROZaZEDo.Classes.h"
#include "ZORoXmlReader.h"

using namespace Qt::StringLiterals;

namespace {
const TZORoXmlNode *Filho(const TZORoXmlNode *no, const QString &nome)
{
    return no ? no->Childrens().FindAnyNs(nome) : nullptr;
}

QString Texto(const TZORoXmlNode *no, const QString &nome)
{
    return ObterConteudoTag(Filho(no, nome), tcStr).toString();
}

int Inteiro(const TZORoXmlNode *no, const QString &nome)
{
    return ObterConteudoTag(Filho(no, nome), tcInt).toInt();
}

TDateTime DataHora(const TZORoXmlNode *no, const QString &nome)
{
    return ObterConteudoTag(Filho(no, nome), tcDatHor).value<TDateTime>();
}
} // namespace

// LerXml dereferences m_protMDFe without a test, so it has to exist from construction on.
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
        verAplic = Texto(raiz, u"verAplic"_s);
        tpAmb = StrToTipoAmbiente(Texto(raiz, u"tpAmb"_s));
        cUF = Inteiro(raiz, u"cUF"_s);
        cStat = Inteiro(raiz, u"cStat"_s);
        xMotivo = Texto(raiz, u"xMotivo"_s);
        chMDFe = Texto(raiz, u"chMDFe"_s);

        const TZORoXmlNode *prot = Filho(raiz, u"protMDFe"_s);
        // With another status, or without protMDFe, the protocol members keep what they held,
        // including data from an earlier reading.
        if ((cStat == 100 || cStat == 101 || cStat == 132) && prot) {
            XMLprotMDFe = prot->OuterXml();
            if (const TZORoXmlNode *inf = Filho(prot, u"infProt"_s)) {
                TProcDFe &p = *m_protMDFe;
                p.tpAmb = StrToTipoAmbiente(Texto(inf, u"tpAmb"_s));
                p.verAplic = Texto(inf, u"verAplic"_s);
                p.chDFe = Texto(inf, u"chMDFe"_s);
                p.dhRecbto = DataHora(inf, u"dhRecbto"_s);
                p.nProt = Texto(inf, u"nProt"_s);
                p.digVal = Texto(inf, u"digVal"_s);
                p.cStat = Inteiro(inf, u"cStat"_s);
                p.xMotivo = Texto(inf, u"xMotivo"_s);
                if (const TZORoXmlNode *fisco = Filho(inf, u"infFisco"_s)) {
                    p.cMsg = Inteiro(fisco, u"cMsg"_s);
                    p.xMsg = Texto(fisco, u"xMsg"_s);
                }
            }
            if (const TZORoXmlNode *infra = Filho(prot, u"procInfraSA"_s)) {
                procInfraSA.nProtDTe = Texto(infra, u"nProtDTe"_s);
                procInfraSA.dhProt = DataHora(infra, u"dhProt"_s);
            }
        }

        // A new collection per reading keeps events from piling up; references to items of the old
        // one become invalid here.
        m_procEventoMDFe = std::make_unique<TRetEventoMDFeCollection>();
        for (const TZORoXmlNode *ev : raiz->Childrens().FindAllAnyNs(u"procEventoMDFe"_s)) {
            TRetEventoMDFe &r = m_procEventoMDFe->New().RetEventoMDFe;
            // The event's own XML is handed over as a separate document, so procEventoMDFe is the
            // root that TRetEventoMDFe looks for. Its result is ignored: an event that cannot be
            // read keeps its item and raw XML, and the rest of the answer still counts.
            r.XmlRetorno = ev->OuterXml();
            r.XML = r.XmlRetorno;
            (void)r.LerXml();
        }
        return true;
    } catch (const std::exception &) {
        return false;
    }
}
