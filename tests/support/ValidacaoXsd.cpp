/*
 * Checks XML against XSD schemas with libxml2 and reports the outcome as text, where an empty
 * string means valid. Text goes through Le to become a document, and Valida then fetches the
 * compiled schema and gathers the messages; a caller's own document enters at Valida directly, and
 * a single element is first copied into a document of its own. Compiled schemas stay in a static
 * map that has no lock, so validations are to run one at a time. CanonicoXml stands apart and only
 * normalises a text for comparison.
 */
#include "ValidacaoXsd.h"

#include "util/PonteiroLibXml.h"

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

#include <cstdarg>
#include <map>
#include <memory>

namespace {
using DocXsdPtr = PtrLibXml<xmlDoc>;

// Callback in printf style for libxml2; `contexto` is the QString that Valida registers, and
// successive messages are appended to it.
void JuntaErro(void *contexto, const char *formato, ...)
{
    va_list args;
    va_start(args, formato);
    static_cast<QString *>(contexto)->append(QString::vasprintf(formato, args));
    va_end(args);
}

xmlSchema *Schema(const QString &arquivo, QString &erro)
{
    static std::map<QString, PtrLibXml<xmlSchema>> cache;
    // Creates an empty entry on first use. A schema that fails to load leaves it null, so the next
    // call for that file tries again.
    auto &schema = cache[arquivo];
    if (!schema) {
        xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(arquivo.toUtf8().constData());
        schema.reset(parser ? xmlSchemaParse(parser) : nullptr);
        // The compiled schema does not depend on the parser context, which can go at once; libxml2
        // accepts null here.
        xmlSchemaFreeParserCtxt(parser);
    }
    if (!schema)
        erro = QStringLiteral("schema não carregou: ") + arquivo;
    return schema.get();
}

DocXsdPtr Le(const QByteArray &xml, QString &erro)
{
    // The encoding given here overrides the one the XML declares. Messages are kept off stderr but
    // remain available through xmlGetLastError.
    DocXsdPtr doc(xmlReadMemory(xml.constData(), int(xml.size()), nullptr, "UTF-8",
                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc) {
        const xmlError *e = xmlGetLastError();
        erro = QStringLiteral("XML inválido: ") + QString::fromUtf8(e && e->message ? e->message : "");
    }
    return doc;
}

QString Valida(xmlDoc *doc, const QString &arquivoSchema)
{
    QString erros;
    xmlSchema *schema = Schema(arquivoSchema, erros);
    if (!schema)
        return erros;
    PtrLibXml<xmlSchemaValidCtxt> validador(xmlSchemaNewValidCtxt(schema));
    // Errors and warnings land in the same string, so a warning alone also makes the result
    // non-empty.
    xmlSchemaSetValidErrors(validador.get(), JuntaErro, JuntaErro, &erros);
    // A non-zero result without a message, such as an internal error, must not come back as the
    // empty string that means valid.
    if (xmlSchemaValidateDoc(validador.get(), doc) != 0 && erros.isEmpty())
        erros = QStringLiteral("inválido");
    return erros;
}

// Searches depth first in document order, the starting node included: in <a><b><c/></b><c/></a>
// the <c> inside <b> is found. The name is compared without its prefix or namespace.
xmlNode *Procura(xmlNode *no, const char *nome)
{
    for (; no; no = no->next) {
        if (no->type == XML_ELEMENT_NODE && xmlStrEqual(no->name, BAD_CAST nome))
            return no;
        if (xmlNode *achado = Procura(no->children, nome))
            return achado;
    }
    return nullptr;
}
} // namespace

QString ErrosXsd(const QByteArray &xml, const QString &arquivoSchema)
{
    QString erro;
    DocXsdPtr doc = Le(xml, erro);
    return doc ? Valida(doc.get(), arquivoSchema) : erro;
}

QString ErrosXsdDoDocumento(void *documentoLibxml, const QString &arquivoSchema)
{
    return Valida(static_cast<xmlDoc *>(documentoLibxml), arquivoSchema);
}

QString ErrosXsdDoElemento(const QByteArray &xml, const QString &elemento, const QString &arquivoSchema)
{
    QString erro;
    DocXsdPtr doc = Le(xml, erro);
    if (!doc)
        return erro;
    xmlNode *achado = Procura(xmlDocGetRootElement(doc.get()), elemento.toUtf8().constData());
    if (!achado)
        return QStringLiteral("elemento não encontrado: ") + elemento;
    DocXsdPtr separado(xmlNewDoc(BAD_CAST "1.0"));
    // A recursive copy into the new document keeps the namespaces the element uses.
    xmlNode *copia = xmlDocCopyNode(achado, separado.get(), 1);
    // From here the copy belongs to `separado` and is freed with it.
    xmlDocSetRootElement(separado.get(), copia);
    xmlReconciliateNs(separado.get(), copia);
    return Valida(separado.get(), arquivoSchema);
}

QByteArray CanonicoXml(const QByteArray &xml)
{
    // Dropping blank nodes while parsing lets two texts that differ only in indentation give the
    // same bytes.
    DocXsdPtr doc(xmlReadMemory(xml.constData(), int(xml.size()), nullptr, nullptr,
                             XML_PARSE_NOBLANKS | XML_PARSE_NONET | XML_PARSE_NOERROR));
    if (!doc)
        return {};
    xmlChar *saida = nullptr;
    // No node set means the whole document, and the 0 leaves comments out of the result.
    const int tamanho = xmlC14NDocDumpMemory(doc.get(), nullptr, XML_C14N_1_0, nullptr, 0, &saida);
    // A failure returns a negative size, which becomes an empty array. The bytes are copied before
    // libxml2's buffer is freed.
    QByteArray resultado(reinterpret_cast<const char *>(saida), qMax(tamanho, 0));
    xmlFree(saida);
    return resultado;
}
