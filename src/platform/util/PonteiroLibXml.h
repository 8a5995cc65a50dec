/*
 * Gives libxml2 objects unique ownership through one stateless deleter, whose overload is picked
 * by the pointer's type.
 */
#pragma once

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>
#include <libxml/xpath.h>

#include <memory>

// Owning pointers of libxml2's objects, each freed by its own routine.
struct LiberaLibXml
{
    // Frees the whole tree, so a node still linked into the document must not have an owning
    // pointer of its own.
    void operator()(xmlDoc *d) const { xmlFreeDoc(d); }
    void operator()(xmlNode *n) const { xmlFreeNode(n); }
    void operator()(xmlParserCtxt *c) const { xmlFreeParserCtxt(c); }
    void operator()(xmlBuffer *b) const { xmlBufferFree(b); }
    void operator()(xmlChar *t) const { xmlFree(t); }
    void operator()(xmlSchemaParserCtxt *c) const { xmlSchemaFreeParserCtxt(c); }
    void operator()(xmlSchema *s) const { xmlSchemaFree(s); }
    void operator()(xmlSchemaValidCtxt *c) const { xmlSchemaFreeValidCtxt(c); }
    // Leaves the document alone; that needs its own owner and must outlive the context.
    void operator()(xmlXPathContext *c) const { xmlXPathFreeContext(c); }
    void operator()(xmlXPathObject *o) const { xmlXPathFreeObject(o); }
};
template<typename T>
using PtrLibXml = std::unique_ptr<T, LiberaLibXml>;
