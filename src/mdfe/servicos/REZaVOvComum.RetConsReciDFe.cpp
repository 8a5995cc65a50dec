/*
 * Reads the answer to a receipt query into plain fields and a list of protocols. LerXML works on
 * XmlRetorno, which the caller must set first, copies the root's values and then adds one list
 * item per protocol element found. A std::exception on the way ends the reading with false, so the
 * fields can then be partly new and partly old.
 */
#include "servicos/REZaVOvComum.RetConsReciDFe.h"

#include "ZORoXmlReader.h"

using namespace Qt::StringLiterals;

namespace {
QString Texto(const TZORoXMLNodeList &filhos, const QString &nome)
{
    return ObterConteudoTag(filhos.FindAnyNs(nome), tcStr).toString();
}

int Inteiro(const TZORoXMLNodeList &filhos, const QString &nome)
{
    return ObterConteudoTag(filhos.FindAnyNs(nome), tcInt).toInt();
}
} // namespace

void TRetConsReciDFe::SetProtDFe(const TProtDFeCollection &origem)
{
    // Without this test, Clear would empty the source before the loop copies from it.
    if (&origem == &m_protDFe)
        return;
    m_protDFe.Clear();
    for (const TProtDFeCollectionItem &item : origem)
        m_protDFe.New() = item;
}

bool TRetConsReciDFe::LerXML()
{
    // Empty text counts as read: the result is true and the earlier values stay.
    if (XmlRetorno.isEmpty())
        return true;
    try {
        TZORoXmlDocument doc;
        doc.LoadFromXml(XmlRetorno);
        const TZORoXmlNode *raiz = doc.Root();
        if (!raiz)
            return true;
        const TZORoXMLNodeList &filhos = raiz->Childrens();
        versao = ObterConteudoAtributo(raiz->Attributes().Items(u"versao"_s));
        tpAmb = StrToTipoAmbiente(Texto(filhos, u"tpAmb"_s));
        verAplic = Texto(filhos, u"verAplic"_s);
        nRec = Texto(filhos, u"nRec"_s);
        cStat = Inteiro(filhos, u"cStat"_s);
        xMotivo = Texto(filhos, u"xMotivo"_s);
        cUF = Inteiro(filhos, u"cUF"_s);
        cMsg = Inteiro(filhos, u"cMsg"_s);
        xMsg = Texto(filhos, u"xMsg"_s);

        m_protDFe.Clear();
        // The group suffix picks the element, so with MDFe this finds protMDFe, and the key below
        // is read from chMDFe.
        for (const TZORoXmlNode *prot : filhos.FindAllAnyNs(u"prot"_s + m_tagGrupoMsg)) {
            TProtDFeCollectionItem &item = m_protDFe.New();
            // Stored before infProt is looked for, so a protocol without that element still keeps
            // its text.
            item.XMLprotDFe = prot->OuterXmlNoEscopo();
            const TZORoXmlNode *inf = prot->Childrens().FindAnyNs(u"infProt"_s);
            if (!inf)
                continue;
            const TZORoXMLNodeList &c = inf->Childrens();
            item.Id = ObterConteudoAtributo(inf->Attributes().Items(u"Id"_s));
            item.tpAmb = StrToTipoAmbiente(Texto(c, u"tpAmb"_s));
            item.verAplic = Texto(c, u"verAplic"_s);
            item.chDFe = Texto(c, u"ch"_s + m_tagGrupoMsg);
            item.dhRecbto = ObterConteudoTag(c.FindAnyNs(u"dhRecbto"_s), tcDatHor).value<TDateTime>();
            item.nProt = Texto(c, u"nProt"_s);
            item.digVal = Texto(c, u"digVal"_s);
            item.cStat = Inteiro(c, u"cStat"_s);
            item.xMotivo = Texto(c, u"xMotivo"_s);
            item.cMSg = Inteiro(c, u"cMsg"_s);
            item.xMsg = Texto(c, u"xMsg"_s);
        }
        return true;
    } catch (const std::exception &) {
        return false;
    }
}
