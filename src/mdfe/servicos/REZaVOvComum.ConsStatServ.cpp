/*
 * Builds the service-status request by joining text, without an XML library, and names its file by
 * the current local time. The constructor takes what shapes the root element and whether cUF is
 * written. The tpAmb and cUF fields are read when GerarXML runs, so they must be set before that
 * call.
 */
#include "servicos/REZaVOvComum.ConsStatServ.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

QString EscaparTextoXml(const QString &valor)
{
    QString r;
    r.reserve(valor.size());
    for (const QChar c : valor) {
        switch (c.unicode()) {
        case u'&': r += u"&amp;"_s; break;
        case u'<': r += u"&lt;"_s; break;
        case u'>': r += u"&gt;"_s; break;
        case u'"': r += u"&quot;"_s; break;
        default: r += c;
        }
    }
    return r;
}

TConsStatServ::TConsStatServ(const QString &versao, const QString &nameSpace, const QString &tagGrupoMsg, bool gerarcUF)
    : Versao(versao), NameSpace(nameSpace), tagGrupoMsg(tagGrupoMsg), GerarcUF(gerarcUF)
{ }

QString TConsStatServ::GerarXML() const
{
    const QString raiz = u"consStatServ"_s + tagGrupoMsg;
    // Versao is escaped, but NameSpace is already a whole attribute whose quotes must stay as they
    // are.
    QString xml = u"<"_s + raiz + u" "_s + NameSpace + u" versao=\""_s + EscaparTextoXml(Versao) + u"\">"_s;
    xml += u"<tpAmb>"_s + TipoAmbienteToStr(tpAmb) + u"</tpAmb>"_s;
    if (GerarcUF)
        xml += u"<cUF>"_s + QString::number(cUF) + u"</cUF>"_s;
    xml += u"<xServ>STATUS</xServ></"_s + raiz + u">"_s;
    return xml;
}

QString TConsStatServ::ObterNomeArquivo() const
{
    return QDateTime::currentDateTime().toString(u"yyyyMMddhhmmss"_s) + u"-ped-sta.xml"_s;
}
