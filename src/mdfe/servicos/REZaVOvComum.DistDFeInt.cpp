/*
 * Builds the distribution request and holds the two conversions between an NSU's text and its
 * number, which the reader of the answers shares. GerarXML first normalises the document number,
 * then picks one of three queries from the fields the caller set, and last wraps it in the tag
 * names given to the constructor. Passing an NSU through both conversions is what gives it its 15
 * digits.
 */
#include "servicos/REZaVOvComum.DistDFeInt.h"

#include "servicos/REZaVOvComum.ConsStatServ.h"

#include <QDateTime>

using namespace Qt::StringLiterals;

namespace {
// An NSU as a whole number of 15 digits with leading zeros; a text that is no number counts as 0.
QString NsuQuinzeDigitos(const QString &texto)
{
    return TextoNSU(NumeroNSU(texto).value_or(0));
}
} // namespace

std::optional<qulonglong> NumeroNSU(const QString &nsu)
{
    const QString t = nsu.trimmed();
    // Fifteen digits stay far below the qulonglong maximum, so the conversion at the end cannot
    // overflow.
    if (t.isEmpty() || t.size() > 15)
        return std::nullopt;
    for (const QChar c : t)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    return t.toULongLong();
}

QString TextoNSU(qulonglong valor)
{
    return u"%1"_s.arg(valor, 15, 10, QChar(u'0'));
}

TDistDFeInt::TDistDFeInt(const QString &versao, const QString &nameSpace, const QString &tagGrupoMsg,
                         const QString &tagconsChDFe, const QString &tagchDFe, bool gerarcUFAutor)
    : m_versao(versao), m_nameSpace(nameSpace), m_tagGrupoMsg(tagGrupoMsg), m_tagconsChDFe(tagconsChDFe),
      m_tagchDFe(tagchDFe), m_gerarcUFAutor(gerarcUFAutor)
{ }

QString TDistDFeInt::GerarXML()
{
    QString documento;
    for (const QChar c : CNPJCPF.trimmed())
        if ((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'))
            documento += c.toUpper();
    // Up to 11 characters go out as CPF and longer values as a 14-character CNPJ: 9 digits gain
    // two leading zeros, 13 gain one, and 16 lose their last two. An empty value stays empty and
    // goes out as an empty CPF element.
    if (!documento.isEmpty() && documento.size() <= 11)
        documento = documento.rightJustified(11, u'0');
    else if (!documento.isEmpty() && documento.size() != 14)
        documento = documento.size() > 14 ? documento.left(14) : documento.rightJustified(14, u'0');
    CNPJCPF = documento;
    const QString tagDocumento = documento.size() == 14 ? u"CNPJ"_s : u"CPF"_s;

    QString consulta;
    // NSU wins over Chave, and ultNSU is used when both are empty; an empty ultNSU becomes 15
    // zeros.
    if (!NSU.isEmpty())
        consulta = u"<consNSU><NSU>"_s + NsuQuinzeDigitos(NSU) + u"</NSU></consNSU>"_s;
    else if (!Chave.isEmpty())
        consulta = u'<' + m_tagconsChDFe + u"><"_s + m_tagchDFe + u'>' + EscaparTextoXml(Chave) + u"</"_s
            + m_tagchDFe + u"></"_s + m_tagconsChDFe + u'>';
    else
        consulta = u"<distNSU><ultNSU>"_s + NsuQuinzeDigitos(ultNSU) + u"</ultNSU></distNSU>"_s;

    QString xml;
    if (!m_tagGrupoMsg.isEmpty())
        xml += u'<' + m_tagGrupoMsg + u'>';
    xml += u"<distDFeInt "_s + m_nameSpace + u" versao=\""_s + m_versao + u"\"><tpAmb>"_s + TipoAmbienteToStr(tpAmb)
        + u"</tpAmb>"_s;
    if (m_gerarcUFAutor && cUFAutor > 0)
        xml += u"<cUFAutor>"_s + QString::number(cUFAutor) + u"</cUFAutor>"_s;
    xml += u'<' + tagDocumento + u'>' + EscaparTextoXml(documento) + u"</"_s + tagDocumento + u'>' + consulta
        + u"</distDFeInt>"_s;
    if (!m_tagGrupoMsg.isEmpty())
        xml += u"</"_s + m_tagGrupoMsg + u'>';
    return xml;
}

QString TDistDFeInt::ObterNomeArquivo() const
{
    return QDateTime::currentDateTime().toString(u"yyyyMMddHHmmss"_s) + u"-con-dist-dfe.xml"_s;
}
