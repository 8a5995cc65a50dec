#pragma once

#include "Exception.h"
#include "util/DateTime.h"

#include <QByteArray>
#include <QFlags>
#include <QList>
#include <QString>

#include <memory>
#include <vector>

class QIODevice;
struct _xmlDoc;
struct _xmlNode;
struct _xmlAttr;
struct _xmlNs;

class TZORoXmlDocument;
class TZORoXmlNode;
class TZORoXmlAttribute;
class TZORoXmlNamespace;

// Failures of the XML document model, in the user's words or libxml2's.
class EZORoXmlException : public Exception
{
public:
    using Exception::Exception;
};

// The kind of a node; the ordinal is libxml2's node-type number.
enum class TZORoXmlNodeType {
    ntUnknown, ntElement, ntAttribute, ntText, ntCData, ntEntityRef, ntEntity, ntProcessingInstr,
    ntComment, ntDocument, ntDocType, ntDocFragment, ntNotation, ntHtmlDocument, ntDtd,
    ntElementDeclaration, ntAttributeDeclaration, ntEntityDeclaration, ntNamespaceDeclaration,
    ntXIncludeStart, ntXIncludeEnd, ntDocbDocument
};

// libxml2's save options, with their values.
enum TSaveOption {
    soIndentar = 1,              // indent the output
    soSemDeclaracao = 2,         // no XML declaration
    soSemElementoVazio = 4,      // an empty element is written as a start and an end tag
    soSemXhtml = 8,
    soXhtml = 16,
    soComoXml = 32,
    soComoHtml = 64,
    soIndentarSemEspacos = 128,  // indent only with non-significant whitespace
};
Q_DECLARE_FLAGS(TSaveOptions, TSaveOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TSaveOptions)

// Nodes found by FindAll; the list keeps owning them.
using TZORoXmlNodeArray = QList<TZORoXmlNode *>;

// An ordered list of wrappers that it owns. Removing an item also removes what it wraps
// from the libxml2 tree.
template<typename T>
class TZORoXmlList
{
public:
    class Enumerator
    {
    public:
        explicit Enumerator(const TZORoXmlList *lista) : m_lista(lista) {}
        // Steps to the next item; after the last one returns false and starts over.
        bool MoveNext()
        {
            if (++m_indice < m_lista->Count())
                return true;
            m_indice = -1;
            return false;
        }
        T *Current() const { return m_lista->Items(m_indice); }

    private:
        const TZORoXmlList *m_lista;
        int m_indice = -1;
    };

    explicit TZORoXmlList(TZORoXmlNode *parent) : m_parent(parent) {}
    TZORoXmlList(const TZORoXmlList &) = delete;
    TZORoXmlList &operator=(const TZORoXmlList &) = delete;

    TZORoXmlNode *Parent() const { return m_parent; }
    int Count() const { return int(m_itens.size()); }
    // The item at the position, nullptr outside 0..Count()-1.
    T *Items(int indice) const
    {
        return indice >= 0 && indice < Count() ? m_itens[size_t(indice)].get() : nullptr;
    }
    // Removes the item from the list and from the tree and frees it. Throws
    // EZORoXmlException "Item não se encontra na lista." when the list does not hold it.
    void Remove(T *item);
    std::unique_ptr<Enumerator> GetEnumerator() const { return std::make_unique<Enumerator>(this); }

    auto begin() const { return m_itens.begin(); }
    auto end() const { return m_itens.end(); }

protected:
    friend class TZORoXmlNode;
    T *Append(std::unique_ptr<T> item)
    {
        m_itens.push_back(std::move(item));
        return m_itens.back().get();
    }
    void Clear() { m_itens.clear(); }

    TZORoXmlNode *m_parent;
    std::vector<std::unique_ptr<T>> m_itens;
};

class TZORoXMLNodeList : public TZORoXmlList<TZORoXmlNode>
{
public:
    using TZORoXmlList::TZORoXmlList;
    // First node whose Name equals the name exactly (a prefix in the name counts); only this
    // list is searched, not the descendants.
    TZORoXmlNode *Find(const QString &nome) const;
    TZORoXmlNodeArray FindAll(const QString &nome) const;
    // The same by LocalName, so that a prefix is ignored.
    TZORoXmlNode *FindAnyNs(const QString &nome) const;
    TZORoXmlNodeArray FindAllAnyNs(const QString &nome) const;
};

class TZORoXMLAttributeList : public TZORoXmlList<TZORoXmlAttribute>
{
public:
    using TZORoXmlList::TZORoXmlList;
    using TZORoXmlList::Items;
    // The first attribute whose Name equals the name exactly; nullptr when none.
    TZORoXmlAttribute *Items(const QString &nome) const;
};

class TZORoXMLNamespaceList : public TZORoXmlList<TZORoXmlNamespace>
{
public:
    using TZORoXmlList::TZORoXmlList;
    // Declares the namespace on the parent element and puts the element itself in it.
    TZORoXmlNamespace *Add(const QString &ns, const QString &prefixo = {});
};

using TZORoXMLNodeListEnumerator = TZORoXmlList<TZORoXmlNode>::Enumerator;
using TZORoXMLAttributeListEnumerator = TZORoXmlList<TZORoXmlAttribute>::Enumerator;
using TZORoXMLNamespaceListEnumerator = TZORoXmlList<TZORoXmlNamespace>::Enumerator;

// One node of the tree. Every property reads libxml2 on each access; the lists of children,
// attributes and namespaces are made when one of them is first used.
//
// Ownership: a node made by CreateElement or CreateCDATA belongs to the caller (the
// unique_ptr) until it is appended; from then on to its parent's child list. A node can be
// appended once: appending a node that already has a parent, or an element into its own
// subtree, throws. The libxml2 node is freed with the topmost wrapper that is not attached to
// a tree, or with the document. A node must not outlive the document that made it; a node
// of another document is copied into this one when it is appended.
class TZORoXmlNode
{
public:
    // Wraps the node; its children are wrapped when first asked for. Throws EZORoXmlException
    // "XmlDocument não pode ser nulo." or "XmlNode não pode ser nulo.".
    TZORoXmlNode(TZORoXmlDocument *documento, _xmlNode *no);
    ~TZORoXmlNode();
    TZORoXmlNode(const TZORoXmlNode &) = delete;
    TZORoXmlNode &operator=(const TZORoXmlNode &) = delete;

    TZORoXmlDocument *Document() const { return m_documento; }
    TZORoXMLNamespaceList &Namespaces() { return Listas().namespaces; }
    const TZORoXMLNamespaceList &Namespaces() const { return Listas().namespaces; }
    TZORoXMLNodeList &Childrens() { return Listas().filhos; }
    const TZORoXMLNodeList &Childrens() const { return Listas().filhos; }
    TZORoXMLAttributeList &Attributes() { return Listas().atributos; }
    const TZORoXMLAttributeList &Attributes() const { return Listas().atributos; }

    // Decimal contents of this node are integers with implied decimal places.
    bool FloatIsIntString() const { return m_floatIsIntString; }
    void SetFloatIsIntString(bool valor) { m_floatIsIntString = valor; }

    // Parsed elements: the local name. Elements the program created: the name as given,
    // a prefix written into it included.
    QString Name() const;
    void SetName(const QString &nome);     // throws "O nome do nó não pode ser vazio."
    QString LocalName() const;             // the part after the first ":"
    // The text of the node and of all its descendants.
    QString Content() const;
    // Appends the text (it does not replace earlier text); a value holding "<![CDATA[" adds
    // the section's text as a CDATA child instead, dropping what stands around it.
    void SetContent(const QString &valor);
    QString OuterXml() const;
    // The element as a text of its own: with the namespace declarations it has in scope from
    // its ancestors, used or not (as a canonical form of it in place sees them), on its tag.
    QString OuterXmlNoEscopo() const;
    QString InnerXml() const;
    TZORoXmlNodeType NodeType() const;

    // CreateElement of the document, then AppendChild. The node stays owned by this one.
    TZORoXmlNode *AddChild(const QString &nome, const QString &ns = {}, const QString &prefixo = {});
    // Appends the node as the last child; Childrens owns it from then on. Returns it, or
    // nullptr for an empty argument. Throws EZORoXmlException when this node is not an
    // element or the node cannot be appended (see Ownership above).
    TZORoXmlNode *AppendChild(std::unique_ptr<TZORoXmlNode> no);
    // Appends the node as AppendChild does, but Childrens does not take the wrapper: the caller
    // keeps it or frees it, and the list wraps the node anew when it is next read (its text
    // then shows among its children, as in a parsed tree). For writers that build a tree
    // without reading it back: a large tree then holds no wrapper per element.
    void AppendChildUnwrapped(TZORoXmlNode &no);
    void SetAttribute(const QString &nome, const QString &conteudo);
    // Declares the namespace on this element, with the prefix when it is not blank.
    // Elements of this subtree whose names say they belong to it (no prefix for a default
    // namespace, the prefix otherwise) and that have no namespace yet are put in it.
    void SetNamespace(const QString &href, const QString &prefixo = {});
    // Removes the next text child (from the child enumerator's position), then appends a
    // text node holding the content.
    void SetText(const QString &conteudo);
    // Appends deep copies of the elements of an XML fragment.
    void ImportXml(const QString &xml);

    bool GetNextChild(TZORoXmlNode *&no);
    bool GetNextAttribute(TZORoXmlAttribute *&atributo);
    bool GetNextNamespace(TZORoXmlNamespace *&ns);

    QString AsString() const { return Content(); }
    int AsInteger() const;       // throws Exception for a text that is no integer
    double AsDouble() const;     // "." (or ",") as decimal separator; throws when no number
    TDateTime AsDateTime(const QString &formato) const;
    TDateTime AsDate(const QString &formato) const;
    TDateTime AsTime(const QString &formato) const;

    // The wrapped libxml2 node, for code that works with libxml2 directly (signing,
    // canonical form). It stays owned by this wrapper.
    _xmlNode *Handle() const { return m_no; }

private:
    friend class TZORoXmlDocument;
    friend class TZORoXMLNamespaceList;
    template<typename T> friend class TZORoXmlList;

    // The lists, with the wrappers of what the libxml2 node holds.
    struct TListas
    {
        explicit TListas(TZORoXmlNode *no);
        TZORoXMLNamespaceList namespaces;
        TZORoXMLNodeList filhos;
        TZORoXMLAttributeList atributos;
        TZORoXMLNodeListEnumerator enumFilhos;
        TZORoXMLAttributeListEnumerator enumAtributos;
        TZORoXMLNamespaceListEnumerator enumNamespaces;
    };
    TListas &Listas() const
    {
        if (!m_listas || m_semEmbrulho)
            Embrulha();
        return *m_listas;
    }
    // Makes the lists, or wraps the children appended unwrapped since.
    void Embrulha() const;
    // Throws when the node cannot be appended here (see Ownership above).
    void ConfereAnexo(const TZORoXmlNode &no) const;
    // Links the node as the last child: copied in from another document, put in its namespace.
    void Liga(TZORoXmlNode &no);
    void Desliga();                      // unlinks the libxml2 node from its tree
    void AdotaCopia(_xmlNode *copia);    // takes a copy made in another document
    void AjustaNamespaces();
    TZORoXmlNode *Anexa(std::unique_ptr<TZORoXmlNode> no);

    TZORoXmlDocument *m_documento;
    _xmlNode *m_no;
    bool m_nomeComPrefixo = false;       // created with "prefix:name"
    bool m_floatIsIntString = false;
    bool m_filhosForaDasListas = false; // text set before the lists: the tree's children stay out
    mutable std::unique_ptr<TListas> m_listas;
    // The first child appended unwrapped after the lists were made, or while the tree's
    // children stay out of them; it and those after it are wrapped when the lists are read.
    mutable _xmlNode *m_semEmbrulho = nullptr;
};

// An attribute of an element; owned by the element's Attributes.
class TZORoXmlAttribute
{
public:
    TZORoXmlAttribute(TZORoXmlNode *no, _xmlAttr *atributo) : m_no(no), m_atributo(atributo) {}
    TZORoXmlNode *Node() const { return m_no; }
    QString Name() const;
    // Re-creates the attribute under the new name with its value; throws
    // "O nome do atributo não pode ser vazio." for an empty name.
    void SetName(const QString &nome);
    QString Content() const;
    void SetContent(const QString &valor);

private:
    template<typename T> friend class TZORoXmlList;
    friend class TZORoXmlNode;
    void Desliga();

    TZORoXmlNode *m_no;
    _xmlAttr *m_atributo;
};

// A namespace declaration made on an element; owned by the element's Namespaces.
class TZORoXmlNamespace
{
public:
    TZORoXmlNamespace(TZORoXmlNode *no, _xmlNs *ns) : m_no(no), m_ns(ns) {}
    TZORoXmlNode *Node() const { return m_no; }
    QString Prefixo() const;               // empty for a default namespace
    void SetPrefixo(const QString &prefixo);
    QString Content() const;               // the URI
    void SetContent(const QString &uri);

private:
    template<typename T> friend class TZORoXmlList;
    friend class TZORoXmlNode;
    friend class TZORoXMLNamespaceList;
    void Desliga();

    TZORoXmlNode *m_no;
    _xmlNs *m_ns;
};

// The text of a libxml2 node and of its descendants, as TZORoXmlNode::Content reads it;
// for readers that walk the tree without wrapping it.
QString ConteudoDoNo(const _xmlNode *no);

// A name (an element's or attribute's local name, a prefix) as this reader makes a text of
// libxml2's UTF-8: a leading byte-order mark goes, as the conversion drops it. Whatever compares
// names the way the program reads them asks this.
QString NomeXml(QByteArrayView utf8);

struct LiberaXmlDoc
{
    void operator()(_xmlDoc *doc) const;
};

// An XML document over libxml2. Parsing never reaches the network, never expands entities
// and refuses documents with a document type declaration. Text crosses to libxml2 as UTF-8.
class TZORoXmlDocument
{
public:
    // With a name the document gets a root element of that name, with a namespace declared
    // on it when one is given (the root is then in it); without a name it has no root.
    explicit TZORoXmlDocument(const QString &nome = {}, const QString &ns = {},
                              const QString &prefixo = {});
    ~TZORoXmlDocument();
    TZORoXmlDocument(const TZORoXmlDocument &) = delete;
    TZORoXmlDocument &operator=(const TZORoXmlDocument &) = delete;

    TZORoXmlNode *Root() const { return m_raiz.get(); }
    // Frees the previous root and its subtree; an empty argument leaves no root.
    void SetRoot(std::unique_ptr<TZORoXmlNode> raiz);
    TSaveOptions SaveOptions() const { return m_opcoes; }
    void SetSaveOptions(TSaveOptions opcoes) { m_opcoes = opcoes; }
    QString Name() const;

    // A new element of this document, not attached. The name is kept as given; with a
    // namespace, it is declared on the element and the element belongs to it.
    std::unique_ptr<TZORoXmlNode> CreateElement(const QString &nome, const QString &ns = {},
                                                const QString &prefixo = {});
    std::unique_ptr<TZORoXmlNode> CreateCDATA(const QString &conteudo);
    void Clear();

    // The serialised document, UTF-8, with the save options. Throws EZORoXmlException.
    QByteArray Xml() const;
    // Writes Xml() to the file, replacing it whole or not at all (GravaArquivo: throws
    // EArquivoNaoGravado).
    void SaveToFile(const QString &arquivo) const;
    void SaveToStream(QIODevice &destino) const;

    // Parses the bytes (the XML declaration names the encoding, UTF-8 without one). On
    // success the previous tree is released; on failure it stays and EZORoXmlException
    // carries libxml2's message.
    void LoadFromXml(const QByteArray &xml);
    // The same for text, which is handed over as UTF-8 whatever the declaration says.
    void LoadFromXml(const QString &xml);
    void LoadFromFile(const QString &arquivo);
    void LoadFromStream(QIODevice &origem);

    _xmlDoc *Handle() const { return m_doc.get(); }

private:
    void Carrega(const QByteArray &xml, const char *codificacao);
    // Takes the parsed document, or throws with libxml2's message for none.
    void Adota(std::unique_ptr<_xmlDoc, LiberaXmlDoc> novo);

    std::unique_ptr<_xmlDoc, LiberaXmlDoc> m_doc;
    std::unique_ptr<TZORoXmlNode> m_raiz;
    TSaveOptions m_opcoes = TSaveOptions(soIndentar | soComoXml);
};

template<typename T>
void TZORoXmlList<T>::Remove(T *item)
{
    for (auto it = m_itens.begin(); it != m_itens.end(); ++it) {
        if (it->get() == item) {
            item->Desliga();
            m_itens.erase(it);   // the wrapper of a detached node frees it
            return;
        }
    }
    throw EZORoXmlException(QStringLiteral("Item não se encontra na lista."));
}
