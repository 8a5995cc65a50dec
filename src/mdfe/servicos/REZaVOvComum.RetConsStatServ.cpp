/*
 * Reads the service-status answer into the public fields, one child of the root after another.
 * LerXml works on XmlRetorno, which the caller must set first, and turns a std::exception into
 * false. The order of the assignments shows after such a failure, since the fields that come later
 * keep their earlier values.
 */
#include "servicos/REZaVOvComum.RetConsStatServ.h"

#include "ZORoXmlReader.h"

using namespace Qt::StringLiterals;

bool TRetConsStatServ::LerXml()
{
    // An empty answer is a failure here, while one that loads without a root is not.
    if (XmlRetorno.isEmpty())
        return false;
    try {
        TZORoXmlDocument doc;
        doc.LoadFromXml(XmlRetorno);
        const TZORoXmlNode *raiz = doc.Root();
        if (!raiz)
            return true;
        const auto filho = [raiz](const char16_t *nome) {
            return raiz->Childrens().FindAnyNs(QString::fromUtf16(nome));
        };
        versao = ObterConteudoAtributo(raiz->Attributes().Items(u"versao"_s));
        tpAmb = StrToTipoAmbiente(ObterConteudoTag(filho(u"tpAmb"), tcStr).toString());
        verAplic = ObterConteudoTag(filho(u"verAplic"), tcStr).toString();
        cStat = ObterConteudoTag(filho(u"cStat"), tcInt).toInt();
        xMotivo = ObterConteudoTag(filho(u"xMotivo"), tcStr).toString();
        cUF = ObterConteudoTag(filho(u"cUF"), tcInt).toInt();
        dhRecbto = ObterConteudoTag(filho(u"dhRecbto"), tcDatHor).value<TDateTime>();
        tMed = ObterConteudoTag(filho(u"tMed"), tcInt).toInt();
        dhRetorno = ObterConteudoTag(filho(u"dhRetorno"), tcDatHor).value<TDateTime>();
        xObs = ObterConteudoTag(filho(u"xObs"), tcStr).toString();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}
