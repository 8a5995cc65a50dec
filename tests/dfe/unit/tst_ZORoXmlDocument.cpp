/*
 * Exercises the XML document and node wrappers over libxml2, comparing their view of the tree with
 * the serialised text and, in places, with the raw libxml2 nodes. Tests build their documents
 * locally: CreateElement gives a loose node held by the caller, AppendChild takes it over and
 * returns the pointer to use from then on, and AppendChildUnwrapped links the node while the
 * caller keeps the wrapper. Much of the work is ownership: nodes are removed, copied between
 * documents or refused, and the tree must stay whole afterwards. Loading and saving go through
 * bytes, text, files and streams, and a failed load must leave the earlier tree in place.
 */
#include "ZORoXmlDocument.h"

#include "TestSupport.h"

#include <QBuffer>
#include <QDir>

#include <libxml/tree.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {
const QString kMdfe = u"http://www.portalfiscal.inf.br/mdfe"_s;

// Reads the URI from the libxml2 node itself, so a test can tell real membership of a namespace
// from an xmlns that only shows in the text. A node without a namespace gives an empty string; the
// pointer must not be null.
QString NamespaceDe(const TZORoXmlNode *no)
{
    const xmlNode *x = no->Handle();
    return x->ns ? QString::fromUtf8(reinterpret_cast<const char *>(x->ns->href)) : QString();
}

TEST(TZORoXmlDocument, SemRaizEComRaiz)
{
    TZORoXmlDocument vazio;
    EXPECT_EQ(vazio.Root(), nullptr);
    // With no root, saving still succeeds and writes the declaration alone.
    EXPECT_EQ(vazio.Xml(), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"));

    TZORoXmlDocument doc(u"MDFe"_s, kMdfe);
    ASSERT_NE(doc.Root(), nullptr);
    EXPECT_EQ(doc.Root()->Name(), u"MDFe"_s);
    EXPECT_EQ(doc.Xml(), QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                    "<MDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\"/>\n"));
}

TEST(TZORoXmlDocument, ElementosCriadosPertencemAoNamespaceQueOTextoMostra)
{
    TZORoXmlDocument doc(u"MDFe"_s, kMdfe);
    // AddChild gets no namespace here, so the child has to take its parent's. If the ns pointer
    // stayed null, the saved text would look the same and the error would go unseen.
    TZORoXmlNode *inf = doc.Root()->AddChild(u"infMDFe"_s);
    TZORoXmlNode *ide = inf->AddChild(u"ide"_s);
    EXPECT_EQ(NamespaceDe(doc.Root()), kMdfe);
    EXPECT_EQ(NamespaceDe(inf), kMdfe);
    EXPECT_EQ(NamespaceDe(ide), kMdfe);

    // A subtree built apart takes the namespace when it is attached.
    auto solto = doc.CreateElement(u"emit"_s);
    // The grandchild is added while the branch is still loose, so the check on Items(0) proves
    // that attaching reaches the descendants and not just the top node.
    solto->AddChild(u"CNPJ"_s);
    TZORoXmlNode *emitente = inf->AppendChild(std::move(solto));
    EXPECT_EQ(NamespaceDe(emitente->Childrens().Items(0)), kMdfe);

    // A prefixed name resolves to the declaration of its prefix.
    auto assinatura = doc.CreateElement(u"ds:Signature"_s, u"http://www.w3.org/2000/09/xmldsig#"_s, u"ds"_s);
    TZORoXmlNode *sig = doc.Root()->AppendChild(std::move(assinatura));
    TZORoXmlNode *info = sig->AddChild(u"ds:SignedInfo"_s);
    EXPECT_EQ(NamespaceDe(info), u"http://www.w3.org/2000/09/xmldsig#"_s);
    EXPECT_EQ(info->Name(), u"ds:SignedInfo"_s);
    // Dropping the declaration also drops the indentation, which is why the expected string can
    // run Signature and SignedInfo together with no line break between them.
    doc.SetSaveOptions(TSaveOptions(soSemDeclaracao));
    EXPECT_TRUE(doc.Xml().contains("<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"><ds:SignedInfo/></ds:Signature>")) << doc.Xml().toStdString();
}

TEST(TZORoXmlDocument, NomesComPrefixoPorFindEPorNomeLocal)
{
    TZORoXmlDocument doc(u"raiz"_s);
    doc.Root()->AddChild(u"ds:Signature"_s);
    // No declaration of ds exists in this document, so the created element keeps the whole
    // "ds:Signature" as its name. Find compares that full name and fails on "Signature"; FindAnyNs
    // looks past the prefix.
    EXPECT_EQ(doc.Root()->Childrens().Find(u"Signature"_s), nullptr);
    ASSERT_NE(doc.Root()->Childrens().FindAnyNs(u"Signature"_s), nullptr);
    EXPECT_EQ(doc.Root()->Childrens().FindAnyNs(u"Signature"_s)->LocalName(), u"Signature"_s);
    EXPECT_NE(doc.Root()->Childrens().Find(u"ds:Signature"_s), nullptr);

    // A parsed element keeps its prefix apart: both searches find it by its local name.
    TZORoXmlDocument lido;
    lido.LoadFromXml(QByteArray("<a xmlns:p=\"urn:p\"><p:b>1</p:b><p:b>2</p:b><c/></a>"));
    EXPECT_EQ(lido.Root()->Childrens().Find(u"b"_s)->Content(), u"1"_s);
    EXPECT_EQ(lido.Root()->Childrens().FindAnyNs(u"b"_s)->Content(), u"1"_s);
    EXPECT_EQ(lido.Root()->Childrens().FindAll(u"b"_s).size(), 2);
    EXPECT_EQ(lido.Root()->Childrens().FindAllAnyNs(u"x"_s).size(), 0);
    EXPECT_EQ(lido.Root()->Childrens().Find(u"B"_s), nullptr);   // letter case counts
}

TEST(TZORoXmlDocument, ConteudoAcumulaECData)
{
    // A first text of up to 15 bytes is kept inside its node, a longer one on its own; a parsed
    // document has a dictionary, which keeps names. Each is appended to, replaced, copied into
    // another document and freed.
    const QString quinze = u"S\u00e3o Jo\u00e3o Rei"_s;   // 15 bytes in UTF-8
    // The plain ASCII values of 15 and 16 characters fall on either side of the inline limit, and
    // the 44 digits lie well beyond it. The accented values make the byte count differ from the
    // character count.
    for (const QString &primeiro : {u"abc"_s, u"123456789012345"_s, u"1234567890123456"_s, quinze,
                                    quinze + u"!"_s, QString(44, u'7')})
        for (const bool comDicionario : {false, true}) {
            TZORoXmlDocument doc(u"r"_s);
            if (comDicionario)
                doc.LoadFromXml(QByteArray("<r/>"));
            // Confirms that the two rounds really differ: a document built by hand has no
            // dictionary, while loading one brings the parser's dictionary along. Without this
            // check both rounds could take the same memory path unnoticed.
            ASSERT_EQ(doc.Handle()->dict != nullptr, comDicionario);
            TZORoXmlNode *a = doc.Root()->AddChild(u"a"_s);
            TZORoXmlNode *d = doc.Root()->AddChild(u"d"_s);
            a->SetContent(primeiro);
            d->SetContent(primeiro);
            EXPECT_EQ(a->Content(), primeiro);
            // SetContent adds to existing text instead of replacing it: "abc" then "def" reads
            // "abcdef". The sibling d got the same first text and must not change, so the two may
            // not share a buffer.
            a->SetContent(u"def"_s);
            EXPECT_EQ(a->Content(), primeiro + u"def"_s);
            EXPECT_EQ(d->Content(), primeiro);
            d->SetText(u"xyz"_s);
            const QString xml = u"<r><a>"_s + primeiro + u"def</a><d>"_s + primeiro + u"xyz</d></r>"_s;
            EXPECT_EQ(doc.Root()->OuterXml(), xml) << qPrintable(primeiro);

            // Here e is created by doc but attached in outro, so its text has to be copied out of
            // the first document, whichever way it was stored.
            TZORoXmlDocument outro(u"o"_s);
            auto e = doc.CreateElement(u"e"_s);
            e->SetContent(primeiro);
            outro.Root()->AppendChild(std::move(e));
            EXPECT_EQ(outro.Root()->OuterXml(), u"<o><e>"_s + primeiro + u"</e></o>"_s);

            // Removing d must release only its own storage; a is serialised afterwards to show
            // that its text survived.
            doc.Root()->Childrens().Remove(d);
            EXPECT_EQ(doc.Root()->OuterXml(), u"<r><a>"_s + primeiro + u"def</a></r>"_s);
        }

    TZORoXmlDocument doc(u"r"_s);

    TZORoXmlNode *b = doc.Root()->AddChild(u"b"_s);
    // When the content holds a CDATA marker, only what lies between the marker and its end is
    // kept. "antes" and "depois" are dropped, leaving a single CDATA child with the text "x<y & z"
    // unescaped.
    b->SetContent(u"antes<![CDATA[x<y & z]]>depois"_s);
    ASSERT_EQ(b->Childrens().Count(), 1);
    EXPECT_EQ(b->Childrens().Items(0)->NodeType(), TZORoXmlNodeType::ntCData);
    EXPECT_EQ(b->Content(), u"x<y & z"_s);
    EXPECT_EQ(b->OuterXml(), u"<b><![CDATA[x<y & z]]></b>"_s);

    TZORoXmlNode *c = doc.Root()->AddChild(u"c"_s);
    // A marker that is never closed raises no error: the element gets an empty CDATA section and
    // "sem fim" is lost.
    c->SetContent(u"<![CDATA[sem fim"_s);
    EXPECT_EQ(c->OuterXml(), u"<c><![CDATA[]]></c>"_s);
}

TEST(TZORoXmlDocument, DocumentoGrandeEProfundoLiberadoPorInteiro)
{
    // Tens of thousands of groups, attributes, a namespace declared below the root, and a chain
    // deeper than the groups are freed one by one: the sanitizers see every block go once.
    TZORoXmlDocument doc(u"r"_s, kMdfe);
    TZORoXmlNode *lista = doc.Root()->AddChild(u"lista"_s);
    // Each round adds four elements and one attribute, which makes 80,000 elements under lista.
    // The short, long and missing texts cover the different ways of storing content.
    for (int i = 0; i < 20000; ++i) {
        TZORoXmlNode *item = lista->AddChild(u"item"_s);
        item->SetAttribute(u"n"_s, QString::number(i));
        item->AddChild(u"curto"_s)->SetContent(u"abc"_s);
        item->AddChild(u"longo"_s)->SetContent(QString(44, u'1'));
        item->AddChild(u"vazio"_s);
    }
    // Starts a chain of 201 nested elements, this one plus the 200 added in the loop, below a
    // namespace that is not declared on the root.
    TZORoXmlNode *fundo = doc.Root()->AddChild(u"p"_s, u"urn:outro"_s, u"o"_s);
    for (int i = 0; i < 200; ++i)
        fundo = fundo->AddChild(u"p"_s);
    fundo->SetContent(u"fim"_s);
    EXPECT_EQ(lista->Childrens().Count(), 20000);
    const QByteArray xml = doc.Xml();
    EXPECT_EQ(xml.count("<item n="), 20000);
    // The search string includes the opening tag, so it matches once per item even though each
    // text holds 44 ones.
    EXPECT_EQ(xml.count("<longo>11111"), 20000);
    EXPECT_TRUE(xml.contains("<p>fim</p>"));
}

TEST(TZORoXmlDocument, TextoDeElementoNovoFicaForaDosFilhos)
{
    // Short ASCII texts and names go through the stack, the others through a converted copy:
    // the same bytes either way, at the sizes around the stack's.
    const QString longo95(95, u'x');
    const QString longo96(96, u'y');
    // The texts of 95 and 96 characters sit next to each other at the size limit. The last value
    // is 97 characters long and not pure ASCII, so both reasons for taking the converted copy
    // apply together.
    for (const QString &texto : {u"abc"_s, QString(), longo95, longo96, u"São João"_s, u"a\u00e7"_s + longo95}) {
        TZORoXmlDocument doc(u"r"_s);
        auto campo = doc.CreateElement(u"campo"_s);
        campo->SetContent(texto);
        campo->SetAttribute(u"id"_s, texto);
        // In the round with 95 characters the child's name has that length as well, so names are
        // tested at the limit and not only texts.
        TZORoXmlNode *filho = campo->AddChild(texto.size() == 95 ? longo95 : u"f"_s);
        // Text set on a newly created element is kept out of the child list, so the count is 1 and
        // Items(0) is the added element, even though Content still returns the text.
        EXPECT_EQ(campo->Childrens().Count(), 1) << qPrintable(texto);
        EXPECT_EQ(campo->Childrens().Items(0), filho);
        ASSERT_EQ(campo->Attributes().Count(), 1);
        EXPECT_EQ(campo->Attributes().Items(0)->Content(), texto);
        EXPECT_EQ(campo->Content(), texto);
        EXPECT_EQ(filho->Name(), texto.size() == 95 ? longo95 : u"f"_s);
    }

    // A node with text taken into another document is a copy: its text is then a child.
    TZORoXmlDocument origem(u"r"_s);
    auto campo = origem.CreateElement(u"campo"_s);
    campo->SetContent(u"valor"_s);
    TZORoXmlDocument destino(u"d"_s);
    TZORoXmlNode *copia = destino.Root()->AppendChild(std::move(campo));
    ASSERT_EQ(copia->Childrens().Count(), 1);
    EXPECT_EQ(copia->Childrens().Items(0)->NodeType(), TZORoXmlNodeType::ntText);
    EXPECT_EQ(copia->OuterXml(), u"<campo>valor</campo>"_s);
}

TEST(TZORoXmlDocument, TextoAnexadoAoLadoDeOutroNaoEFundido)
{
    // Appending a text node next to text must not let libxml2 merge and free it: each
    // wrapper keeps its own node (the sanitizers catch a double free here).
    TZORoXmlDocument doc(u"r"_s);
    TZORoXmlNode *a = doc.Root()->AddChild(u"a"_s);
    a->SetContent(u"um"_s);
    a->SetText(u"dois"_s);
    a->SetText(u"tres"_s);
    // The first SetText puts "dois" beside the text from SetContent, and the second replaces
    // "dois" instead of adding a third piece. Content joins what is left, "um" and "tres". The
    // count stays at 1 because the text from SetContent is not listed as a child.
    EXPECT_EQ(a->Content(), u"umtres"_s);
    EXPECT_EQ(a->Childrens().Count(), 1);
    doc.Root()->Childrens().Remove(a);
    EXPECT_EQ(doc.Root()->Childrens().Count(), 0);
}

TEST(TZORoXmlDocument, EnumeradorVoltaAoInicio)
{
    TZORoXmlDocument doc(u"r"_s);
    doc.Root()->AddChild(u"a"_s);
    doc.Root()->AddChild(u"b"_s);
    TZORoXmlNode *no = nullptr;
    ASSERT_TRUE(doc.Root()->GetNextChild(no));
    EXPECT_EQ(no->Name(), u"a"_s);
    ASSERT_TRUE(doc.Root()->GetNextChild(no));
    EXPECT_EQ(no->Name(), u"b"_s);
    // At the end of the list the call returns false and sets the pointer to null, and the
    // following call starts over at the first child. A loop that runs until false can therefore be
    // repeated without a reset.
    EXPECT_FALSE(doc.Root()->GetNextChild(no));
    EXPECT_EQ(no, nullptr);
    ASSERT_TRUE(doc.Root()->GetNextChild(no));
    EXPECT_EQ(no->Name(), u"a"_s);
}

TEST(TZORoXmlDocument, RemoverItens)
{
    TZORoXmlDocument doc(u"r"_s);
    TZORoXmlNode *a = doc.Root()->AddChild(u"a"_s);
    doc.Root()->AddChild(u"b"_s);
    doc.Root()->AddChild(u"c"_s);
    TZORoXMLNodeList &filhos = doc.Root()->Childrens();
    filhos.Remove(a);
    ASSERT_EQ(filhos.Count(), 2);
    EXPECT_EQ(filhos.Items(0)->Name(), u"b"_s);
    EXPECT_EQ(filhos.Items(1)->Name(), u"c"_s);
    // An index past the end gives null and does not throw, so callers have to test the result.
    EXPECT_EQ(filhos.Items(2), nullptr);
    EXPECT_EQ(doc.Root()->OuterXml(), u"<r><b/><c/></r>"_s);
    // The node has already left the list, so a second removal is reported as an exception and not
    // silently ignored.
    EXPECT_EQ(mensagemDe<EZORoXmlException>([&] { filhos.Remove(a); }), u"Item não se encontra na lista."_s);

    doc.Root()->SetAttribute(u"x"_s, u"1"_s);
    // Setting an attribute that already exists overwrites its value, so the count stays at 1.
    doc.Root()->SetAttribute(u"x"_s, u"2"_s);
    ASSERT_EQ(doc.Root()->Attributes().Count(), 1);
    TZORoXmlAttribute *x = doc.Root()->Attributes().Items(u"x"_s);
    EXPECT_EQ(x->Content(), u"2"_s);
    doc.Root()->Attributes().Remove(x);
    EXPECT_EQ(doc.Root()->OuterXml(), u"<r><b/><c/></r>"_s);
    EXPECT_EQ(mensagemDe<EZORoXmlException>([&] { doc.Root()->Attributes().Remove(x); }),
              u"Item não se encontra na lista."_s);
}

TEST(TZORoXmlDocument, RemoverNamespaceEmUsoNaoDeixaReferenciaSolta)
{
    TZORoXmlDocument doc;
    doc.LoadFromXml(QByteArray("<r xmlns:p=\"urn:p\"><p:x p:a=\"1\"><p:y/></p:x></r>"));
    TZORoXmlNamespace *p = doc.Root()->Namespaces().Items(0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Prefixo(), u"p"_s);
    EXPECT_EQ(p->Content(), u"urn:p"_s);
    // The element x, its attribute a and the inner y all point at this one declaration. Removing
    // it has to clear those pointers first; the nodes then stay in the tree under their plain
    // names.
    doc.Root()->Namespaces().Remove(p);
    EXPECT_EQ(doc.Root()->Namespaces().Count(), 0);
    // Serialising walks every ns pointer: a freed declaration would be read here.
    EXPECT_EQ(doc.Root()->OuterXml(), u"<r><x a=\"1\"><y/></x></r>"_s);
}

TEST(TZORoXmlDocument, PrefixoEUriDoNamespaceMudamNoLugar)
{
    TZORoXmlDocument doc;
    doc.LoadFromXml(QByteArray("<r xmlns:p=\"urn:p\" xmlns=\"urn:d\"><p:x/></r>"));
    TZORoXmlNamespace *p = doc.Root()->Namespaces().Items(0);
    // Elements refer to the declaration and do not hold the prefix themselves, so changing it here
    // turns p:x into q:x without touching x. Items follows the order of declaration: 0 is the
    // prefixed one, 1 the default.
    p->SetPrefixo(u"q"_s);
    doc.Root()->Namespaces().Items(1)->SetContent(u"urn:e"_s);
    EXPECT_EQ(doc.Root()->OuterXml(), u"<r xmlns:q=\"urn:p\" xmlns=\"urn:e\"><q:x/></r>"_s);
    // The prefix q is already declared on this element since the rename above, so declaring it
    // again with another URI is refused.
    EXPECT_EQ(mensagemDe<EZORoXmlException>([&] { doc.Root()->SetNamespace(u"urn:z"_s, u"q"_s); }),
              u"Erro ao adicionar namespace"_s);
    // A URI made only of blanks counts as empty.
    EXPECT_EQ(mensagemDe<EZORoXmlException>([&] { doc.Root()->SetNamespace(u"  "_s); }),
              u"Erro Namespace não pode ser vazio ou nulo"_s);
}

TEST(TZORoXmlDocument, AnexarSoNosSoltos)
{
    TZORoXmlDocument doc(u"r"_s);
    TZORoXmlNode *a = doc.Root()->AddChild(u"a"_s);
    auto solto = doc.CreateElement(u"b"_s);
    TZORoXmlNode *b = a->AppendChild(std::move(solto));
    // Appending null does nothing and returns null; it is not an error.
    EXPECT_EQ(a->AppendChild(nullptr), nullptr);

    // Attached nodes and elements into their own subtree are refused, not moved.
    TZORoXmlDocument outro(u"o"_s);
    auto pai = outro.CreateElement(u"pai"_s);
    TZORoXmlNode *filho = pai->AddChild(u"filho"_s);
    // Here filho sits inside pai, so accepting the call would close the tree into a loop that no
    // walk or release could finish.
    EXPECT_EQ(mensagemDe<EZORoXmlException>([&] { filho->AppendChild(std::move(pai)); }),
              u"Um nó não pode ser anexado dentro de si mesmo."_s);
    EXPECT_EQ(b->Childrens().Count(), 0);
    // A node already linked into a tree (here behind the wrapper's back) stays where it is.
    auto ligado = doc.CreateElement(u"ligado"_s);
    // Linking through libxml2 directly leaves the wrapper loose while its node already has a
    // parent. The refusal must therefore come from the state of the node, as the wrappers know
    // nothing of this link.
    xmlAddChild(doc.Root()->Handle(), ligado->Handle());
    EXPECT_EQ(mensagemDe<EZORoXmlException>([&] { b->AppendChild(std::move(ligado)); }),
              u"O nó já pertence a outro nó ou documento."_s);
    EXPECT_EQ(b->Childrens().Count(), 0);

    auto texto = doc.CreateCDATA(u"x"_s);
    TZORoXmlNode *cdata = b->AppendChild(std::move(texto));
    EXPECT_EQ(mensagemDe<EZORoXmlException>([&] { cdata->AddChild(u"z"_s); }),
              u"Somente um elemento pode receber nós filhos."_s);
}

namespace {
// Lists the children as the wrapper list shows them, in order, with text nodes marked "#texto" so
// that they cannot be mistaken for elements.
QStringList NomesDosFilhos(const TZORoXmlNode &no)
{
    QStringList nomes;
    for (const auto &filho : no.Childrens())
        nomes << (filho->NodeType() == TZORoXmlNodeType::ntText ? u"#texto"_s : filho->Name());
    return nomes;
}
} // namespace

TEST(TZORoXmlDocument, AnexadosSemEmbrulhoAparecemNosFilhosEmOrdem)
{
    // Lists made before, not yet made, and made while the element's own text stays out of them.
    for (const int caso : {0, 1, 2}) {
        TZORoXmlDocument doc(u"MDFe"_s, kMdfe);
        auto pai = doc.CreateElement(u"pai"_s);
        if (caso == 0)
            pai->AddChild(u"a"_s);
        if (caso == 2)
            pai->SetContent(u"t"_s);
        {
            auto b = doc.CreateElement(u"b"_s);
            b->SetContent(u"1"_s);
            // The node is passed by reference, so the caller still owns the wrapper b and destroys
            // it at the end of this block. Only the wrapper may go then; the libxml2 node now
            // belongs to the tree.
            pai->AppendChildUnwrapped(*b);
        } // the caller's wrapper goes; the node stays in the tree
        // By now b has no wrapper. The child list has to pick it up before c is added, or the
        // order of the list would no longer match the order of the tree.
        pai->AddChild(u"c"_s);
        auto d = doc.CreateElement(u"d"_s);
        pai->AppendChildUnwrapped(*d);
        TZORoXmlNode *raiz = doc.Root();
        TZORoXmlNode *anexado = raiz->AppendChild(std::move(pai));

        // In case 2 the text "t" is missing from the expected names because it came from
        // SetContent on a created element; it shows up only in the serialised text below.
        const QStringList esperados =
            caso == 0 ? QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s} : QStringList{u"b"_s, u"c"_s, u"d"_s};
        EXPECT_EQ(NomesDosFilhos(*anexado), esperados) << caso;
        TZORoXmlNode *b = anexado->Childrens().Find(u"b"_s);
        ASSERT_NE(b, nullptr);
        // Wrapped anew, as a parsed element: its text is among its children.
        EXPECT_EQ(NomesDosFilhos(*b), QStringList{u"#texto"_s});
        EXPECT_EQ(NamespaceDe(b), kMdfe);
        // The caller's wrapper d is still alive and sees the namespace its node took when pai was
        // attached to the root.
        EXPECT_EQ(NamespaceDe(d.get()), kMdfe);
        // Removing b takes its text "1" with it. Case 0 leaves a, c and d, case 1 leaves c and d,
        // and case 2 leaves "t" followed by c and d.
        anexado->Childrens().Remove(b);
        const QString texto = caso == 2 ? u"t"_s : QString();
        EXPECT_EQ(anexado->OuterXml(), u"<pai>"_s + texto + (caso == 0 ? u"<a/>"_s : QString()) + u"<c/><d/></pai>"_s);
    }
}

TEST(TZORoXmlDocument, AnexarSemEmbrulhoConfereComoAnexar)
{
    TZORoXmlDocument doc(u"r"_s);
    auto a = doc.CreateElement(u"a"_s);
    doc.Root()->AppendChildUnwrapped(*a);
    // The caller still holds the wrapper of a after the first call, but its node has a parent now,
    // so a second attachment is refused.
    EXPECT_EQ(mensagemDe<EZORoXmlException>([&] { doc.Root()->AppendChildUnwrapped(*a); }),
              u"O nó já pertence a outro nó ou documento."_s);
    auto solto = doc.CreateElement(u"s"_s);
    auto dentro = doc.CreateElement(u"i"_s);
    solto->AppendChildUnwrapped(*dentro);
    EXPECT_EQ(mensagemDe<EZORoXmlException>([&] { dentro->AppendChildUnwrapped(*solto); }),
              u"Um nó não pode ser anexado dentro de si mesmo."_s);
    auto cdata = doc.CreateCDATA(u"x"_s);
    a->AppendChildUnwrapped(*cdata);
    auto z = doc.CreateElement(u"z"_s);
    EXPECT_EQ(mensagemDe<EZORoXmlException>([&] { cdata->AppendChildUnwrapped(*z); }),
              u"Somente um elemento pode receber nós filhos."_s);

    // A node of another document is copied in; the caller's wrapper then holds the copy.
    TZORoXmlDocument origem(u"o"_s);
    auto x = origem.CreateElement(u"x"_s);
    x->SetContent(u"v"_s);
    doc.Root()->AppendChildUnwrapped(*x);
    EXPECT_EQ(x->Document(), &doc);
    EXPECT_EQ(x->Handle()->doc, doc.Handle());
    EXPECT_EQ(doc.Root()->OuterXml(), u"<r><a><![CDATA[x]]></a><x>v</x></r>"_s);
    EXPECT_EQ(NomesDosFilhos(*doc.Root()), (QStringList{u"a"_s, u"x"_s}));
}

TEST(TZORoXmlDocument, NoDeOutroDocumentoEhCopiado)
{
    TZORoXmlDocument destino(u"r"_s);
    TZORoXmlNode *copiado = nullptr;
    {
        // The source document is destroyed at the end of this block, before the checks run. The
        // copy may keep no pointer to the source's node, names or text.
        TZORoXmlDocument origem(u"o"_s);
        auto no = origem.CreateElement(u"x"_s);
        no->SetAttribute(u"a"_s, u"1"_s);
        no->AddChild(u"y"_s)->SetContent(u"texto"_s);
        copiado = destino.Root()->AppendChild(std::move(no));
    }
    EXPECT_EQ(copiado->Document(), &destino);
    EXPECT_EQ(copiado->Attributes().Items(u"a"_s)->Content(), u"1"_s);
    EXPECT_EQ(destino.Root()->OuterXml(), u"<r><x a=\"1\"><y>texto</y></x></r>"_s);
}

TEST(TZORoXmlDocument, ErrosDeNome)
{
    TZORoXmlDocument doc(u"r"_s);
    EXPECT_EQ(mensagemDe<EZORoXmlException>([&] { doc.Root()->SetName({}); }),
              u"O nome do nó não pode ser vazio."_s);
    doc.Root()->SetAttribute(u"a"_s, u"1"_s);
    doc.Root()->SetAttribute(u"b"_s, u"2"_s);
    TZORoXmlAttribute *a = doc.Root()->Attributes().Items(u"a"_s);
    EXPECT_EQ(mensagemDe<EZORoXmlException>([&] { a->SetName({}); }),
              u"O nome do atributo não pode ser vazio."_s);
    EXPECT_EQ(mensagemDe<EZORoXmlException>([&] { a->SetName(u"b"_s); }),
              u"O atributo b já existe no elemento."_s);
    // Renaming does not keep the position: a stood before b, but as c it is written after it. Code
    // that relies on the order of attributes has to allow for that.
    a->SetName(u"c"_s);
    doc.Root()->SetName(u"s"_s);
    EXPECT_EQ(doc.Root()->OuterXml(), u"<s b=\"2\" c=\"1\"/>"_s);
    // A node wrapper needs both its document and its libxml2 node; the constructor throws if
    // either is null.
    EXPECT_EQ(mensagemDe<EZORoXmlException>([&] { TZORoXmlNode(nullptr, doc.Root()->Handle()); }),
              u"XmlDocument não pode ser nulo."_s);
    EXPECT_EQ(mensagemDe<EZORoXmlException>([&] { TZORoXmlNode(&doc, nullptr); }),
              u"XmlNode não pode ser nulo."_s);
}

TEST(TZORoXmlDocument, EntradaMalFormadaMantemArvoreAnterior)
{
    TZORoXmlDocument doc;
    doc.LoadFromXml(QByteArray("<a><b>1</b></a>"));
    // The tags do not match, so parsing fails. The old tree may be let go only once the new one
    // has been parsed, which the checks below confirm.
    const QString mensagem = mensagemDe<EZORoXmlException>([&] { doc.LoadFromXml(QByteArray("<a><b></a>")); });
    // libxml2's own words.
    EXPECT_TRUE(mensagem.contains(u"tag a line 1"_s)) << mensagem.toStdString();
    ASSERT_NE(doc.Root(), nullptr);
    EXPECT_EQ(doc.Root()->OuterXml(), u"<a><b>1</b></a>"_s);
}

// A text past 50 MB is refused before it is parsed, from any source, and the tree stays.
TEST(TZORoXmlDocument, TextoAcimaDoLimiteERecusado)
{
    const QByteArray grande = "<a>" + QByteArray(60 * 1024 * 1024, 'x') + "</a>";
    const QString arquivo = PastaBaseTeste() + u"/grande.xml"_s;
    {
        // The inner scope closes the file, so all its bytes are written before a case loads it.
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(grande), grande.size());
    }
    // Pairs a label for failure messages with one way of loading. The case with 18 x 1024 x 1024
    // euro signs has about 18.9 million characters, but at 3 bytes each they come to about 56.6
    // million bytes, so the limit has to be measured in UTF-8 bytes.
    struct Caso
    {
        const char *nome;
        std::function<void(TZORoXmlDocument &)> carrega;
    } casos[] = {
        {"bytes", [&](TZORoXmlDocument &d) { d.LoadFromXml(grande); }},
        {"texto", [&](TZORoXmlDocument &d) { d.LoadFromXml(QString::fromLatin1(grande)); }},
        // Fewer characters than the limit, more bytes in UTF-8.
        {"texto em UTF-8",
         [&](TZORoXmlDocument &d) { d.LoadFromXml(u"<a>"_s + QString(18 * 1024 * 1024, QChar(0x20AC)) + u"</a>"_s); }},
        {"arquivo", [&](TZORoXmlDocument &d) { d.LoadFromFile(arquivo); }},
        {"fluxo",
         [&](TZORoXmlDocument &d) {
             // QBuffer takes a pointer to a non-const array; the buffer is opened for reading
             // only, so the shared text is not changed for other cases.
             QBuffer b(const_cast<QByteArray *>(&grande));
             b.open(QIODevice::ReadOnly);
             d.LoadFromStream(b);
         }},
    };
    for (const Caso &c : casos) {
        TZORoXmlDocument doc;
        doc.LoadFromXml(QByteArray("<a>1</a>"));
        EXPECT_EQ(mensagemDe<EZORoXmlException>([&] { c.carrega(doc); }),
                  u"O documento XML passa de 50 MB, o tamanho máximo aceito."_s)
            << c.nome;
        ASSERT_NE(doc.Root(), nullptr) << c.nome;
        EXPECT_EQ(doc.Root()->OuterXml(), u"<a>1</a>"_s) << c.nome;
    }
}

TEST(TZORoXmlDocument, DtdEEntidadesSaoRecusados)
{
    const QString arquivo = QDir(PastaBaseTeste()).filePath(u"segredo.txt"_s);
    QFile segredo(arquivo);
    // The file really exists and can be read, so the refusal below cannot be explained by an
    // entity that failed to open.
    ASSERT_TRUE(segredo.open(QIODevice::WriteOnly));
    segredo.write("SEGREDO");
    segredo.close();
    TZORoXmlDocument doc(u"velho"_s);
    // Covers an entity that points to a file, entities that expand inside one another, and an
    // external DTD with no entity at all. All three get the same message, so the DOCTYPE alone is
    // enough for refusal, and the old root stays each time.
    for (const QByteArray &xml : {
             QByteArray("<!DOCTYPE a [<!ENTITY e SYSTEM \"file://") + arquivo.toUtf8() + "\">]><a>&e;</a>",
             QByteArray("<!DOCTYPE a [<!ENTITY x \"xx\"><!ENTITY y \"&x;&x;&x;\">]><a>&y;</a>"),
             QByteArray("<!DOCTYPE a SYSTEM \"http://127.0.0.1:1/a.dtd\"><a/>")}) {
        const QString mensagem = mensagemDe<EZORoXmlException>([&] { doc.LoadFromXml(xml); });
        EXPECT_EQ(mensagem, u"Documento XML com declaração de tipo (DOCTYPE) não é aceito."_s);
        EXPECT_EQ(doc.Root()->Name(), u"velho"_s);
    }
}

TEST(TZORoXmlDocument, TextoCruzaComoUtf8)
{
    TZORoXmlDocument doc(u"r"_s);
    doc.Root()->AddChild(u"xNome"_s)->SetContent(u"São João & Cia <Ltda>"_s);
    doc.Root()->SetAttribute(u"obs"_s, u"ação \"1\""_s);
    const QByteArray xml = doc.Xml();
    EXPECT_TRUE(xml.contains("<xNome>S\xC3\xA3o Jo\xC3\xA3o &amp; Cia &lt;Ltda&gt;</xNome>")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("obs=\"a\xC3\xA7\xC3\xA3o &quot;1&quot;\"")) << xml.toStdString();

    TZORoXmlDocument lido;
    lido.LoadFromXml(xml);
    EXPECT_EQ(lido.Root()->Childrens().Find(u"xNome"_s)->Content(), u"São João & Cia <Ltda>"_s);
    EXPECT_EQ(lido.Root()->Attributes().Items(u"obs"_s)->Content(), u"ação \"1\""_s);

    // Bytes in another declared encoding, and text handed over as such.
    lido.LoadFromXml(QByteArray("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>S\xE3o</r>"));
    EXPECT_EQ(lido.Root()->Content(), u"São"_s);
    // Text in a QString is already decoded, so the encoding it declares must be ignored. If its
    // UTF-8 bytes C3 A3 were read as ISO-8859-1, "ã" would come out as two characters.
    lido.LoadFromXml(u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r>São</r>"_s);
    EXPECT_EQ(lido.Root()->Content(), u"São"_s);
}

// Text is handed to libxml2 in pieces: characters of every UTF-8 length, pairs of surrogates
// included, arrive whole wherever a piece ends.
TEST(TZORoXmlDocument, TextoLongoChegaInteiroEmPartes)
{
    // A round takes 16 bytes in UTF-8 plus the 1 to 4 digits of the counter, 58,890 bytes in
    // total. The growing counter shifts the alignment, so the ends of the pieces can fall at
    // different points inside the multibyte characters.
    QString conteudo;
    for (int i = 0; i < 3000; ++i)
        conteudo += u"a\u00E7\u00E3o \u20AC \U0001F600 "_s + QString::number(i);
    TZORoXmlDocument doc;
    doc.LoadFromXml(u"<r x=\"\U0001F600\u00E7\"><s>"_s + conteudo + u"</s></r>"_s);
    EXPECT_EQ(doc.Root()->Childrens().Find(u"s"_s)->Content(), conteudo);
    EXPECT_EQ(doc.Root()->Attributes().Items(u"x"_s)->Content(), u"\U0001F600\u00E7"_s);
}

struct CasoGravacao { const char *nome; TSaveOptions opcoes; QByteArray esperado; };
class GravacaoTest : public ::testing::TestWithParam<CasoGravacao> {};

// One expected value serves all three outputs: Xml, the file and the stream must give identical
// bytes.
TEST_P(GravacaoTest, BytesPorOpcoes)
{
    TZORoXmlDocument doc(u"a"_s);
    doc.Root()->AddChild(u"b"_s)->SetContent(u"x"_s);
    doc.Root()->AddChild(u"c"_s);
    // Empty options mean that SetSaveOptions is not called, so that case checks what a new
    // document does by default.
    if (GetParam().opcoes)
        doc.SetSaveOptions(GetParam().opcoes);
    EXPECT_EQ(doc.Xml(), GetParam().esperado);

    const QString arquivo = QDir(PastaBaseTeste()).filePath(u"saida.xml"_s);
    doc.SaveToFile(arquivo);
    EXPECT_EQ(LeArquivo(arquivo), GetParam().esperado);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    doc.SaveToStream(buffer);
    EXPECT_EQ(buffer.data(), GetParam().esperado);
}

// By default there is a declaration and an indent of two spaces. The second case is written on one
// line, with c as an opening and a closing tag, yet still ends in a newline. The label becomes
// part of the test name, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Opcoes, GravacaoTest, ::testing::Values(
    CasoGravacao{"padrao", {},
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>\n  <b>x</b>\n  <c/>\n</a>\n"},
    CasoGravacao{"sem_declaracao_sem_vazio", TSaveOptions(soSemDeclaracao | soSemElementoVazio),
                 "<a><b>x</b><c></c></a>\n"}),
    [](const auto &info) { return std::string(info.param.nome); });

TEST(TZORoXmlDocument, CarregarDeArquivoEStream)
{
    const QString arquivo = QDir(PastaBaseTeste()).filePath(u"entrada.xml"_s);
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The blanks before and after x become two text nodes, which together with x make the three
    // children counted below.
    f.write("<r a=\"1\">\n <x>1</x>\n</r>");
    f.close();
    TZORoXmlDocument doc;
    doc.LoadFromFile(arquivo);
    // Whitespace text nodes are children too.
    EXPECT_EQ(doc.Root()->Childrens().Count(), 3);
    EXPECT_EQ(doc.Root()->Attributes().Count(), 1);

    QBuffer buffer;
    // The data has to be set before opening, because QBuffer ignores setData while it is open.
    buffer.setData("<s><t/></s>");
    buffer.open(QIODevice::ReadOnly);
    doc.LoadFromStream(buffer);
    EXPECT_EQ(doc.Root()->Name(), u"s"_s);

    // A file that cannot be opened raises an exception, and the root loaded from the stream stays.
    const QString erro = mensagemDe<EZORoXmlException>([&] { doc.LoadFromFile(arquivo + u".nao"_s); });
    EXPECT_TRUE(erro.startsWith(u"Não foi possível abrir o arquivo"_s));
    EXPECT_EQ(doc.Root()->Name(), u"s"_s);
}

TEST(TZORoXmlNode, ImportXmlCopiaSoElementos)
{
    TZORoXmlDocument doc(u"r"_s, kMdfe);
    // The fragment has several nodes at the top level. Only the elements a and b are copied; the
    // text and the comment between them are dropped, and the copies take the namespace of the
    // element that receives them.
    doc.Root()->ImportXml(u"<a>1</a> texto <!-- c --><b x=\"2\"/>"_s);
    ASSERT_EQ(doc.Root()->Childrens().Count(), 2);
    EXPECT_EQ(doc.Root()->Childrens().Items(1)->Attributes().Items(u"x"_s)->Content(), u"2"_s);
    EXPECT_EQ(NamespaceDe(doc.Root()->Childrens().Items(0)), kMdfe);
    EXPECT_EQ(doc.Root()->InnerXml(), u"<a>1</a><b x=\"2\"/>"_s);
}

TEST(TZORoXmlNode, ConversoesDoConteudo)
{
    TZORoXmlDocument doc;
    doc.LoadFromXml(QByteArray("<r><i> 42 </i><d>1.234,5</d><h>2024-05-10T14:30:00-03:00</h><t>14:30:15</t><n>abc</n></r>"));
    const TZORoXMLNodeList &f = doc.Root()->Childrens();
    // Blanks around the number are accepted by the conversion.
    EXPECT_EQ(f.Find(u"i"_s)->AsInteger(), 42);
    // The point separates thousands and the comma marks decimals, so "1.234,5" is read as 1234.5.
    EXPECT_DOUBLE_EQ(f.Find(u"d"_s)->AsDouble(), 1234.5);
    // The content is in ISO form although the pattern passed has slashes. The result is 14:30 as
    // written, with the -03:00 offset not applied; AsDate on the same text sets the time to
    // midnight.
    EXPECT_EQ(f.Find(u"h"_s)->AsDateTime(u"YYYY/MM/DD"_s).ToDateTime(), QDateTime(QDate(2024, 5, 10), QTime(14, 30)));
    EXPECT_EQ(f.Find(u"h"_s)->AsDate(u"YYYY/MM/DD"_s).ToDateTime(), QDateTime(QDate(2024, 5, 10), QTime(0, 0)));
    EXPECT_EQ(f.Find(u"t"_s)->AsTime(u"hh:nn:ss"_s).Time(), QTime(14, 30, 15));
    EXPECT_EQ(f.Find(u"n"_s)->AsString(), u"abc"_s);
    EXPECT_EQ(mensagemDe([&] { f.Find(u"n"_s)->AsInteger(); }), u"\"abc\" não é um valor inteiro válido."_s);
    EXPECT_EQ(mensagemDe([&] { f.Find(u"n"_s)->AsDouble(); }), u"\"abc\" não é um valor numérico válido."_s);
}

TEST(TZORoXmlDocument, ClearERaizNova)
{
    TZORoXmlDocument doc(u"a"_s);
    doc.Clear();
    EXPECT_EQ(doc.Root(), nullptr);
    // The document takes over the loose element as its root. The next call puts c in its place, so
    // b must not appear in the output.
    doc.SetRoot(doc.CreateElement(u"b"_s));
    doc.SetRoot(doc.CreateElement(u"c"_s));
    EXPECT_EQ(doc.Root()->Name(), u"c"_s);
    EXPECT_TRUE(doc.Xml().endsWith("<c/>\n"));
    // Passing null leaves the document without a root, as Clear does.
    doc.SetRoot(nullptr);
    EXPECT_EQ(doc.Root(), nullptr);
}
} // namespace
