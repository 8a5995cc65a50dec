/*
 * Builds the XML text of a receipt query and the file name that goes with it, both from the
 * object's current public fields.
 */
#include "servicos/REZaVOvComum.ConsReciDFe.h"

#include "servicos/REZaVOvComum.ConsStatServ.h"

using namespace Qt::StringLiterals;

TConsReciDFe::TConsReciDFe(const QString &versao, const QString &nameSpace, const QString &tagGrupoMsg)
    : Versao(versao), NameSpace(nameSpace), tagGrupoMsg(tagGrupoMsg)
{ }

QString TConsReciDFe::GerarXML() const
{
    const QString raiz = u"consReci"_s + tagGrupoMsg;
    // NameSpace goes in unescaped, as a complete attribute with its name, while Versao and nRec
    // are escaped as plain values.
    return u"<"_s + raiz + u" "_s + NameSpace + u" versao=\""_s + EscaparTextoXml(Versao) + u"\">"_s + u"<tpAmb>"_s
        + TipoAmbienteToStr(tpAmb) + u"</tpAmb>"_s + u"<nRec>"_s + EscaparTextoXml(nRec) + u"</nRec></"_s + raiz
        + u">"_s;
}

QString TConsReciDFe::ObterNomeArquivo() const
{
    QString digitos;
    for (const QChar c : nRec)
        if (c.isDigit())
            digitos += c;
    return digitos + u"-ped-rec.xml"_s;
}
