#include "ZORoXmlDocument.h"

#include "ZORoConversao.h"
#include "util/GravacaoArquivo.h"
#include "util/LimitesEntrada.h"
#include "util/SaidaXml.h"
#include "util/TextoArquivo.h"

#include <QIODevice>
#include <QFile>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {
struct LiberaBuffer { void operator()(xmlBuffer *b) const { xmlBufferFree(b); } };
struct LiberaTexto { void operator()(xmlChar *t) const { xmlFree(t); } };
using BufferPtr = std::unique_ptr<xmlBuffer, LiberaBuffer>;
using TextoPtr = std::unique_ptr<xmlChar, LiberaTexto>;
using XmlDocPtr = std::unique_ptr<xmlDoc, LiberaXmlDoc>;

void IniciaLibxml()
{
    static std::once_flag uma;
    std::call_once(uma, [] { xmlInitParser(); });
}

// Text for libxml2: UTF-8 bytes that live as long as the returned array.
QByteArray U8(const QString &texto)
{
    return texto.toUtf8();
}

const xmlChar *X(const QByteArray &bytes)
{
    return reinterpret_cast<const xmlChar *>(bytes.constData());
}

// The same bytes as U8, kept on the stack for a short ASCII text such as a tag or a field.
class Utf8Curto
{
public:
    explicit Utf8Curto(const QString &texto)
    {
        const qsizetype n = texto.size();
        const QChar *c = texto.constData();
        if (n < qsizetype(sizeof m_curto)) {
            qsizetype i = 0;
            for (; i < n && c[i].unicode() < 0x80; ++i)
                m_curto[i] = char(c[i].unicode());
            if (i == n) {
                m_curto[n] = '\0';
                m_dados = m_curto;
                m_tamanho = int(n);
                return;
            }
        }
        m_longo = U8(texto);
        m_dados = m_longo.constData();
        m_tamanho = int(m_longo.size());
    }
    Utf8Curto(const Utf8Curto &) = delete;
    Utf8Curto &operator=(const Utf8Curto &) = delete;
    const xmlChar *Dados() const { return reinterpret_cast<const xmlChar *>(m_dados); }
    int Tamanho() const { return m_tamanho; }

private:
    char m_curto[96];
    QByteArray m_longo;
    const char *m_dados = nullptr;
    int m_tamanho = 0;
};

bool SoAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// UTF-8 from libxml2, read as Windows-1252 when the bytes are not valid UTF-8. The conversion
// drops a leading byte-order mark.
QString DeXml(QByteArrayView bytes)
{
    if (SoAscii(bytes))
        return QString::fromUtf8(bytes);
    const QByteArray copia = bytes.toByteArray();
    return EhUtf8Valido(copia) ? QString::fromUtf8(copia) : Cp1252ParaTexto(copia);
}

QString DeXml(const xmlChar *texto)
{
    return texto ? DeXml(QByteArrayView(reinterpret_cast<const char *>(texto))) : QString();
}

QString NomeDeXml(const xmlChar *nome)
{
    return nome ? NomeXml(QByteArrayView(reinterpret_cast<const char *>(nome))) : QString();
}

QString UltimoErro()
{
    const xmlError *erro = xmlGetLastError();
    if (!erro || !erro->message)
        return u"Erro desconhecido ao processar o XML."_s;
    return QString::fromUtf8(erro->message).trimmed();
}

QString Dump(xmlNode *no)
{
    BufferPtr buffer(xmlBufferCreate());
    if (!buffer)
        throw EZORoXmlException(UltimoErro());
    xmlNodeDump(buffer.get(), no->doc, no, 0, 0);
    return DeXml(xmlBufferContent(buffer.get()));
}

// Appends without letting libxml2 merge a text node into its neighbour: each wrapper keeps
// a node of its own.
void LigaComoUltimo(xmlNode *pai, xmlNode *filho)
{
    filho->parent = pai;
    filho->next = nullptr;
    filho->prev = pai->last;
    if (pai->last)
        pai->last->next = filho;
    else
        pai->children = filho;
    pai->last = filho;
}

void RepontaNamespace(xmlNode *no, xmlNs *antigo)
{
    for (xmlNode *e = no; e; e = e->next) {
        if (e->type != XML_ELEMENT_NODE)
            continue;
        if (e->ns == antigo)
            e->ns = xmlSearchNs(e->doc, e, antigo->prefix);
        for (xmlAttr *a = e->properties; a; a = a->next)
            if (a->ns == antigo)
                a->ns = antigo->prefix ? xmlSearchNs(e->doc, e, antigo->prefix) : nullptr;
        RepontaNamespace(e->children, antigo);
    }
}

// Elements of the subtree without a namespace are put in the one their name names:
// "p:x" in the declaration of "p" in scope (the name then keeps "x"), "x" in the default.
void ResolveNamespaces(xmlNode *no, bool incluiIrmaos)
{
    for (xmlNode *e = no; e; e = incluiIrmaos ? e->next : nullptr) {
        if (e->type == XML_ELEMENT_NODE) {
            if (!e->ns) {
                // The name is not copied unless it has a prefix.
                const char *nome = reinterpret_cast<const char *>(e->name);
                const char *doisPontos = std::strchr(nome, ':');
                const QByteArray prefixo =
                    doisPontos && doisPontos != nome ? QByteArray(nome, doisPontos - nome) : QByteArray();
                xmlNs *ns = xmlSearchNs(e->doc, e, prefixo.isEmpty() ? nullptr : X(prefixo));
                if (ns) {
                    if (!prefixo.isEmpty())
                        xmlNodeSetName(e, reinterpret_cast<const xmlChar *>(doisPontos + 1));
                    xmlSetNs(e, ns);
                }
            }
            ResolveNamespaces(e->children, true);
        }
        if (!incluiIrmaos)
            break;
    }
}
// No network, no entity substitution, no external DTD: the defaults of these options, spelled
// out by leaving XML_PARSE_NOENT and XML_PARSE_DTDLOAD off.
constexpr int OpcoesDeLeitura = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

// glibc keeps small freed blocks apart until a request too large for its per-thread cache comes,
// and then merges them all in one pass. After a document of hundreds of thousands of nodes that
// pass runs over memory long out of the cache and costs more than the freeing itself; asked for
// every few thousand nodes, it finds the blocks still in the cache.
constexpr int kNosEntreJuncoes = 4096;
constexpr int kProfundidadeEmPartes = 64;

void JuntaBlocosLivres()
{
    void *volatile bloco = std::malloc(8192);
    std::free(bloco);
}

// Frees the children of an element one group at a time, and leaves it empty.
void LiberaFilhosEmPartes(xmlNode *no, int profundidade, int &desdeAJuncao)
{
    for (xmlNode *filho = no->children; filho;) {
        xmlNode *proximo = filho->next;
        const bool grupo = filho->type == XML_ELEMENT_NODE && filho->children
            && (filho->children->next || filho->children->children);
        // Deeper than this, libxml2 frees the rest of the subtree by itself.
        if (grupo && profundidade < kProfundidadeEmPartes)
            LiberaFilhosEmPartes(filho, profundidade + 1, desdeAJuncao);
        xmlFreeNode(filho);
        desdeAJuncao += grupo ? 1 : 2;
        if (desdeAJuncao >= kNosEntreJuncoes) {
            JuntaBlocosLivres();
            desdeAJuncao = 0;
        }
        filho = proximo;
    }
    no->children = nullptr;
    no->last = nullptr;
}
} // namespace

void LiberaXmlDoc::operator()(_xmlDoc *doc) const
{
    if (!doc)
        return;
    if (xmlNode *raiz = xmlDocGetRootElement(doc)) {
        int desdeAJuncao = 0;
        LiberaFilhosEmPartes(raiz, 0, desdeAJuncao);
    }
    xmlFreeDoc(doc);
}

// ---- TZORoXmlNode ----

TZORoXmlNode::TZORoXmlNode(TZORoXmlDocument *documento, _xmlNode *no) : m_documento(documento), m_no(no)
{
    if (!documento)
        throw EZORoXmlException(u"XmlDocument não pode ser nulo."_s);
    if (!no)
        throw EZORoXmlException(u"XmlNode não pode ser nulo."_s);
}

TZORoXmlNode::~TZORoXmlNode()
{
    m_listas.reset();
    // Attached nodes go with their tree; a node of its own goes here, with its subtree.
    if (m_no && !m_no->parent)
        xmlFreeNode(m_no);
}

TZORoXmlNode::TListas::TListas(TZORoXmlNode *no)
    : namespaces(no), filhos(no), atributos(no), enumFilhos(&filhos), enumAtributos(&atributos),
      enumNamespaces(&namespaces)
{ }

void TZORoXmlNode::Embrulha() const
{
    auto *eu = const_cast<TZORoXmlNode *>(this);
    xmlNode *primeiro = m_semEmbrulho;
    if (!m_listas) {
        auto listas = std::make_unique<TListas>(eu);
        if (m_no->type == XML_ELEMENT_NODE) {
            for (xmlNs *ns = m_no->nsDef; ns; ns = ns->next)
                listas->namespaces.Append(std::make_unique<TZORoXmlNamespace>(eu, ns));
            for (xmlAttr *a = m_no->properties; a; a = a->next)
                listas->atributos.Append(std::make_unique<TZORoXmlAttribute>(eu, a));
        }
        // An entity reference's children belong to the entity, not to this tree.
        if (m_no->type != XML_ENTITY_REF_NODE && !m_filhosForaDasListas)
            primeiro = m_no->children;
        m_listas = std::move(listas);
    }
    for (xmlNode *filho = primeiro; filho; filho = filho->next)
        m_listas->filhos.Append(std::make_unique<TZORoXmlNode>(m_documento, filho));
    m_semEmbrulho = nullptr;
}

void TZORoXmlNode::Desliga()
{
    xmlUnlinkNode(m_no);
}

void TZORoXmlNode::AdotaCopia(_xmlNode *copia)
{
    if (!copia)
        throw EZORoXmlException(UltimoErro());
    m_listas.reset();
    m_filhosForaDasListas = false;
    m_semEmbrulho = nullptr;
    xmlFreeNode(m_no);
    m_no = copia;
}

void TZORoXmlNode::AjustaNamespaces()
{
    ResolveNamespaces(m_no, false);
}

QString TZORoXmlNode::Name() const
{
    const QString nome = NomeDeXml(m_no->name);
    if (m_nomeComPrefixo && m_no->type == XML_ELEMENT_NODE && m_no->ns && m_no->ns->prefix)
        return NomeDeXml(m_no->ns->prefix) + u':' + nome;
    return nome;
}

void TZORoXmlNode::SetName(const QString &nome)
{
    if (nome.isEmpty())
        throw EZORoXmlException(u"O nome do nó não pode ser vazio."_s);
    m_nomeComPrefixo = nome.contains(u':');
    if (m_nomeComPrefixo && m_no->type == XML_ELEMENT_NODE)
        m_no->ns = nullptr;
    xmlNodeSetName(m_no, X(U8(nome)));
    if (m_nomeComPrefixo && m_no->type == XML_ELEMENT_NODE)
        AjustaNamespaces();
}

QString TZORoXmlNode::LocalName() const
{
    const QString nome = Name();
    const qsizetype doisPontos = nome.indexOf(u':');
    return doisPontos < 0 ? nome : nome.mid(doisPontos + 1);
}

QString TZORoXmlNode::Content() const
{
    return ConteudoDoNo(m_no);
}

QString NomeXml(QByteArrayView utf8)
{
    return DeXml(utf8);
}

QString ConteudoDoNo(const _xmlNode *no)
{
    // An element holding one text: that text, without libxml2 copying it first.
    const xmlNode *filho = no->type == XML_ELEMENT_NODE ? no->children : nullptr;
    if (filho && filho == no->last && (filho->type == XML_TEXT_NODE || filho->type == XML_CDATA_SECTION_NODE)
        && filho->content)
        return DeXml(filho->content);
    TextoPtr texto(xmlNodeGetContent(no));
    return DeXml(texto.get());
}

void TZORoXmlNode::SetContent(const QString &valor)
{
    const QString abre = u"<![CDATA["_s;
    const qsizetype inicio = valor.indexOf(abre);
    if (inicio >= 0) {
        const qsizetype depois = inicio + abre.size();
        const qsizetype fim = valor.indexOf(u"]]>"_s, depois);
        AppendChild(m_documento->CreateCDATA(fim < 0 ? QString() : valor.mid(depois, fim - depois)));
        return;
    }
    // The text goes into the tree, not into Childrens: the lists are made before, or, while
    // the node has no children, made later without the tree's ones.
    if (!m_listas && !m_no->children)
        m_filhosForaDasListas = true;
    else
        Listas();
    const Utf8Curto bytes(valor);
    // An element's first text is linked here, with no merging to look for. A short one is kept
    // inside its own node, as the parser keeps texts in compact mode, and costs no allocation;
    // libxml2 copies it out before it changes it. Texts are kept out of the dictionary: most are
    // unique, and a large document would crowd its fixed-size table.
    if (m_no->type == XML_ELEMENT_NODE && !m_no->children && bytes.Tamanho() > 0) {
        const bool curto = bytes.Tamanho() < int(2 * sizeof(void *));
        xmlNode *texto = curto ? xmlNewDocTextLen(m_no->doc, nullptr, 0)
                               : xmlNewDocTextLen(m_no->doc, bytes.Dados(), bytes.Tamanho());
        if (!texto)
            throw EZORoXmlException(UltimoErro());
        if (curto) {
            // The node's properties and nsDef, unused in a text node, hold the bytes.
            static_assert(offsetof(xmlNode, nsDef) == offsetof(xmlNode, properties) + sizeof(void *));
            auto *dentro = reinterpret_cast<xmlChar *>(&texto->properties);
            std::memcpy(dentro, bytes.Dados(), std::size_t(bytes.Tamanho()));
            dentro[bytes.Tamanho()] = 0;
            texto->content = dentro;
        }
        LigaComoUltimo(m_no, texto);
        return;
    }
    xmlNodeAddContentLen(m_no, bytes.Dados(), bytes.Tamanho());
}

QString TZORoXmlNode::OuterXml() const
{
    return Dump(m_no);
}

QString TZORoXmlNode::OuterXmlNoEscopo() const
{
    if (m_no->type != XML_ELEMENT_NODE)
        return OuterXml();
    // The copy declares what its names use; the rest of the scope is added to its tag.
    XmlDocPtr copia(xmlNewDoc(BAD_CAST "1.0"));
    xmlNode *raiz = copia ? xmlDocCopyNode(m_no, copia.get(), 1) : nullptr;
    if (!raiz)
        throw EZORoXmlException(UltimoErro());
    xmlDocSetRootElement(copia.get(), raiz);
    if (xmlNs **escopo = xmlGetNsList(m_no->doc, m_no)) {
        for (xmlNs **ns = escopo; *ns; ++ns) {
            bool declarado = false;
            for (xmlNs *d = raiz->nsDef; d && !declarado; d = d->next)
                declarado = xmlStrEqual(d->prefix, (*ns)->prefix);
            if (!declarado && (*ns)->href && *(*ns)->href)
                xmlNewNs(raiz, (*ns)->href, (*ns)->prefix);
        }
        xmlFree(escopo);
    }
    return Dump(raiz);
}

QString TZORoXmlNode::InnerXml() const
{
    QString xml;
    for (const auto &filho : Listas().filhos)
        xml += Dump(filho->m_no);
    return xml;
}

TZORoXmlNodeType TZORoXmlNode::NodeType() const
{
    const int tipo = m_no->type;
    if (tipo < 1 || tipo > int(TZORoXmlNodeType::ntDocbDocument))
        return TZORoXmlNodeType::ntUnknown;
    return static_cast<TZORoXmlNodeType>(tipo);
}

TZORoXmlNode *TZORoXmlNode::AddChild(const QString &nome, const QString &ns, const QString &prefixo)
{
    return AppendChild(m_documento->CreateElement(nome, ns, prefixo));
}

TZORoXmlNode *TZORoXmlNode::AppendChild(std::unique_ptr<TZORoXmlNode> no)
{
    if (!no || !no->m_no)
        return nullptr;
    return Anexa(std::move(no));
}

void TZORoXmlNode::ConfereAnexo(const TZORoXmlNode &no) const
{
    if (m_no->type != XML_ELEMENT_NODE)
        throw EZORoXmlException(u"Somente um elemento pode receber nós filhos."_s);
    if (no.m_no->parent)
        throw EZORoXmlException(u"O nó já pertence a outro nó ou documento."_s);
    for (xmlNode *p = m_no; p; p = p->parent)
        if (p == no.m_no)
            throw EZORoXmlException(u"Um nó não pode ser anexado dentro de si mesmo."_s);
}

void TZORoXmlNode::Liga(TZORoXmlNode &no)
{
    if (no.m_no->doc != m_no->doc)
        no.AdotaCopia(xmlDocCopyNode(no.m_no, m_no->doc, 1));
    if (no.m_no->type == XML_TEXT_NODE)
        LigaComoUltimo(m_no, no.m_no);
    else if (xmlAddChild(m_no, no.m_no) != no.m_no)
        throw EZORoXmlException(UltimoErro());
    no.m_documento = m_documento;
    no.AjustaNamespaces();
}

TZORoXmlNode *TZORoXmlNode::Anexa(std::unique_ptr<TZORoXmlNode> no)
{
    ConfereAnexo(*no);
    TListas &listas = Listas(); // made before the node is linked, which it then gets once
    Liga(*no);
    return listas.filhos.Append(std::move(no));
}

void TZORoXmlNode::AppendChildUnwrapped(TZORoXmlNode &no)
{
    ConfereAnexo(no);
    Liga(no);
    // Lists not made yet take every child of the tree when they are.
    if ((m_listas || m_filhosForaDasListas) && !m_semEmbrulho)
        m_semEmbrulho = no.m_no;
}

void TZORoXmlNode::SetAttribute(const QString &nome, const QString &conteudo)
{
    xmlAttr *atributo = xmlSetProp(m_no, Utf8Curto(nome).Dados(), Utf8Curto(conteudo).Dados());
    if (!atributo)
        throw EZORoXmlException(u"Erro ao adicionar atributo"_s);
    for (const auto &existente : Listas().atributos)
        if (existente->m_atributo == atributo)
            return;
    Listas().atributos.Append(std::make_unique<TZORoXmlAttribute>(this, atributo));
}

void TZORoXmlNode::SetNamespace(const QString &href, const QString &prefixo)
{
    if (href.trimmed().isEmpty())
        throw EZORoXmlException(u"Erro Namespace não pode ser vazio ou nulo"_s);
    TListas &listas = Listas();
    const QByteArray bytesPrefixo = U8(prefixo.trimmed());
    xmlNs *ns = m_no->type == XML_ELEMENT_NODE
        ? xmlNewNs(m_no, X(U8(href)), bytesPrefixo.isEmpty() ? nullptr : X(bytesPrefixo))
        : nullptr;
    if (!ns)
        throw EZORoXmlException(u"Erro ao adicionar namespace"_s);
    listas.namespaces.Append(std::make_unique<TZORoXmlNamespace>(this, ns));
    AjustaNamespaces();
}

void TZORoXmlNode::SetText(const QString &conteudo)
{
    TListas &listas = Listas();
    while (listas.enumFilhos.MoveNext()) {
        TZORoXmlNode *atual = listas.enumFilhos.Current();
        if (atual->m_no->type == XML_TEXT_NODE) {
            listas.filhos.Remove(atual);
            break;
        }
    }
    xmlNode *texto = xmlNewDocText(m_no->doc, X(U8(conteudo)));
    if (!texto)
        throw EZORoXmlException(UltimoErro());
    auto no = std::make_unique<TZORoXmlNode>(m_documento, texto);
    Anexa(std::move(no));
}

void TZORoXmlNode::ImportXml(const QString &xml)
{
    if (xml.isEmpty())
        return;
    const QByteArray bytes = U8(u"<a>"_s + xml + u"</a>"_s);
    xmlResetLastError();
    XmlDocPtr fragmento(xmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, "UTF-8",
                                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!fragmento)
        throw EZORoXmlException(UltimoErro());
    for (xmlNode *e = xmlDocGetRootElement(fragmento.get())->children; e; e = e->next) {
        if (e->type != XML_ELEMENT_NODE)
            continue;
        xmlNode *copia = xmlDocCopyNode(e, m_no->doc, 1);
        if (!copia)
            throw EZORoXmlException(UltimoErro());
        Anexa(std::make_unique<TZORoXmlNode>(m_documento, copia));
    }
}

namespace {
template<typename T>
bool Proximo(typename TZORoXmlList<T>::Enumerator &enumerador, T *&item)
{
    item = enumerador.MoveNext() ? enumerador.Current() : nullptr;
    return item != nullptr;
}
} // namespace

bool TZORoXmlNode::GetNextChild(TZORoXmlNode *&no)
{
    return Proximo(Listas().enumFilhos, no);
}

bool TZORoXmlNode::GetNextAttribute(TZORoXmlAttribute *&atributo)
{
    return Proximo(Listas().enumAtributos, atributo);
}

bool TZORoXmlNode::GetNextNamespace(TZORoXmlNamespace *&ns)
{
    return Proximo(Listas().enumNamespaces, ns);
}

int TZORoXmlNode::AsInteger() const
{
    bool ok = false;
    const int valor = Content().trimmed().toInt(&ok);
    if (!ok)
        throw Exception(u"\"%1\" não é um valor inteiro válido."_s.arg(Content()));
    return valor;
}

double TZORoXmlNode::AsDouble() const
{
    bool ok = false;
    const double valor = LerNumeroFlexivel(Content(), &ok);
    if (!ok)
        throw Exception(u"\"%1\" não é um valor numérico válido."_s.arg(Content()));
    return valor;
}

TDateTime TZORoXmlNode::AsDateTime(const QString &formato) const
{
    return LerDataHoraTexto(Content(), formato);
}

TDateTime TZORoXmlNode::AsDate(const QString &formato) const
{
    return AsDateTime(formato).DateOnly();
}

TDateTime TZORoXmlNode::AsTime(const QString &formato) const
{
    const QString texto = Content().trimmed();
    const bool temData = formato.contains(u'Y', Qt::CaseInsensitive);
    if (temData || texto.isEmpty() || texto == u"0"_s)
        return AsDateTime(formato).TimeOnly();
    return LerDataHoraTexto(u"1899-12-30T"_s + texto, u"YYYY/MM/DD"_s).TimeOnly();
}

// ---- lists ----

namespace {
// Whether the node's Name (or LocalName) is the name, given also in UTF-8. A plain ASCII name
// without a prefix is compared as it stands in libxml2, without making a text of it.
bool NomeIgual(const TZORoXmlNode &no, const QString &nome, const QByteArray &nome8, bool local)
{
    const xmlNode *x = no.Handle();
    const bool prefixado = x->type == XML_ELEMENT_NODE && x->ns && x->ns->prefix;
    QByteArrayView bytes(x->name ? reinterpret_cast<const char *>(x->name) : nullptr);
    if (prefixado || !x->name || !SoAscii(bytes))
        return (local ? no.LocalName() : no.Name()) == nome;
    if (local) {
        const qsizetype doisPontos = bytes.indexOf(':');
        if (doisPontos >= 0)
            bytes = bytes.sliced(doisPontos + 1);
    }
    return bytes == QByteArrayView(nome8);
}

// Nodes of the list whose name (Name or LocalName) equals the text, the first one or all.
template<typename Itens>
TZORoXmlNodeArray Procura(const Itens &itens, const QString &nome, bool local, bool todos)
{
    TZORoXmlNodeArray achados;
    const QByteArray nome8 = nome.toUtf8();
    for (const auto &no : itens) {
        if (!NomeIgual(*no, nome, nome8, local))
            continue;
        achados.append(no.get());
        if (!todos)
            break;
    }
    return achados;
}
} // namespace

TZORoXmlNode *TZORoXMLNodeList::Find(const QString &nome) const
{
    return Procura(m_itens, nome, false, false).value(0);
}

TZORoXmlNodeArray TZORoXMLNodeList::FindAll(const QString &nome) const
{
    return Procura(m_itens, nome, false, true);
}

TZORoXmlNode *TZORoXMLNodeList::FindAnyNs(const QString &nome) const
{
    return Procura(m_itens, nome, true, false).value(0);
}

TZORoXmlNodeArray TZORoXMLNodeList::FindAllAnyNs(const QString &nome) const
{
    return Procura(m_itens, nome, true, true);
}

TZORoXmlAttribute *TZORoXMLAttributeList::Items(const QString &nome) const
{
    for (const auto &atributo : m_itens)
        if (atributo->Name() == nome)
            return atributo.get();
    return nullptr;
}

TZORoXmlNamespace *TZORoXMLNamespaceList::Add(const QString &ns, const QString &prefixo)
{
    m_parent->SetNamespace(ns, prefixo);
    TZORoXmlNamespace *novo = m_itens.back().get();
    xmlNode *elemento = m_parent->m_no;
    const QByteArray nome(reinterpret_cast<const char *>(elemento->name));
    const QByteArray esperado = U8(prefixo.trimmed()) + ':';
    if (!prefixo.trimmed().isEmpty() && nome.startsWith(esperado))
        xmlNodeSetName(elemento, X(nome.mid(esperado.size())));
    xmlSetNs(elemento, novo->m_ns);
    return novo;
}

// ---- TZORoXmlAttribute ----

QString TZORoXmlAttribute::Name() const
{
    return NomeDeXml(m_atributo->name);
}

void TZORoXmlAttribute::SetName(const QString &nome)
{
    if (nome.isEmpty())
        throw EZORoXmlException(u"O nome do atributo não pode ser vazio."_s);
    if (nome == Name())
        return;
    xmlNode *elemento = m_no->Handle();
    if (xmlHasProp(elemento, X(U8(nome))))
        throw EZORoXmlException(u"O atributo %1 já existe no elemento."_s.arg(nome));
    const QByteArray valor = U8(Content());
    xmlRemoveProp(m_atributo);
    m_atributo = xmlSetProp(elemento, X(U8(nome)), X(valor));
    if (!m_atributo)
        throw EZORoXmlException(u"Erro ao adicionar atributo"_s);
}

QString TZORoXmlAttribute::Content() const
{
    TextoPtr texto(xmlNodeGetContent(reinterpret_cast<xmlNode *>(m_atributo)));
    return DeXml(texto.get());
}

void TZORoXmlAttribute::SetContent(const QString &valor)
{
    xmlSetNsProp(m_no->Handle(), m_atributo->ns, m_atributo->name, X(U8(valor)));
}

void TZORoXmlAttribute::Desliga()
{
    xmlRemoveProp(m_atributo);
    m_atributo = nullptr;
}

// ---- TZORoXmlNamespace ----

QString TZORoXmlNamespace::Prefixo() const
{
    return NomeDeXml(m_ns->prefix);
}

void TZORoXmlNamespace::SetPrefixo(const QString &prefixo)
{
    const QByteArray novo = U8(prefixo.trimmed());
    for (xmlNs *outro = m_no->Handle()->nsDef; outro; outro = outro->next) {
        const QByteArray atual = outro->prefix ? QByteArray(reinterpret_cast<const char *>(outro->prefix)) : QByteArray();
        if (outro != m_ns && atual == novo)
            throw EZORoXmlException(u"Erro ao adicionar namespace"_s);
    }
    // Changed in place, so elements and attributes that use the declaration keep it.
    xmlFree(const_cast<xmlChar *>(m_ns->prefix));
    m_ns->prefix = novo.isEmpty() ? nullptr : xmlStrdup(X(novo));
}

QString TZORoXmlNamespace::Content() const
{
    return DeXml(m_ns->href);
}

void TZORoXmlNamespace::SetContent(const QString &uri)
{
    if (uri.trimmed().isEmpty())
        throw EZORoXmlException(u"Erro Namespace não pode ser vazio ou nulo"_s);
    xmlFree(const_cast<xmlChar *>(m_ns->href));
    m_ns->href = xmlStrdup(X(U8(uri)));
}

void TZORoXmlNamespace::Desliga()
{
    xmlNode *elemento = m_no->Handle();
    if (elemento->nsDef == m_ns) {
        elemento->nsDef = m_ns->next;
    } else {
        for (xmlNs *p = elemento->nsDef; p; p = p->next) {
            if (p->next == m_ns) {
                p->next = m_ns->next;
                break;
            }
        }
    }
    m_ns->next = nullptr;
    // Nothing may keep pointing at the freed declaration.
    RepontaNamespace(elemento, m_ns);
    xmlFreeNs(m_ns);
    m_ns = nullptr;
}

// ---- TZORoXmlDocument ----

TZORoXmlDocument::TZORoXmlDocument(const QString &nome, const QString &ns, const QString &prefixo)
{
    IniciaLibxml();
    m_doc.reset(xmlNewDoc(reinterpret_cast<const xmlChar *>("1.0")));
    if (!m_doc)
        throw EZORoXmlException(UltimoErro());
    if (nome.isEmpty())
        return;
    SetRoot(CreateElement(nome));
    if (!ns.isEmpty())
        m_raiz->SetNamespace(ns, prefixo);
}

TZORoXmlDocument::~TZORoXmlDocument() = default;

void TZORoXmlDocument::SetRoot(std::unique_ptr<TZORoXmlNode> raiz)
{
    if (!raiz) {
        Clear();
        return;
    }
    xmlNode *no = raiz->Handle();
    if (no->type != XML_ELEMENT_NODE)
        throw EZORoXmlException(u"A raiz do documento deve ser um elemento."_s);
    if (raiz.get() == m_raiz.get())
        return;
    if (no->parent)
        throw EZORoXmlException(u"O nó já pertence a outro nó ou documento."_s);
    if (no->doc != m_doc.get())
        raiz->AdotaCopia(xmlDocCopyNode(no, m_doc.get(), 1));
    raiz->m_documento = this;
    xmlDocSetRootElement(m_doc.get(), raiz->Handle());   // unlinks the previous root
    m_raiz = std::move(raiz);
    m_raiz->AjustaNamespaces();
}

QString TZORoXmlDocument::Name() const
{
    return DeXml(reinterpret_cast<const xmlChar *>(m_doc->name));
}

std::unique_ptr<TZORoXmlNode> TZORoXmlDocument::CreateElement(const QString &nome, const QString &ns,
                                                              const QString &prefixo)
{
    if (nome.isEmpty())
        throw EZORoXmlException(u"O nome do nó não pode ser vazio."_s);
    xmlNode *no = xmlNewDocNode(m_doc.get(), nullptr, Utf8Curto(nome).Dados(), nullptr);
    if (!no)
        throw EZORoXmlException(UltimoErro());
    auto elemento = std::make_unique<TZORoXmlNode>(this, no);
    elemento->m_nomeComPrefixo = nome.contains(u':');
    if (!ns.isEmpty())
        elemento->SetNamespace(ns, prefixo);
    return elemento;
}

std::unique_ptr<TZORoXmlNode> TZORoXmlDocument::CreateCDATA(const QString &conteudo)
{
    const QByteArray bytes = U8(conteudo);
    xmlNode *no = xmlNewCDataBlock(m_doc.get(), X(bytes), int(bytes.size()));
    if (!no)
        throw EZORoXmlException(UltimoErro());
    return std::make_unique<TZORoXmlNode>(this, no);
}

void TZORoXmlDocument::Clear()
{
    if (!m_raiz)
        return;
    m_raiz->Desliga();
    m_raiz.reset();
}

namespace {
// The tree's text is UTF-8 already: it is written as it stands, escaped as for a UTF-8 output,
// without the UTF-8 to UTF-8 conversion of a save context made for that encoding, which slows
// down more than the document grows. The document names UTF-8 while it is written, as it does
// when that context writes it, so that the declaration and attribute values come out the same.
long GravaUtf8SemConversao(xmlDoc *doc, QByteArray &xml, int opcoes)
{
    xmlSaveCtxt *contexto = xmlSaveToIO(AcrescentaAoArray, nullptr, &xml, nullptr, opcoes);
    if (!contexto)
        return -1;
    xmlSaveSetEscape(contexto, nullptr);
    const xmlChar *codificacao = doc->encoding;
    doc->encoding = reinterpret_cast<const xmlChar *>("UTF-8");
    const long gravado = xmlSaveDoc(contexto, doc);
    doc->encoding = codificacao;
    xmlSaveClose(contexto);
    return gravado;
}
} // namespace

QByteArray TZORoXmlDocument::Xml() const
{
    // Written straight into the result, which grows geometrically: an xmlBuffer grows by the
    // exact size of each write, which makes a large document cost quadratic copying.
    QByteArray xml;
    xmlResetLastError();
    long gravado = 0;
    if (!(m_opcoes & (soComoHtml | soXhtml))) {
        gravado = GravaUtf8SemConversao(m_doc.get(), xml, int(m_opcoes.toInt()));
    } else {
        xmlSaveCtxt *contexto = xmlSaveToIO(AcrescentaAoArray, nullptr, &xml, "UTF-8", int(m_opcoes.toInt()));
        if (!contexto)
            throw EZORoXmlException(UltimoErro());
        gravado = xmlSaveDoc(contexto, m_doc.get());
        xmlSaveClose(contexto);
    }
    if (gravado < 0)
        throw EZORoXmlException(UltimoErro());
    return xml;
}

void TZORoXmlDocument::SaveToFile(const QString &arquivo) const
{
    GravaArquivo(arquivo, Xml());
}

void TZORoXmlDocument::SaveToStream(QIODevice &destino) const
{
    const QByteArray xml = Xml();
    if (destino.write(xml) != xml.size())
        throw EZORoXmlException(u"Não foi possível gravar o XML: %1"_s.arg(destino.errorString()));
}

void TZORoXmlDocument::LoadFromXml(const QByteArray &xml)
{
    Carrega(xml, nullptr);
}

namespace {
void ConfereTamanhoXml(qint64 tamanho)
{
    if (tamanho > LimitesEntrada::TamanhoMaximo)
        throw EZORoXmlException(LimitesEntrada::TextoRecusaTamanho(u"O documento XML"_s));
}
} // namespace

namespace {
// Bytes the text takes in UTF-8 (a lone surrogate becomes a three-byte replacement).
qint64 TamanhoUtf8(QStringView texto)
{
    qint64 total = 0;
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const char16_t c = texto[i].unicode();
        if (c < 0x80)
            total += 1;
        else if (c < 0x800)
            total += 2;
        else if (QChar::isHighSurrogate(c) && i + 1 < texto.size() && QChar::isLowSurrogate(texto[i + 1].unicode())) {
            total += 4;
            ++i;
        } else
            total += 3;
    }
    return total;
}

// Hands the text to libxml2 in UTF-8 a piece at a time, so that the whole text is never
// held converted.
struct TextoEmPartes
{
    QStringView texto;
    qsizetype posicao = 0;
    QByteArray convertidos;  // the piece in UTF-8
    qsizetype entregues = 0; // of its bytes, those libxml2 has taken

    static int Le(void *contexto, char *destino, int tamanho)
    {
        auto *partes = static_cast<TextoEmPartes *>(contexto);
        if (partes->entregues == partes->convertidos.size()) {
            const QStringView resto = partes->texto.sliced(partes->posicao);
            // About as many characters as fit; a surrogate pair is never split.
            qsizetype n = std::min(resto.size(), std::max(qsizetype(tamanho / 3), qsizetype(2)));
            if (n < resto.size() && resto[n - 1].isHighSurrogate())
                --n;
            partes->convertidos = resto.first(n).toUtf8();
            partes->entregues = 0;
            partes->posicao += n;
        }
        const qsizetype n = std::min(qsizetype(tamanho), partes->convertidos.size() - partes->entregues);
        std::memcpy(destino, partes->convertidos.constData() + partes->entregues, size_t(n));
        partes->entregues += n;
        return int(n);
    }
};
} // namespace

void TZORoXmlDocument::LoadFromXml(const QString &xml)
{
    // Each character takes at least one byte in UTF-8: refused before it is measured.
    ConfereTamanhoXml(xml.size());
    ConfereTamanhoXml(TamanhoUtf8(xml));
    TextoEmPartes partes{xml, 0, {}, 0};
    xmlResetLastError();
    Adota(XmlDocPtr(xmlReadIO(TextoEmPartes::Le, nullptr, &partes, nullptr, "UTF-8", OpcoesDeLeitura)));
}

void TZORoXmlDocument::LoadFromFile(const QString &arquivo)
{
    QFile entrada(arquivo);
    if (!entrada.open(QIODevice::ReadOnly))
        throw EZORoXmlException(u"Não foi possível abrir o arquivo %1: %2"_s.arg(arquivo, entrada.errorString()));
    LoadFromStream(entrada);
}

void TZORoXmlDocument::LoadFromStream(QIODevice &origem)
{
    QByteArray xml;
    char bloco[65536];
    for (qint64 lidos; (lidos = origem.read(bloco, sizeof bloco)) > 0;) {
        ConfereTamanhoXml(xml.size() + lidos);
        xml.append(bloco, qsizetype(lidos));
    }
    Carrega(xml, nullptr);
}

void TZORoXmlDocument::Carrega(const QByteArray &xml, const char *codificacao)
{
    ConfereTamanhoXml(xml.size());
    xmlResetLastError();
    Adota(XmlDocPtr(xmlReadMemory(xml.constData(), int(xml.size()), nullptr, codificacao, OpcoesDeLeitura)));
}

void TZORoXmlDocument::Adota(std::unique_ptr<_xmlDoc, LiberaXmlDoc> novo)
{
    if (!novo)
        throw EZORoXmlException(UltimoErro());
    if (novo->intSubset || novo->extSubset)
        throw EZORoXmlException(u"Documento XML com declaração de tipo (DOCTYPE) não é aceito."_s);
    Clear();
    m_doc = std::move(novo);
    xmlNode *raiz = xmlDocGetRootElement(m_doc.get());
    if (!raiz)
        throw EZORoXmlException(UltimoErro());
    m_raiz = std::make_unique<TZORoXmlNode>(this, raiz);
}
