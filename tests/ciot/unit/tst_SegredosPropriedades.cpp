// Property of the secrets masker: random well-formed documents with known values in secret elements
// and attributes (any prefix and letter case, a leading byte-order mark, names with every kind of
// XML name character, nested elements of the same name, "/>" and ">" inside quoted values, CDATA,
// comments and processing instructions holding quotes, tags and end tags; a DOCTYPE whose literals,
// entity values and comments hold the starts of comments, instructions and CDATA sections, secrets
// that reach the content through entity references, and comments in every place the grammar allows
// one) come out with none of those values and with every public value kept.
//
// PANDRIVEL_PROPRIEDADES_SEMENTE fixes the seed (a new one each run otherwise) and
// PANDRIVEL_PROPRIEDADES_SEGREDOS the number of documents (2,000 here);
// scripts/ciot-segredos-propriedades.sh runs 200,000 with a fixed seed. A failure names the seed
// of its document: that seed with one document replays it.
#include "component/RORuVUVOSegredos.h"

#include "Exception.h"
#include "TestSupport.h"

#include <QRandomGenerator>

#include <libxml/parser.h>

#include <random>

using namespace Qt::StringLiterals;

namespace {

class GeradorDocumentoSegredos
{
public:
    explicit GeradorDocumentoSegredos(quint32 semente) : m_rng(semente) {}

    QString Documento()
    {
        QString xml;
        if (Sorte(3))
            xml += u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>"_s;
        xml += Ruido();
        const QString raiz = NomeComum();
        if (Sorte(2))
            xml += Doctype(raiz) + Ruido();
        xml += Elemento(0, raiz);
        xml += Ruido();
        return xml;
    }
    const QStringList &Segredos() const { return m_segredos; }
    const QStringList &Publicos() const { return m_publicos; }

private:
    int Ate(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    bool Sorte(int em) { return Ate(em) == 0; }
    template<typename T>
    const T &Um(const std::initializer_list<T> &lista) { return *(lista.begin() + Ate(int(lista.size()))); }

    QString Segredo()
    {
        m_segredos << u"SgQz%1x"_s.arg(++m_numero);
        return m_segredos.last();
    }
    QString Publico()
    {
        m_publicos << u"PbWv%1y"_s.arg(++m_numero);
        return m_publicos.last();
    }

    // A name with letters, digits and the other XML name characters (middle dot, combining
    // marks, undertie, a character past U+FFFF), optionally prefixed.
    QString NomeComum()
    {
        static const QString partes[] = {u"a"_s, u"Dado"_s, u"x1"_s, u"n\u00B7m"_s, u"s\u0301"_s, u"v-2.b"_s,
                                         u"\u00E7\u00E3o"_s, u"t\u203Fu"_s, u"\U00010400k"_s, u"_z"_s, u"Senhas"_s,
                                         u"TokenId"_s, u"xSenha"_s};
        QString nome = partes[Ate(std::size(partes))];
        if (Sorte(3))
            nome += partes[Ate(std::size(partes))];
        return Prefixo() + nome;
    }
    QString Prefixo()
    {
        static const QString prefixos[] = {u""_s, u"p:"_s, u"ns\u00B7x:"_s, u"o\u0300:"_s, u"obj1:"_s};
        return prefixos[Ate(std::size(prefixos))];
    }
    QString NomeSegredo()
    {
        static const QString nomes[] = {u"Senha"_s, u"SENHA"_s, u"token"_s, u"Token"_s, u"Integrador"_s,
                                        u"Password"_s, u"SenhaCertificado"_s, u"senhacertificado"_s,
                                        u"\uFEFFSenha"_s, u"\uFEFFtoken"_s};
        return Prefixo() + nomes[Ate(std::size(nomes))];
    }

    // What a quoted value may hold beside its value: the other quote, ">", "/>", tags and ends.
    QString EnfeiteValor(QChar aspas)
    {
        const QChar outra = aspas == u'"' ? u'\'' : u'"';
        switch (Ate(6)) {
        case 0: return u"/>"_s;
        case 1: return u">"_s;
        case 2: return QString(outra);
        case 3: return u"--&gt;&lt;/Senha&gt;"_s;
        case 4: return outra + u"/>"_s + outra;
        default: return {};
        }
    }

    QString Atributos(bool &temSegredo, bool publicos = true)
    {
        QString texto;
        const int n = Ate(4);
        for (int i = 0; i < n; ++i) {
            const QChar aspas = Sorte(2) ? u'"' : u'\'';
            const QString espaco = Um({u" "_s, u"\n "_s, u"\t"_s});
            const QString igual = Um({u"="_s, u" = "_s, u"\n=\t"_s});
            if (Sorte(3)) {
                temSegredo = true;
                texto += espaco + NomeSegredo() + igual + aspas + EnfeiteValor(aspas)
                    + Segredo() + EnfeiteValor(aspas) + aspas;
                // Two secret attributes of one name would not be well-formed.
                break;
            }
            texto += espaco + u"at%1"_s.arg(i) + NomeComum().remove(u':') + igual + aspas + EnfeiteValor(aspas)
                + (publicos ? Publico() : u"v"_s) + EnfeiteValor(aspas) + aspas;
        }
        return texto;
    }

    // CDATA, a comment or a processing instruction holding what looks like markup.
    QString Opaco()
    {
        static const QString dentro[] = {u"<x a=\""_s, u"<x a='"_s, u"</Senha>"_s, u"<Senha>"_s, u"\""_s, u"'"_s,
                                         u"<Token b=\"/>"_s, u"<?"_s, u"]]"_s, u"<!["_s, u" x "_s, u"</p:Token >"_s};
        QString texto;
        const int n = 1 + Ate(3);
        for (int i = 0; i < n; ++i)
            texto += dentro[Ate(std::size(dentro))];
        switch (Ate(3)) {
        case 0: return u"<![CDATA["_s + texto.replace(u"]]"_s, u"] ]"_s) + u"]]>"_s;
        case 1: return u"<!--"_s + texto.replace(u"-"_s, u"_"_s) + u"-->"_s;
        default: return u"<?pi"_s + QString::number(Ate(9)) + u' ' + texto.replace(u"?>"_s, u"? >"_s) + u"?>"_s;
        }
    }

    // What upsets a scan that does not read the declaration: the starts of comments,
    // instructions and CDATA sections, quotes and the ends of them.
    QString Armadilha(QChar aspas)
    {
        static const QString partes[] = {u"<!--"_s, u"<?"_s, u"<![CDATA["_s, u"-->"_s, u"]]>"_s, u"?>"_s,
                                         u"<Senha>"_s, u"]>"_s, u">"_s, u"\"'"_s, u"<!DOCTYPE x ["_s};
        QString texto;
        const int n = 1 + Ate(3);
        for (int i = 0; i < n; ++i)
            texto += partes[Ate(std::size(partes))];
        return texto.remove(aspas);
    }
    QString Literal()
    {
        const QChar aspas = Sorte(2) ? u'"' : u'\'';
        return aspas + Armadilha(aspas).remove(u'%').remove(u'&') + aspas;
    }
    // A comment holding the same, but "--".
    QString ComentarioArmadilha()
    {
        static const QString partes[] = {u"<!-x"_s, u"<?"_s, u"<![CDATA["_s, u"]]>"_s, u"?>"_s, u"<Senha>"_s,
                                         u"]>"_s, u"\""_s, u"'"_s, u"<!DOCTYPE x ["_s, u"<!ENTITY y \""_s, u"- >"_s};
        QString texto = u"<!--"_s;
        const int n = 1 + Ate(3);
        for (int i = 0; i < n; ++i)
            texto += partes[Ate(std::size(partes))];
        return texto + u" -->"_s;
    }

    // A DOCTYPE for the root: an external identifier and an internal subset of entity,
    // element, attribute and notation declarations, comments and instructions, whose literals
    // hold what opens and closes comments, instructions and CDATA sections. Some entities hold
    // a secret or a tag, and are referred to from the content.
    QString Doctype(const QString &raiz)
    {
        QString texto = u"<!DOCTYPE "_s + raiz;
        switch (Ate(3)) {
        case 0: texto += u" SYSTEM "_s + Literal(); break;
        case 1: texto += u" PUBLIC \"-//x//y\" "_s + Literal(); break;
        default: break;
        }
        if (Sorte(4))
            return texto + u">"_s;
        texto += u" ["_s;
        const int n = 1 + Ate(6);
        for (int i = 0; i < n; ++i) {
            texto += Um({u""_s, u"\n"_s, u" "_s});
            switch (Ate(6)) {
            case 0: texto += u"<!ENTITY x%1 %2>"_s.arg(m_entidades.size() + i).arg(Literal()); break;
            case 1: texto += ComentarioArmadilha(); break;
            case 2: texto += u"<?pi "_s + Armadilha(u'"').replace(u"?>"_s, u"? >"_s) + u"?>"_s; break;
            case 3: texto += u"<!ATTLIST "_s + raiz + u" at "_s + u"CDATA "_s + Literal().remove(u'<') + u'>'; break;
            case 4: texto += u"<!ELEMENT "_s + raiz + u" ANY>"_s; break;
            default: texto += u"<!NOTATION n%1 SYSTEM "_s.arg(i) + Literal() + u'>'; break;
            }
        }
        // Entities the content refers to: a secret, a secret inside markup, plain text.
        for (int i = 0; i < 3; ++i) {
            const QString nome = u"e%1"_s.arg(m_entidades.size());
            switch (i) {
            case 0: texto += u"<!ENTITY "_s + nome + u" \""_s + Segredo() + u"\">"_s; break;
            case 1: texto += u"<!ENTITY "_s + nome + u" '<Senha>"_s + Segredo() + u"</Senha>'>"_s; break;
            default: texto += u"<!ENTITY "_s + nome + u" \"t<!-- c -->\">"_s; break;
            }
            m_entidades << nome;
        }
        return texto + Um({u"]>"_s, u"] >"_s, u"]\n>"_s});
    }
    // A reference to an entity of the DOCTYPE, inside a secret element but for the plain one.
    QString Referencia(bool segredo)
    {
        if (m_entidades.isEmpty())
            return {};
        return u'&' + m_entidades[segredo ? Ate(int(m_entidades.size())) : int(m_entidades.size()) - 1] + u';';
    }

    // Outside the root only comments and processing instructions may stand.
    QString Ruido()
    {
        QString texto = Opaco();
        while (texto.startsWith(u"<![CDATA["_s))
            texto = Opaco();
        switch (Ate(3)) {
        case 0: return texto;
        case 1: return ComentarioArmadilha();
        default: return u"\n"_s;
        }
    }

    // The content of a secret element: its values as text, in CDATA, beside comments and PIs,
    // in children of other names and of the same name, empty ones of the same name among them.
    QString ConteudoSegredo(const QString &nome, int profundidade)
    {
        QString texto;
        const int n = 1 + Ate(4);
        for (int i = 0; i < n; ++i) {
            switch (Ate(8)) {
            case 0: texto += Segredo(); break;
            case 1: texto += u"<![CDATA["_s + Segredo() + u" </"_s + nome + u"> \"]]>"_s; break;
            case 2: texto += Opaco(); break;
            case 3: texto += u"<?q </"_s + nome + u">"_s + Segredo() + u"?>"_s; break;
            case 4: {
                bool segredoAtributo = false;
                const QString atributos = Atributos(segredoAtributo, false);
                if (profundidade < 4)
                    texto += u'<' + nome + atributos + u'>' + ConteudoSegredo(nome, profundidade + 1) + u"</"_s
                        + nome + u'>';
                else
                    texto += u'<' + nome + atributos + u"/>"_s;
                break;
            }
            case 5: {
                const QString outro = NomeComum();
                texto += u'<' + outro + u" b=\"/>\">"_s + Segredo() + u"</"_s + outro + u'>';
                break;
            }
            case 6: texto += Referencia(true) + ComentarioArmadilha(); break;
            default: texto += u" & &lt; > ' \" "_s.replace(u"&"_s, Sorte(2) ? u"&amp;"_s : u"&#38;"_s); break;
            }
        }
        return texto;
    }

    QString Elemento(int profundidade, QString nome = {})
    {
        bool segredoAtributo = false;
        if (profundidade > 0 && Sorte(3)) {
            const QString nome = NomeSegredo();
            const QString atributos = Atributos(segredoAtributo);
            if (Sorte(8))
                return u'<' + nome + atributos + u"/>"_s;
            return u'<' + nome + atributos + u'>' + ConteudoSegredo(nome, 0) + u"</"_s + nome + u'>';
        }
        if (nome.isEmpty())
            nome = NomeComum();
        QString texto = u'<' + nome + Atributos(segredoAtributo) + u'>';
        const int filhos = profundidade < 4 ? Ate(5) : 0;
        for (int i = 0; i < filhos; ++i) {
            switch (Ate(6)) {
            case 0: texto += Publico(); break;
            case 1: texto += Opaco(); break;
            case 2: texto += ComentarioArmadilha() + Referencia(false); break;
            default: texto += Elemento(profundidade + 1); break;
            }
        }
        if (filhos == 0)
            texto += Publico();
        return texto + u"</"_s + nome + u'>';
    }

    std::mt19937 m_rng;
    QStringList m_segredos;
    QStringList m_publicos;
    QStringList m_entidades;
    int m_numero = 0;
};

quint32 SementeSegredos()
{
    bool ok = false;
    const quint32 fixa = qEnvironmentVariable("PANDRIVEL_PROPRIEDADES_SEMENTE").toUInt(&ok);
    return ok ? fixa : QRandomGenerator::global()->generate();
}

int DocumentosSegredos()
{
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("PANDRIVEL_PROPRIEDADES_SEGREDOS", &ok);
    return ok && n > 0 ? n : 2000;
}

// The generator's own check, by the parser the program reads answers with: a document it
// refuses proves nothing.
QString ErroXml(const QString &xml)
{
    const QByteArray bytes = xml.toUtf8();
    xmlResetLastError();
    xmlDoc *doc = xmlReadMemory(bytes.constData(), int(bytes.size()), nullptr, "UTF-8",
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    const xmlError *erro = xmlGetLastError();
    const QString texto = doc ? QString() : QString::fromUtf8(erro && erro->message ? erro->message : "inválido");
    xmlFreeDoc(doc);
    return texto;
}

TEST(SegredosPropriedades, NenhumValorSecretoSobrevive)
{
    const quint32 base = SementeSegredos();
    const int documentos = DocumentosSegredos();
    int falhas = 0;
    for (int i = 0; i < documentos && falhas < 5; ++i) {
        const quint32 semente = base + quint32(i);
        GeradorDocumentoSegredos gerador(semente);
        const QString xml = gerador.Documento();
        const QString erro = ErroXml(xml);
        ASSERT_TRUE(erro.isEmpty()) << "semente " << semente << ": " << erro.toStdString() << "\n" << xml.toStdString();
        QString oculto;
        try {
            oculto = OcultarSegredosCIOT(xml);
        } catch (const Exception &e) {
            ADD_FAILURE() << "semente " << semente << ": " << e.Message().toStdString() << "\n" << xml.toStdString();
            ++falhas;
            continue;
        }
        for (const QString &segredo : gerador.Segredos())
            if (oculto.contains(segredo)) {
                ADD_FAILURE() << "semente " << semente << ": " << segredo.toStdString() << " ficou em\n"
                              << oculto.toStdString() << "\nde\n" << xml.toStdString();
                ++falhas;
                break;
            }
        for (const QString &publico : gerador.Publicos())
            if (!oculto.contains(publico)) {
                ADD_FAILURE() << "semente " << semente << ": " << publico.toStdString() << " sumiu de\n"
                              << oculto.toStdString();
                ++falhas;
                break;
            }
    }
}

} // namespace
