/*
 * Lets tests compare and validate XML through libxml2: one function reduces a document to its
 * canonical form, the other runs a schema over an already parsed document and gathers the messages
 * as text. The document given to ErrosDeSchema stays the caller's to free.
 */
#include "XmlTeste.h"

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>

#include <memory>

namespace {
// libxml2 may report one error in several pieces, so the text is appended; contexto is the QString
// registered with the validator.
void JuntaErro(void *contexto, const char *formato, ...)
{
    va_list args;
    va_start(args, formato);
    static_cast<QString *>(contexto)->append(QString::vasprintf(formato, args));
    va_end(args);
}
} // namespace

QByteArray Canonico(const QByteArray &xml)
{
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        xmlReadMemory(xml.constData(), int(xml.size()), nullptr, nullptr,
                      XML_PARSE_NOBLANKS | XML_PARSE_NONET | XML_PARSE_NOERROR),
        &xmlFreeDoc);
    if (!doc)
        return {};
    xmlChar *saida = nullptr;
    const int tamanho = xmlC14NDocDumpMemory(doc.get(), nullptr, XML_C14N_1_0, nullptr, 0, &saida);
    // A failed dump returns a negative length, which QByteArray would take as a request to measure
    // the string itself.
    QByteArray resultado(reinterpret_cast<const char *>(saida), qMax(tamanho, 0));
    xmlFree(saida);
    return resultado;
}

QString ErrosDeSchema(void *documentoLibxml, const QString &arquivoSchema)
{
    QString erros;
    xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(arquivoSchema.toUtf8().constData());
    xmlSchemaPtr schema = xmlSchemaParse(parser);
    xmlSchemaFreeParserCtxt(parser);
    if (!schema)
        return QStringLiteral("schema não carregou: ") + arquivoSchema;
    xmlSchemaValidCtxtPtr validador = xmlSchemaNewValidCtxt(schema);
    xmlSchemaSetValidErrors(validador, JuntaErro, JuntaErro, &erros);
    const int resultado = xmlSchemaValidateDoc(validador, static_cast<xmlDoc *>(documentoLibxml));
    xmlSchemaFreeValidCtxt(validador);
    xmlSchemaFree(schema);
    // An empty result means valid, so a failure that left no message still needs a text.
    if (resultado != 0 && erros.isEmpty())
        erros = QStringLiteral("inválido");
    return erros;
}
