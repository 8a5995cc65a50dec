/*
 * Fills in the base class's call steps: the version looked up with the URL goes into the header's
 * versaoDados, and the answer is reduced to its result element.
 */
#include "ChamadaMDFe.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

void TChamadaMDFe::DefinirURL()
{
    double versao = 0;
    m_componente.LerServicoDeParams(m_layout, versao, URL);
    // Two fixed decimals, so 3 is sent as 3.00.
    VersaoServico = QString::number(versao, 'f', 2);
}

void TChamadaMDFe::DefinirServicoEAction()
{
    Servico = ObterUrlWsdl() + m_servico;
    SoapAction = Servico + u'/' + m_operacao;
}

QString TChamadaMDFe::GerarVersaoDadosSoap()
{
    return u"<versaoDados>"_s + VersaoServico + u"</versaoDados>"_s;
}

QString TChamadaMDFe::GerarUFSoap()
{
    return cUF ? u"<cUF>%1</cUF>"_s.arg(cUF) : TDFeWebService::GerarUFSoap();
}

bool TChamadaMDFe::TratarResposta()
{
    const QRegularExpression elemento(u"<(?:\\w+:)?%1\\b[^>]*>(.*)</(?:\\w+:)?%1>"_s.arg(m_resultado),
                                      QRegularExpression::DotMatchesEverythingOption);
    RetWS = elemento.match(RetornoWS).captured(1).trimmed();
    if (RetWS.startsWith(u"&lt;"_s)) {
        RetWS.replace(u"&lt;"_s, u"<"_s).replace(u"&gt;"_s, u">"_s).replace(u"&quot;"_s, u"\""_s);
        // Last, so only one level is unescaped: &amp;lt; ends as &lt;, not as <.
        RetWS.replace(u"&amp;"_s, u"&"_s);
    }
    // No matching element leaves RetWS empty, hence false.
    return !RetWS.isEmpty();
}
