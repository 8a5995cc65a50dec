/*
 * Builds the processed form of a fiscal document by joining its signed text and a protocol element
 * inside one group element. GerarXML is the entry point: it loads the document, takes its key,
 * then gets the protocol from the object's own members, a saved receipt answer or a saved status
 * answer. Both texts are kept in XML_DFe and XML_prot, which Envolve wraps and a later call reuses
 * without reading files. The key must be set before the protocol step, because the member and
 * receipt routes depend on it.
 */
#include "documento/REZaVOvComum.Proc.h"

#include "Exception.h"
#include "util/FiltroTexto.h"
#include "util/FusoHorario.h"
#include "util/PonteiroLibXml.h"
#include "util/TextoArquivo.h"
#include "ZORoXmlDocument.h"
#include "zcnConversao.h"

#include <QFile>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const QString kArquivoNaoEncontrado = u"Arquivo não encontrado"_s;

// The text between the first `inicio` and the next `fim`; empty when either is missing.
QString Entre(const QString &texto, const QString &inicio, const QString &fim)
{
    const qsizetype i = texto.indexOf(inicio);
    if (i < 0)
        return {};
    const qsizetype de = i + inicio.size();
    // The search for the closing mark starts after the opening one, so an earlier occurrence is
    // never taken. In "x[12]" with the marks "[" and "]", i is 1, de is 2, ate is 4 and the result
    // is the two characters "12".
    const qsizetype ate = texto.indexOf(fim, de);
    return ate < 0 ? QString() : texto.mid(de, ate - de);
}

QString Elemento(const QString &tag, const QString &conteudo)
{
    // Both values go in through a single arg call, so a "%1" inside the content stays as text
    // instead of being replaced. The content is inserted unescaped, which lets callers nest
    // elements; plain text must be escaped beforehand.
    return u"<%1>%2</%1>"_s.arg(tag, conteudo);
}

// Matches only a start tag without attributes. A tag missing from the source gives an empty
// element, not an empty text.
QString ElementoDe(const QString &tag, const QString &fonte)
{
    return Elemento(tag, Entre(fonte, u"<"_s + tag + u">"_s, u"</"_s + tag + u">"_s));
}

// Message of the tax authority; the schema keeps it beside infProt, both parts required.
QString GrupoInfFisco(const QString &cMsg, const QString &xMsg)
{
    // A numeric cMsg member that was never set arrives here as "0", so that value counts as
    // absent.
    if (cMsg.isEmpty() || cMsg == u"0"_s || xMsg.isEmpty())
        return {};
    return Elemento(u"infFisco"_s, Elemento(u"cMsg"_s, cMsg) + Elemento(u"xMsg"_s, xMsg));
}

// nProt and digVal are optional; an empty one is left out rather than written invalid.
QString Opcional(const QString &tag, const QString &conteudo)
{
    return conteudo.isEmpty() ? QString() : Elemento(tag, conteudo);
}

// First element below `no` (depth first) whose local name is `nome`, in any namespace.
const TZORoXmlNode *Descendente(const TZORoXmlNode &no, const QString &nome)
{
    for (const auto &filho : no.Childrens()) {
        if (filho->NodeType() != TZORoXmlNodeType::ntElement)
            continue;
        if (filho->LocalName() == nome)
            return filho.get();
        if (const TZORoXmlNode *achado = Descendente(*filho, nome))
            return achado;
    }
    return nullptr;
}

// Accepts null so that the result of Descendente can be passed straight in; a missing element and
// a blank one both read as empty.
QString Conteudo(const TZORoXmlNode *no)
{
    return no ? no->Content().trimmed() : QString();
}

// The element as text, carrying the namespace declarations it uses, so that it stands on
// its own wherever it is put.
QString ElementoCompleto(const xmlNode *no)
{
    PtrLibXml<xmlDoc> doc(xmlNewDoc(BAD_CAST "1.0"));
    // The deep copy leaves the source tree untouched and redeclares on the copy the namespaces
    // that were declared on an ancestor.
    xmlNode *copia = doc ? xmlDocCopyNode(const_cast<xmlNode *>(no), doc.get(), 1) : nullptr;
    if (!copia)
        return {};
    // Until it is linked here the copy has no owner; from now on it is released together with doc.
    xmlDocSetRootElement(doc.get(), copia);
    PtrLibXml<xmlBuffer> buffer(xmlBufferCreate());
    // Level 0 and format 0 write the element without added indentation, so its text content is not
    // altered.
    if (!buffer || xmlNodeDump(buffer.get(), doc.get(), copia, 0, 0) < 0)
        return {};
    return QString::fromUtf8(reinterpret_cast<const char *>(xmlBufferContent(buffer.get())));
}

} // namespace

TProcDFe::TProcDFe(const QString &versao, const QString &atributoNamespace, const QString &tagGrupo,
                   const QString &tagDocumento)
    : m_versao(versao)
    , m_atributoNamespace(atributoNamespace)
    , m_tagGrupo(tagGrupo)
    , m_tagDocumento(tagDocumento)
{
}

// The built texts XML_DFe and XML_prot are copied too, so a filled source lets this object wrap
// them at once, with its own version and group tag.
void TProcDFe::Assign(const TProcDFe &origem)
{
    PathDFe = origem.PathDFe;
    PathRetConsReciDFe = origem.PathRetConsReciDFe;
    PathRetConsSitDFe = origem.PathRetConsSitDFe;
    Id = origem.Id;
    tpAmb = origem.tpAmb;
    verAplic = origem.verAplic;
    chDFe = origem.chDFe;
    dhRecbto = origem.dhRecbto;
    offsetDhRecbto = origem.offsetDhRecbto;
    nProt = origem.nProt;
    digVal = origem.digVal;
    cStat = origem.cStat;
    xMotivo = origem.xMotivo;
    cMsg = origem.cMsg;
    xMsg = origem.xMsg;
    XML_DFe = origem.XML_DFe;
    XML_prot = origem.XML_prot;
}

QString TProcDFe::GerarXML()
{
    // With only one of the two texts present there is nothing complete to wrap. With both present
    // the file step below is skipped.
    if (XML_DFe.isEmpty() != XML_prot.isEmpty())
        return {};
    if (XML_DFe.isEmpty()) {
        // Reduced to digits before ProtocoloDosMembros uses it both as an element and in the Id
        // attribute.
        nProt = SomenteNumeros(nProt);
        const QString documento = DecodificaTextoArquivo(LerArquivo(PathDFe));
        // The document tag is part of the opening mark, so an Id of "MDFe35..." yields a key
        // starting at "35".
        chDFe = Entre(documento, u"Id=\""_s + m_tagDocumento, u"\""_s);
        if (chDFe.trimmed().isEmpty())
            throw Exception(u"Numero da chave da DFe:Nenhum valor informado"_s);

        // The protocol has a single source. If both answer paths are set, no branch below runs and
        // the protocol stays empty.
        const bool temRecibo = !PathRetConsReciDFe.isEmpty();
        const bool temSituacao = !PathRetConsSitDFe.isEmpty();
        QString protocolo;
        if (!temRecibo && !temSituacao)
            protocolo = ProtocoloDosMembros();
        else if (temRecibo && !temSituacao)
            protocolo = ProtocoloDoRecibo();
        else if (temSituacao && !temRecibo)
            protocolo = ProtocoloDaSituacao();
        // Stored only after the reads have succeeded, so an exception leaves both texts empty and
        // the call can be repeated. If no protocol was obtained, XML_DFe is filled alone and the
        // next call stops at the first check.
        XML_DFe = documento;
        XML_prot = protocolo;
    }
    return Envolve();
}

// Throws for an empty path, a missing file or one that cannot be opened, so callers never need to
// test for a failed open.
QByteArray TProcDFe::LerArquivo(const QString &caminho) const
{
    QFile arquivo(caminho);
    if (caminho.isEmpty() || !arquivo.exists())
        throw Exception(kArquivoNaoEncontrado);
    if (!arquivo.open(QIODevice::ReadOnly))
        throw Exception(u"Não foi possível ler o arquivo %1: %2"_s.arg(caminho, arquivo.errorString()));
    return arquivo.readAll();
}

QString TProcDFe::Envolve() const
{
    if (XML_DFe.isEmpty() || XML_prot.isEmpty())
        return {};
    // The start tag is recognised only when xmlns is its first attribute, which also keeps longer
    // tag names from matching.
    const QString inicio = u"<"_s + m_tagDocumento + u" xmlns"_s;
    const QString fim = u"</"_s + m_tagDocumento + u">"_s;
    const qsizetype i = XML_DFe.indexOf(inicio);
    const qsizetype f = i < 0 ? -1 : XML_DFe.indexOf(fim, i + inicio.size());
    if (f < 0)
        return {};   // no document element to wrap
    // Cuts out the document element alone, dropping an XML declaration or outer envelope. With i
    // at 38, f at 5000 and a closing tag of 7 characters, the length is 5000 + 7 - 38 = 4969.
    return u"<%1 %2 versao=\"%3\">"_s.arg(m_tagGrupo, m_atributoNamespace, m_versao)
        + XML_DFe.mid(i, f + fim.size() - i) + XML_prot + u"</"_s + m_tagGrupo + u">"_s;
}

QString TProcDFe::ElementoProtocolo(const QString &idProtocolo, const QString &infProt,
                                    const QString &infFisco) const
{
    // infFisco follows infProt as a sibling; passing it empty simply adds nothing. The arguments
    // must already be valid XML text.
    return u"<prot%1 versao=\"%2\"><infProt Id=\"ID%3\">%4</infProt>%5</prot%1>"_s.arg(
        m_tagDocumento, m_versao, idProtocolo, infProt, infFisco);
}

QString TProcDFe::ProtocoloDosMembros() const
{
    // The first two letters of verAplic select the state whose time zone is used. For "SV" the
    // state comes from the first two digits of the key instead, for example 35 for São Paulo.
    QString uf = verAplic.left(2);
    if (uf == u"SV"_s)
        uf = CodigoIBGEToSiglaUF(chDFe.left(2).toInt());
    const TDataHoraComOffset momento = DataHoraNoFusoDaUF(uf, dhRecbto, offsetDhRecbto);
    // The date format carries no zone, so the offset text is appended separately.
    const QString recebimento = momento.momento.ToDateTime().toString(u"yyyy-MM-ddTHH:mm:ss"_s) + momento.offset;
    // Member texts are plain text: escape them so the element stays well-formed.
    const QString infProt = Elemento(u"tpAmb"_s, TipoAmbienteToStr(tpAmb))
                            + Elemento(u"verAplic"_s, verAplic.toHtmlEscaped())
                            + Elemento(u"ch"_s + m_tagDocumento, chDFe.toHtmlEscaped())
                            + Elemento(u"dhRecbto"_s, recebimento)
                            + Opcional(u"nProt"_s, nProt.toHtmlEscaped())
                            + Opcional(u"digVal"_s, digVal.toHtmlEscaped())
                            + Elemento(u"cStat"_s, QString::number(cStat))
                            + Elemento(u"xMotivo"_s, xMotivo.toHtmlEscaped());
    return ElementoProtocolo(nProt.toHtmlEscaped(), infProt,
                             GrupoInfFisco(QString::number(cMsg), xMsg.toHtmlEscaped()));
}

// Takes the protocol element from the saved answer as it stands instead of rebuilding it. An
// answer without a matching key or without a protocol number gives an empty text, which makes
// Envolve return empty too.
QString TProcDFe::ProtocoloDoRecibo()
{
    const QByteArray resposta = LerArquivo(PathRetConsReciDFe);
    TZORoXmlDocument doc;
    try {
        doc.LoadFromXml(resposta);
    } catch (const EZORoXmlException &) {
        return {};   // an unreadable answer only leaves the protocol empty
    }
    // Only the protocol of this document's key is taken, never another document's.
    const TZORoXmlNode *protocolo = nullptr;
    for (const TZORoXmlNode *candidato : doc.Root()->Childrens().FindAllAnyNs(u"prot"_s + m_tagDocumento)) {
        if (Conteudo(Descendente(*candidato, u"ch"_s + m_tagDocumento)) == chDFe) {
            protocolo = candidato;
            break;
        }
    }
    if (!protocolo)
        return {};
    // Updates the member as well, so the caller sees the number that was found.
    nProt = Conteudo(Descendente(*protocolo, u"nProt"_s));
    if (nProt.isEmpty())
        return {};
    QString texto = ElementoCompleto(protocolo->Handle());
    // Adds the Id attribute when the answer lacks it, built from the protocol number in the same
    // "ID" plus number form that ElementoProtocolo writes.
    if (!texto.contains(u"infProt Id"_s))
        texto.replace(u"<infProt>"_s, u"<infProt Id=\"ID%1\">"_s.arg(nProt.toHtmlEscaped()));
    return texto;
}

// Rebuilds the protocol from slices of the status answer. The slices are already escaped XML, so
// they are inserted without escaping again.
QString TProcDFe::ProtocoloDaSituacao()
{
    const QString resposta = DecodificaTextoArquivo(LerArquivo(PathRetConsSitDFe));
    const QString status = Entre(resposta, u"<cStat>"_s, u"</cStat>"_s).trimmed();
    const bool cancelado = status == u"101"_s || status == u"151"_s || status == u"155"_s;
    // The opening marks omit the closing bracket so that a tag with attributes also matches. For
    // the three cancellation statuses, the date and protocol number come from the cancellation
    // block instead of the authorisation block.
    const QString parte = cancelado ? Entre(resposta, u"<infCanc"_s, u"</infCanc>"_s)
                                    : Entre(resposta, u"<infProt"_s, u"</infProt>"_s);
    const QString numero = Entre(parte, u"<nProt>"_s, u"</nProt>"_s);
    const QString tagChave = u"ch"_s + m_tagDocumento;
    // The fields read from resposta take their first occurrence in the whole answer; only dhRecbto
    // and nProt are limited to the chosen block.
    const QString infProt = ElementoDe(u"tpAmb"_s, resposta) + ElementoDe(u"verAplic"_s, resposta)
                            + ElementoDe(tagChave, resposta) + ElementoDe(u"dhRecbto"_s, parte)
                            + Opcional(u"nProt"_s, numero)
                            + Opcional(u"digVal"_s, Entre(resposta, u"<digVal>"_s, u"</digVal>"_s))
                            + ElementoDe(u"cStat"_s, resposta) + ElementoDe(u"xMotivo"_s, resposta);
    const QString infFisco = GrupoInfFisco(Entre(resposta, u"<cMsg>"_s, u"</cMsg>"_s),
                                           Entre(resposta, u"<xMsg>"_s, u"</xMsg>"_s));
    return ElementoProtocolo(numero, infProt, infFisco);
}
