/*
 * Turns the answer text in XmlRetorno into fields: the root's version and status values first,
 * then one list item with key and protocol for each infMDFe child. LerXml is the way in, so
 * XmlRetorno has to be filled before it is called.
 */
#include "servicos/ROZaZEDo.RetConsNaoEnc.h"

#include "servicos/ROZaZEDo.LeituraRetorno.h"

using namespace Qt::StringLiterals;

bool TRetConsMDFeNaoEnc::LerXml()
{
    if (XmlRetorno.isEmpty())
        return false;
    try {
        TZORoXmlDocument doc;
        doc.LoadFromXml(XmlRetorno);
        const TZORoXmlNode *raiz = doc.Root();
        // A document without a root counts as read, with the fields and the list left as they
        // were.
        if (!raiz)
            return true;
        versao = ObterConteudoAtributo(raiz->Attributes().Items(u"versao"_s));
        verAplic = LeituraRetorno::Texto(raiz, u"verAplic"_s);
        tpAmb = StrToTipoAmbiente(LeituraRetorno::Texto(raiz, u"tpAmb"_s));
        cUF = LeituraRetorno::Inteiro(raiz, u"cUF"_s);
        cStat = LeituraRetorno::Inteiro(raiz, u"cStat"_s);
        xMotivo = LeituraRetorno::Texto(raiz, u"xMotivo"_s);
        // A fresh list replaces the one of an earlier read, so a pointer taken from InfMDFe before
        // this call is no longer valid.
        m_infMDFe = std::make_unique<TRetInfMDFeCollection>();
        for (const TZORoXmlNode *inf : raiz->Childrens().FindAll(u"infMDFe"_s)) {
            // A parsed name carries no prefix: the written form tells.
            if (!inf->OuterXml().startsWith(u"<infMDFe"_s))
                continue;
            TRetInfMDFeCollectionItem &item = m_infMDFe->New();
            item.chMDFe = LeituraRetorno::Texto(inf, u"chMDFe"_s);
            item.nProt = LeituraRetorno::Texto(inf, u"nProt"_s);
        }
        return true;
    } catch (const std::exception &) {
        return false;
    }
}
