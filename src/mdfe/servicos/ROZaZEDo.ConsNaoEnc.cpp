/*
 * Builds the XML query for manifests still open, reducing the document to bare characters first.
 */
#include "servicos/ROZaZEDo.ConsNaoEnc.h"

#include "servicos/REZaVOvComum.ConsStatServ.h"

using namespace Qt::StringLiterals;

QString TConsMDFeNaoEnc::GerarXML() const
{
    QString documento;
    for (const QChar c : CNPJCPF)
        if (c.isLetterOrNumber())
            documento += c.toUpper();
    // Punctuation is gone before the count: "12.345.678/0001-95" leaves 14 characters and goes as
    // CNPJ.
    const QString tag = documento.size() == 14 ? u"CNPJ"_s : u"CPF"_s;
    return u"<consMDFeNaoEnc xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\""_s + EscaparTextoXml(Versao)
        + u"\"><tpAmb>"_s + TipoAmbienteToStr(tpAmb) + u"</tpAmb><xServ>CONSULTAR NÃO ENCERRADOS</xServ><"_s + tag
        + u">"_s + documento + u"</"_s + tag + u"></consMDFeNaoEnc>"_s;
}
