/*
 * Turns the answer text in XmlRetorno into the fields of the batch answer. A caller sets
 * XmlRetorno, calls LerXml and reads the fields and the receipt only afterwards. The values are
 * assigned one after another straight into the object, with no staging copy.
 */
#include "servicos/REZaVOvComum.RetEnvio.h"

#include "ZORoXmlReader.h"

using namespace Qt::StringLiterals;

bool TretEnvDFe::LerXml()
{
    if (XmlRetorno.isEmpty())
        return false;
    try {
        TZORoXmlDocument doc;
        doc.LoadFromXml(XmlRetorno);
        const TZORoXmlNode *raiz = doc.Root();
        // A document without a root still counts as read: the result is true and the fields stay
        // as they were.
        if (!raiz)
            return true;
        const TZORoXMLNodeList &filhos = raiz->Childrens();
        versao = ObterConteudoAtributo(raiz->Attributes().Items(u"versao"_s));
        tpAmb = StrToTipoAmbiente(ObterConteudoTag(filhos.FindAnyNs(u"tpAmb"_s), tcStr).toString());
        cUF = ObterConteudoTag(filhos.FindAnyNs(u"cUF"_s), tcInt).toInt();
        verAplic = ObterConteudoTag(filhos.FindAnyNs(u"verAplic"_s), tcStr).toString();
        cStat = ObterConteudoTag(filhos.FindAnyNs(u"cStat"_s), tcInt).toInt();
        xMotivo = ObterConteudoTag(filhos.FindAnyNs(u"xMotivo"_s), tcStr).toString();
        // The receipt group is optional. Without it the answer still reads as true, and infRec
        // keeps what it held before.
        if (const TZORoXmlNode *rec = filhos.FindAnyNs(u"infRec"_s)) {
            const TZORoXMLNodeList &r = rec->Childrens();
            m_infRec->nRec = ObterConteudoTag(r.FindAnyNs(u"nRec"_s), tcStr).toString();
            m_infRec->dhRecbto = ObterConteudoTag(r.FindAnyNs(u"dhRecbto"_s), tcDatHor).value<TDateTime>();
            m_infRec->tMed = ObterConteudoTag(r.FindAnyNs(u"tMed"_s), tcInt).toInt();
        }
        return true;
    } catch (const std::exception &) {
        return false;
    }
}
