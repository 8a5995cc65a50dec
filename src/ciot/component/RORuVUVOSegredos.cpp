#include "RORuVUVOSegredos.h"

#include "RORuVUVOSegredosJson.h"
#include "ZORoXmlDocument.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

using namespace Qt::StringLiterals;

namespace SegredosCiot {
namespace {

const char *const kNomesSegredoXml[] = {"Senha", "Token", "Integrador", "Password", "SenhaCertificado"};
constexpr int kNiveisDeTrecho = 4; // comments inside CDATA inside comments...: deeper ones are hidden whole

// Whether the qualified name (prefix:local) names a secret, its local part taken as the
// program's reader makes a name of it.
bool EhNomeSegredoXml(QByteArrayView nome)
{
    const QString local = NomeXml(nome.sliced(nome.lastIndexOf(':') + 1));
    for (const char *s : kNomesSegredoXml)
        if (local.compare(QLatin1StringView(s), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Whether the text names a secret anywhere (any letter case).
bool NomeiaSegredoXml(QByteArrayView texto)
{
    for (const char *s : kNomesSegredoXml)
        if (QLatin1StringView(texto.data(), texto.size()).contains(QLatin1StringView(s), Qt::CaseInsensitive))
            return true;
    return false;
}

// Whether a text read again may hold a secret of either kind: an XML name, a JSON key, or a JSON
// escape that may spell one.
bool PodeTerSegredo(QByteArrayView texto)
{
    return NomeiaSegredoXml(texto) || texto.contains("\\u") || PodeEscreverChaveSegredoJson(texto);
}

bool EhEspacoXml(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A stretch of the text to replace: by the mask, by its own text read again (`trecho`: the
// inside of a comment, processing instruction or CDATA section), or by `texto` (`substitui`: JSON
// carried in the markup, masked and written back).
struct TTrechoSegredo
{
    qint64 de, ate;
    bool trecho = false;
    bool substitui = false;
    QByteArray texto;
};

// Character data or an attribute value as the XML reader decodes it: the predefined entities and
// character references (any number of digits, as the reader takes them); any other reference stays
// as written. `entidadeAbre` is set when such a reference comes before anything but blanks: its
// value, which the reader joins in, may open the text as JSON. In an attribute value a blank
// written as such is a space.
QString DecodificaXml(QByteArrayView cru, bool atributo, bool *entidadeAbre = nullptr)
{
    const auto letraDeNome = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
               || c == '.' || c == ':' || uchar(c) >= 0x80;
    };
    QByteArray saida;
    saida.reserve(cru.size());
    for (qsizetype i = 0; i < cru.size(); ++i) {
        const char c = cru.at(i);
        if (atributo && (c == '\t' || c == '\n' || c == '\r')) {
            saida += ' ';
            continue;
        }
        if (c != '&') {
            saida += c;
            continue;
        }
        // The reference's own characters are scanned once: no '&' is among them.
        qsizetype j = i + 1;
        bool lida = false;
        if (j < cru.size() && cru.at(j) == '#') {
            const bool hexa = j + 1 < cru.size() && cru.at(j + 1) == 'x';
            j += hexa ? 2 : 1;
            const qsizetype digitos = j;
            char32_t codigo = 0;
            for (; j < cru.size(); ++j) {
                const int valor = ValorDigito(uchar(cru.at(j)), hexa ? 16 : 10);
                if (valor < 0)
                    break;
                codigo = std::min<char32_t>(codigo * (hexa ? 16 : 10) + char32_t(valor), 0x110000);
            }
            if (j > digitos && j < cru.size() && cru.at(j) == ';' && codigo > 0 && codigo <= 0x10FFFF) {
                saida += QString::fromUcs4(&codigo, 1).toUtf8();
                lida = true;
            }
        } else {
            while (j < cru.size() && letraDeNome(cru.at(j)))
                ++j;
            if (j > i + 1 && j < cru.size() && cru.at(j) == ';') {
                static const std::pair<const char *, char> predefinidas[] = {
                    {"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
                const QByteArrayView nome = cru.sliced(i + 1, j - i - 1);
                for (const auto &[nomePredefinido, caractere] : predefinidas)
                    if (nome == nomePredefinido) {
                        saida += caractere;
                        lida = true;
                    }
                if (!lida && entidadeAbre
                    && std::all_of(saida.cbegin(), saida.cend(), [](char b) { return EhEspacoXml(b); }))
                    *entidadeAbre = true;
            }
        }
        if (lida)
            i = j;
        else
            saida += c;
    }
    return DeUtf8(saida);
}

// The text written back so the XML reader decodes it as it stands: as character data, or as an
// attribute value between quotes of either kind.
QByteArray EscapaXml(const QString &texto, bool atributo)
{
    QByteArray saida;
    const QByteArray utf8 = texto.toUtf8();
    saida.reserve(utf8.size());
    for (const char c : utf8) {
        switch (c) {
        case '&': saida += "&amp;"; break;
        case '<': saida += "&lt;"; break;
        case '>': saida += "&gt;"; break;
        case '\r': saida += "&#13;"; break;
        case '"': saida += atributo ? "&quot;" : "\""; break;
        case '\'': saida += atributo ? "&apos;" : "'"; break;
        case '\t': saida += atributo ? "&#9;" : "\t"; break;
        case '\n': saida += atributo ? "&#10;" : "\n"; break;
        default: saida += c;
        }
    }
    return saida;
}

void IniciaLibxmlSegredos()
{
    static std::once_flag uma;
    std::call_once(uma, [] { xmlInitParser(); });
}

// Reads a text with libxml2 as the program's reader does (no network, no entity expansion, no
// DTD loading), and takes from where the parser stands at each piece of markup the stretches
// that hold secrets. Element and attribute names come from the parser; where a piece of markup
// begins is the first "<" after the previous one ended, as character data and references hold
// none. Events inside entity values and the DTD give no places.
class TLeitorSegredosXml
{
public:
    // `envolto`: the text was put inside "<r>" and "</r>" to be read as content. `nivelTexto`:
    // how many texts deep it is carried (a JSON string's text, an element's...).
    TLeitorSegredosXml(const QByteArray &bytes, bool envolto, int nivelTexto)
        : m_t(envolto ? "<r>" + bytes + "</r>" : bytes), m_envolto(envolto ? 3 : 0), m_tamanho(bytes.size()),
          m_nivelTexto(nivelTexto)
    { }

    TLeituraSegredos<QByteArray> Le(int nivel)
    {
        IniciaLibxmlSegredos();
        xmlParserCtxtPtr ctxt = xmlCreateMemoryParserCtxt(m_t.constData(), int(m_t.size()));
        if (!ctxt)
            return {};
        xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_IGNORE_ENC);
        m_ctxt = ctxt;
        ctxt->_private = this;
        xmlSAXHandler *sax = ctxt->sax;
        sax->startElementNs = Inicio;
        sax->endElementNs = Fim;
        sax->comment = Comentario;
        sax->processingInstruction = Instrucao;
        sax->cdataBlock = Cdata;
        sax->internalSubset = InicioDtd;
        sax->externalSubset = FimDtd;
        sax->entityDecl = Entidade;
        sax->serror = Erro;
        m_fimDeclaracao = FimDeclaracaoXml();
        xmlParseDocument(ctxt);
        // A document the parser calls well formed may still end before the text does (at a
        // NUL after the root): what follows was not read.
        const bool inteiro = !m_parou && ctxt->wellFormed && Posicao() >= qint64(m_t.size());
        if (!inteiro)
            Para();
        xmlFreeDoc(ctxt->myDoc);
        ctxt->myDoc = nullptr;
        xmlFreeParserCtxt(ctxt);
        m_ctxt = nullptr;
        return Resultado(inteiro, nivel);
    }

private:
    static TLeitorSegredosXml *De(void *ctx)
    {
        return ctx ? static_cast<TLeitorSegredosXml *>(static_cast<xmlParserCtxtPtr>(ctx)->_private) : nullptr;
    }

    // Whether an event of the document itself (not of an entity value, not after a failure)
    // came; the parser's place is then Posicao().
    bool Conta(void *ctx)
    {
        if (ctx != m_ctxt || m_ctxt->depth > 0 || m_ctxt->inputNr > 1 || m_parou)
            return false;
        if (!m_ctxt->wellFormed) {
            Para();
            return false;
        }
        if (!m_comecou) {
            m_comecou = true;
            m_fimMarca = m_fimDeclaracao;
        }
        return true;
    }
    qint64 Posicao() const { return xmlByteConsumed(m_ctxt); }

    // Where the XML declaration ends, when the text opens with one.
    qint64 FimDeclaracaoXml() const
    {
        const qint64 bom = m_t.startsWith("\xEF\xBB\xBF") ? 3 : 0;
        if (m_t.size() < bom + 6 || !m_t.sliced(bom).startsWith("<?xml") || !EhEspacoXml(m_t.at(bom + 5)))
            return 0;
        const qint64 fim = m_t.indexOf("?>", bom);
        return fim < 0 ? 0 : fim + 2;
    }

    // Reading stops here: what comes after the last piece of markup read, or after the start
    // of a secret left open, is not kept.
    void Para()
    {
        if (m_parou)
            return;
        m_parou = true;
        // A declaration the parser went past was read, whatever came after it.
        if (!m_comecou && m_fimDeclaracao > 0 && m_ctxt && Posicao() >= m_fimDeclaracao)
            m_fimMarca = m_fimDeclaracao;
        m_lido = m_nivelSegredo > 0 ? m_inicioSegredo : m_fimMarca;
        // Blanks hide nothing.
        while (m_nivelSegredo == 0 && m_lido < m_t.size() && EhEspacoXml(m_t.at(m_lido)))
            ++m_lido;
    }

    // The next piece of markup, which ends at `fim`, begins with `abertura`; false stops the
    // reading.
    bool Marca(qint64 fim, QByteArrayView abertura, qint64 &inicio)
    {
        inicio = m_t.indexOf('<', m_fimMarca);
        if (inicio < 0 || inicio >= fim || !QByteArrayView(m_t).sliced(inicio).startsWith(abertura)) {
            Para();
            return false;
        }
        if (m_nivelSegredo == 0 && !m_pilha.empty())
            TextoDoElemento(m_fimMarca, inicio, TOrigemTexto::Caracteres);
        return true;
    }

    enum class TOrigemTexto { Caracteres, Cdata, Atributo };

    // A piece [de, ate) of an element's text, or an attribute's value, that a reader may decode as
    // JSON: masked as a text of its own and written back. Once a piece opens as JSON that does
    // not read whole, the rest of the element's text is hidden: a reader joining the pieces (split
    // by a comment or a child) would read on into them.
    void TextoDoElemento(qint64 de, qint64 ate, TOrigemTexto origem)
    {
        const QByteArrayView cru = QByteArrayView(m_t).sliced(de, ate - de);
        const bool atributo = origem == TOrigemTexto::Atributo;
        if (!atributo && m_textoJsonPartido > 0) {
            if (!std::all_of(cru.begin(), cru.end(), EhEspacoXml))
                Acrescenta(de, ate);
            return;
        }
        if (!cru.contains('{') && !cru.contains('[') && !cru.contains('&'))
            return;
        bool entidadeAbre = false;
        const QString texto = origem == TOrigemTexto::Cdata ? DeUtf8(cru) : DecodificaXml(cru, atributo, &entidadeAbre);
        // A declared entity's value joins the text where it is referred to: a text it may open as
        // JSON is hidden, since what the reader then reads is not known here.
        if (entidadeAbre && EntidadePodeAbrirJson(texto)) {
            Acrescenta(de, ate);
            if (!atributo)
                m_textoJsonPartido = m_pilha.size();
            return;
        }
        if (AberturaJson(texto) < 0)
            return;
        const QString oculto = OcultaTextoDentro(texto, m_nivelTexto);
        if (!atributo) {
            QJsonParseError erro{};
            QJsonDocument::fromJson(texto.toUtf8(), &erro);
            if (erro.error != QJsonParseError::NoError)
                m_textoJsonPartido = m_pilha.size();
        }
        if (oculto == texto)
            return;
        const QByteArray escrito = origem == TOrigemTexto::Cdata ? oculto.toUtf8() : EscapaXml(oculto, atributo);
        if (origem == TOrigemTexto::Cdata && escrito.contains("]]>"))
            Acrescenta(de, ate);
        else
            m_trechos.push_back({de, ate, false, true, escrito});
    }

    // Whether the entity references at the start of a decoded text (after blanks, and after any
    // whose value is blank) may open it as JSON: a value that opens with a bracket or another
    // reference, an entity not declared here, or a bracket after them.
    bool EntidadePodeAbrirJson(const QString &texto) const
    {
        qsizetype i = 0;
        bool depoisDeEntidade = false;
        for (;;) {
            while (i < texto.size() && texto.at(i).unicode() < 0x80 && EhEspacoXml(char(texto.at(i).unicode())))
                ++i;
            if (i >= texto.size())
                return false;
            if (texto.at(i) == u'{' || texto.at(i) == u'[')
                return depoisDeEntidade;
            if (texto.at(i) != u'&')
                return false;
            const qsizetype fim = texto.indexOf(u';', i);
            if (fim < 0)
                return false;
            const auto valor = m_entidades.find(texto.sliced(i + 1, fim - i - 1));
            if (valor == m_entidades.end())
                return true;
            const QString aberto = valor->second.trimmed();
            if (aberto.startsWith(u'{') || aberto.startsWith(u'[') || aberto.startsWith(u'&'))
                return true;
            if (!aberto.isEmpty())
                return false;
            depoisDeEntidade = true;
            i = fim + 1;
        }
    }

    void Acrescenta(qint64 de, qint64 ate, bool trecho = false)
    {
        if (ate > de)
            m_trechos.push_back({de, ate, trecho, false, {}});
    }

    // The values of the secret attributes of the start tag [inicio, fim).
    void Atributos(qint64 inicio, qint64 fim, bool vazio)
    {
        const QByteArrayView t(m_t);
        const qint64 fecha = vazio ? fim - 2 : fim - 1;
        qint64 i = inicio + 1;
        while (i < fecha && !EhEspacoXml(t.at(i)))
            ++i;
        const qint64 fimNome = i;
        for (;;) {
            while (i < fecha && EhEspacoXml(t.at(i)))
                ++i;
            if (i >= fecha)
                return;
            const qint64 inicioNome = i;
            while (i < fecha && t.at(i) != '=' && !EhEspacoXml(t.at(i)))
                ++i;
            const QByteArrayView nome = t.sliced(inicioNome, i - inicioNome);
            while (i < fecha && EhEspacoXml(t.at(i)))
                ++i;
            if (i < fecha && t.at(i) == '=')
                ++i;
            while (i < fecha && EhEspacoXml(t.at(i)))
                ++i;
            const qint64 aspas = i;
            const qint64 fimValor = aspas < fecha && (t.at(aspas) == '"' || t.at(aspas) == '\'')
                ? t.first(fecha).indexOf(t.at(aspas), aspas + 1)
                : -1;
            if (fimValor < 0) {
                // Not the tag the parser read: all of its attributes are hidden.
                Acrescenta(fimNome, fecha);
                return;
            }
            if (EhNomeSegredoXml(nome))
                Acrescenta(aspas + 1, fimValor);
            else
                TextoDoElemento(aspas + 1, fimValor, TOrigemTexto::Atributo);
            i = fimValor + 1;
        }
    }

    static void Inicio(void *ctx, const xmlChar *local, const xmlChar *prefixo, const xmlChar *uri, int nNs,
                       const xmlChar **ns, int nAtributos, int nPadrao, const xmlChar **atributos)
    {
        if (TLeitorSegredosXml *l = De(ctx); l && l->Conta(ctx))
            l->Inicio();
        xmlSAX2StartElementNs(ctx, local, prefixo, uri, nNs, ns, nAtributos, nPadrao, atributos);
    }
    void Inicio()
    {
        const qint64 p = Posicao();
        if (p >= m_t.size() || (m_t.at(p) != '>' && m_t.at(p) != '/')) {
            Para();
            return;
        }
        const bool vazio = m_t.at(p) == '/';
        const qint64 fim = p + (vazio ? 2 : 1);
        qint64 inicio = 0;
        if (!Marca(fim, "<", inicio))
            return;
        m_fimMarca = fim;
        m_pilha.push_back(m_nivelSegredo > 0);
        if (m_nivelSegredo > 0) {
            ++m_nivelSegredo;
            return;
        }
        Atributos(inicio, fim, vazio);
        qint64 fimNome = inicio + 1;
        while (fimNome < fim && !EhEspacoXml(m_t.at(fimNome)) && m_t.at(fimNome) != '/' && m_t.at(fimNome) != '>')
            ++fimNome;
        if (!vazio && EhNomeSegredoXml(QByteArrayView(m_t).sliced(inicio + 1, fimNome - inicio - 1))) {
            m_pilha.back() = true;
            m_nivelSegredo = 1;
            m_inicioSegredo = fim;
        }
    }

    static void Fim(void *ctx, const xmlChar *local, const xmlChar *prefixo, const xmlChar *uri)
    {
        if (TLeitorSegredosXml *l = De(ctx); l && l->Conta(ctx))
            l->Fim();
        xmlSAX2EndElementNs(ctx, local, prefixo, uri);
    }
    void Fim()
    {
        const qint64 p = Posicao();
        if (m_pilha.empty()) {
            Para();
            return;
        }
        const bool contado = m_pilha.back();
        // The element's text is read up to its end tag before the element closes.
        const auto fecha = [this] {
            m_pilha.pop_back();
            if (m_textoJsonPartido > m_pilha.size())
                m_textoJsonPartido = 0;
        };
        if (p == m_fimMarca) { // the end of an empty element, read with its start
            fecha();
            if (contado)
                --m_nivelSegredo;
            return;
        }
        qint64 inicio = 0;
        if (!Marca(p, "</", inicio))
            return;
        fecha();
        m_fimMarca = p;
        if (contado && --m_nivelSegredo == 0)
            Acrescenta(m_inicioSegredo, inicio);
    }

    // A comment, instruction or CDATA section [inicio, fim) whose inside is [de, ate). A CDATA
    // section is part of its element's text.
    void Trecho(qint64 de, qint64 ate, qint64 fim, bool cdata)
    {
        m_fimMarca = fim;
        if (m_nivelSegredo > 0)
            return;
        const std::size_t trechos = m_trechos.size();
        if (cdata && !m_pilha.empty())
            TextoDoElemento(de, ate, TOrigemTexto::Cdata);
        if (m_trechos.size() == trechos && PodeTerSegredo(QByteArrayView(m_t).sliced(de, ate - de)))
            Acrescenta(de, ate, true);
    }
    // A processing instruction's data, after its target: a text that may open as JSON or hold
    // markup, masked as a text of its own; one that reads as neither is read again as content.
    void Instrucao(qint64 tamanhoAlvo)
    {
        const qint64 fim = Posicao();
        qint64 inicio = 0;
        if (!Marca(fim, "<?", inicio) || fim - 2 < inicio + 2 + tamanhoAlvo) {
            Para();
            return;
        }
        m_fimMarca = fim;
        if (m_nivelSegredo > 0)
            return;
        qint64 de = inicio + 2 + tamanhoAlvo;
        const qint64 ate = fim - 2;
        while (de < ate && EhEspacoXml(m_t.at(de)))
            ++de;
        const QByteArrayView cru = QByteArrayView(m_t).sliced(de, ate - de);
        if (!PodeTerSegredo(cru))
            return;
        const QString dados = DeUtf8(cru);
        const QString oculto = OcultaTextoDentro(dados, m_nivelTexto);
        if (oculto != dados && !oculto.contains(u"?>"_s))
            m_trechos.push_back({de, ate, false, true, oculto.toUtf8()});
        else
            Acrescenta(de, ate, true);
    }
    void Trecho(QByteArrayView abertura, qint64 fechamento)
    {
        const qint64 fim = Posicao();
        qint64 inicio = 0;
        if (Marca(fim, abertura, inicio) && fim - fechamento >= inicio + abertura.size())
            Trecho(inicio + abertura.size(), fim - fechamento, fim, abertura == "<![CDATA[");
        else
            Para();
    }

    static void Comentario(void *ctx, const xmlChar *valor)
    {
        if (TLeitorSegredosXml *l = De(ctx); l && !l->m_emDtd && l->Conta(ctx))
            l->Trecho("<!--", 3);
        xmlSAX2Comment(ctx, valor);
    }
    static void Instrucao(void *ctx, const xmlChar *alvo, const xmlChar *dados)
    {
        if (TLeitorSegredosXml *l = De(ctx); l && !l->m_emDtd && l->Conta(ctx))
            l->Instrucao(qstrlen(reinterpret_cast<const char *>(alvo)));
        xmlSAX2ProcessingInstruction(ctx, alvo, dados);
    }
    static void Cdata(void *ctx, const xmlChar *valor, int tamanho)
    {
        if (TLeitorSegredosXml *l = De(ctx); l && l->Conta(ctx))
            l->Trecho("<![CDATA[", 3);
        xmlSAX2CDataBlock(ctx, valor, tamanho);
    }

    static void InicioDtd(void *ctx, const xmlChar *nome, const xmlChar *externo, const xmlChar *sistema)
    {
        if (TLeitorSegredosXml *l = De(ctx); l && l->Conta(ctx)) {
            const qint64 p = l->Posicao();
            l->m_emDtd = true;
            l->m_inicioSubconjunto = p < l->m_t.size() && l->m_t.at(p) == '[' ? p + 1 : -1;
        }
        xmlSAX2InternalSubset(ctx, nome, externo, sistema);
    }
    static void FimDtd(void *ctx, const xmlChar *nome, const xmlChar *externo, const xmlChar *sistema)
    {
        if (TLeitorSegredosXml *l = De(ctx); l && l->m_emDtd && l->Conta(ctx))
            l->FimDtd();
        xmlSAX2ExternalSubset(ctx, nome, externo, sistema);
    }
    void FimDtd()
    {
        m_emDtd = false;
        const qint64 fim = Posicao();
        if (fim <= 0 || fim > m_t.size() || m_t.at(fim - 1) != '>') {
            Para();
            return;
        }
        if (m_inicioSubconjunto >= 0) {
            const qint64 fimSubconjunto = m_t.lastIndexOf(']', fim - 1);
            if (fimSubconjunto < m_inicioSubconjunto) {
                Para();
                return;
            }
            // An entity's value reaches the content through its references: the subset holds
            // what the reader would read there.
            const QByteArrayView subconjunto = QByteArrayView(m_t).sliced(m_inicioSubconjunto, fimSubconjunto - m_inicioSubconjunto);
            if (m_declaraEntidade || NomeiaSegredoXml(subconjunto))
                Acrescenta(m_inicioSubconjunto, fimSubconjunto);
        }
        m_fimMarca = fim;
    }
    static void Entidade(void *ctx, const xmlChar *nome, int tipo, const xmlChar *publico, const xmlChar *sistema,
                         xmlChar *conteudo)
    {
        if (TLeitorSegredosXml *l = De(ctx)) {
            l->m_declaraEntidade = true;
            if (nome && tipo == XML_INTERNAL_GENERAL_ENTITY)
                l->m_entidades.emplace(DeUtf8(reinterpret_cast<const char *>(nome)),
                                       DeUtf8(conteudo ? reinterpret_cast<const char *>(conteudo) : ""));
        }
        xmlSAX2EntityDecl(ctx, nome, tipo, publico, sistema, conteudo);
    }

    static void Erro(void *ctx, xmlErrorPtr erro)
    {
        TLeitorSegredosXml *l = De(ctx);
        // Namespace and validity errors leave the document readable. Past the first error of
        // its own the parser reads nothing more that counts: it stops there, and never takes
        // longer over a broken text than over the part that reads.
        if (l && erro && erro->level >= XML_ERR_ERROR && erro->domain == XML_FROM_PARSER) {
            l->Para();
            xmlStopParser(static_cast<xmlParserCtxtPtr>(ctx));
        }
    }

    // The text without the envelope, its stretches replaced, up to where it was read.
    TLeituraSegredos<QByteArray> Resultado(bool inteiro, int nivel) const
    {
        const qint64 tamanho = m_tamanho;
        const qint64 lido = inteiro ? tamanho : std::clamp<qint64>(m_lido - m_envolto, 0, tamanho);
        TLeituraSegredos<QByteArray> r{inteiro, qsizetype(lido), {}};
        const QByteArray oculto = kSegredoOculto.toUtf8();
        r.saida.reserve(lido);
        qint64 copiado = 0;
        for (const TTrechoSegredo &trecho : m_trechos) {
            const qint64 de = trecho.de - m_envolto;
            const qint64 ate = std::min(trecho.ate - m_envolto, lido);
            if (de < copiado || de >= lido)
                continue;
            r.saida += QByteArrayView(m_t).sliced(m_envolto + copiado, de - copiado);
            if (trecho.substitui && ate == trecho.ate - m_envolto) {
                r.saida += trecho.texto;
            } else if (trecho.trecho && ate == trecho.ate - m_envolto) {
                const QByteArray dentro = m_t.sliced(trecho.de, trecho.ate - trecho.de);
                r.saida += nivel < kNiveisDeTrecho ? LerTrechoXml(dentro, nivel + 1, m_nivelTexto) : oculto;
            } else {
                r.saida += oculto;
            }
            copiado = ate;
        }
        r.saida += QByteArrayView(m_t).sliced(m_envolto + copiado, lido - copiado);
        return r;
    }

public:
    // The inside of a comment, instruction or CDATA section that names a secret: read as the
    // content of an element, or hidden whole.
    static QByteArray LerTrechoXml(const QByteArray &dentro, int nivel, int nivelTexto)
    {
        const auto r = TLeitorSegredosXml(dentro, true, nivelTexto).Le(nivel);
        return r.inteiro ? r.saida : kSegredoOculto.toUtf8();
    }

private:
    const QByteArray m_t;
    const qint64 m_envolto; // bytes of the envelope before the text
    const qint64 m_tamanho; // of the text
    const int m_nivelTexto;
    xmlParserCtxtPtr m_ctxt = nullptr;
    qint64 m_fimDeclaracao = 0;
    bool m_comecou = false;
    qint64 m_fimMarca = 0; // where the last piece of markup read ends
    bool m_parou = false;
    qint64 m_lido = 0;
    std::vector<bool> m_pilha; // open elements: whether each is inside or is a secret
    int m_nivelSegredo = 0;    // open elements from the outermost secret one in; 0 outside
    qint64 m_inicioSegredo = 0;
    bool m_emDtd = false;
    qint64 m_inicioSubconjunto = -1;
    bool m_declaraEntidade = false;
    std::map<QString, QString> m_entidades; // internal general entities: name, value as declared
    std::vector<TTrechoSegredo> m_trechos;
    std::size_t m_textoJsonPartido = 0; // the depth of the element whose text opened as JSON that
                                        // does not read whole; 0 when none
};

// The text read as a document, or as the content of an element when that reads further.
TLeituraSegredos<QByteArray> LerMarcacaoSegredos(const QByteArray &bytes, int nivelTexto)
{
    TLeituraSegredos<QByteArray> documento = TLeitorSegredosXml(bytes, false, nivelTexto).Le(0);
    if (documento.inteiro)
        return documento;
    TLeituraSegredos<QByteArray> conteudo = TLeitorSegredosXml(bytes, true, nivelTexto).Le(0);
    return conteudo.inteiro || conteudo.lido > documento.lido ? conteudo : documento;
}

// The text read as markup: its secrets hidden where the reader read, the rest hidden from where
// it stopped.
QString OcultaMarcacao(const QString &texto, int nivel)
{
    const QByteArray bytes = texto.toUtf8();
    const TLeituraSegredos<QByteArray> xml = LerMarcacaoSegredos(bytes, nivel);
    const QString lido = DeUtf8(xml.saida);
    if (xml.inteiro || DeUtf8(QByteArrayView(bytes).first(xml.lido)).size() >= texto.size())
        return lido;
    return lido + kSegredoOculto;
}

} // namespace

// The text masked as OcultarSegredosCIOT does, `nivel` strings deep.
QString OcultaTexto(const QString &texto, int nivel)
{
    if (texto.isEmpty())
        return texto;
    // A text that opens as JSON is taken as that reader made it: read whole, or its secrets and
    // the texts in its strings hidden up to where it stopped and the rest hidden, whatever markup
    // reads in it.
    if (const auto json = LerJson(texto, nivel))
        return json->inteiro ? json->saida : json->saida + kSegredoOculto;
    return OcultaMarcacao(texto, nivel);
}

} // namespace SegredosCiot

QString OcultarSegredosCIOT(const QString &texto)
{
    return SegredosCiot::OcultaTexto(texto, 0);
}
