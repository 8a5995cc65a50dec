#include "DesfechoPedidoCiot.h"

#include "util/TextoArquivo.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <array>
#include <memory>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
const QString kEnvelope11 = u"http://schemas.xmlsoap.org/soap/envelope/"_s;
const QString kEnvelope12 = u"http://www.w3.org/2003/05/soap-envelope"_s;

// Why an answer that came could not be read.
enum class TPorqueIlegivel {
    Forma,        // not the service's answer (another format, another element, no Body...)
    DuasCoisas,   // more than one answer, Body or fault, or a key named twice
    Dtd,          // a document type declaration
    Status,       // what it says contradicts its HTTP status
    Codificacao,  // the charset it declares cannot be applied to its bytes
};

// The named references of the accented letters the providers write, with their characters.
struct TReferenciaNomeada
{
    const char16_t *nome;
    char16_t letra;
};
constexpr std::array<TReferenciaNomeada, 26> kReferenciasNomeadas{{
    {u"aacute", u'á'}, {u"acirc", u'â'},  {u"atilde", u'ã'}, {u"agrave", u'à'}, {u"eacute", u'é'},
    {u"ecirc", u'ê'},  {u"iacute", u'í'}, {u"oacute", u'ó'}, {u"otilde", u'õ'}, {u"ocirc", u'ô'},
    {u"uacute", u'ú'}, {u"uuml", u'ü'},   {u"ccedil", u'ç'}, {u"Aacute", u'Á'}, {u"Acirc", u'Â'},
    {u"Atilde", u'Ã'}, {u"Agrave", u'À'}, {u"Eacute", u'É'}, {u"Ecirc", u'Ê'},  {u"Iacute", u'Í'},
    {u"Oacute", u'Ó'}, {u"Otilde", u'Õ'}, {u"Ocirc", u'Ô'},  {u"Uacute", u'Ú'}, {u"Uuml", u'Ü'},
    {u"Ccedil", u'Ç'},
}};

std::optional<char16_t> LetraNomeada(QStringView nome)
{
    for (const TReferenciaNomeada &r : kReferenciasNomeadas)
        if (nome == QStringView(r.nome))
            return r.letra;
    return std::nullopt;
}

// A code point an XML text may hold.
bool CaractereXml(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

// The text of a reference "&...;" at i (its name between), or nothing; fim: past the ";".
std::optional<QString> Referencia(QStringView t, qsizetype i, qsizetype &fim)
{
    const qsizetype ponto = t.indexOf(u';', i + 1);
    if (ponto < 0 || ponto - i > 12)
        return std::nullopt;
    const QStringView nome = t.sliced(i + 1, ponto - i - 1);
    fim = ponto + 1;
    if (nome == u"lt")
        return u"<"_s;
    if (nome == u"gt")
        return u">"_s;
    if (nome == u"quot")
        return u"\""_s;
    if (const auto letra = LetraNomeada(nome))
        return QString(QChar(*letra));
    if (nome.size() < 2 || nome.front() != u'#')
        return std::nullopt;
    bool ok = false;
    const bool hexa = nome[1] == u'x' || nome[1] == u'X';
    const QStringView digitos = nome.sliced(hexa ? 2 : 1);
    if (digitos.isEmpty() || digitos.front() == u'+' || digitos.front() == u'-')
        return std::nullopt;
    const uint codigo = digitos.toUInt(&ok, hexa ? 16 : 10);
    if (!ok || !CaractereXml(char32_t(codigo)))
        return std::nullopt;
    const char32_t c = codigo;
    return QString::fromUcs4(&c, 1);
}

// The named references of the accented letters in the raw text as numeric ones, which the XML
// reader decodes itself: no entity is declared or expanded.
QString NomeadasComoNumericas(QString texto)
{
    qsizetype i = 0;
    while ((i = texto.indexOf(u'&', i)) >= 0) {
        const qsizetype ponto = texto.indexOf(u';', i + 1);
        if (ponto > i && ponto - i <= 8) {
            if (const auto letra = LetraNomeada(QStringView(texto).sliced(i + 1, ponto - i - 1))) {
                const QString numerica = u"&#%1;"_s.arg(int(*letra));
                texto.replace(i, ponto - i + 1, numerica);
                i += numerica.size();
                continue;
            }
        }
        ++i;
    }
    return texto;
}

// The charset a Content-Type names ("text/xml; charset=ISO-8859-1"); empty when none.
QByteArray CharsetDoTipo(const QByteArray &tipo)
{
    for (const QByteArray &parte : tipo.split(';')) {
        const QByteArray p = parte.trimmed();
        if (p.size() > 8 && p.first(8).compare("charset=", Qt::CaseInsensitive) == 0) {
            QByteArray nome = p.sliced(8).trimmed();
            if (nome.size() >= 2 && nome.startsWith('"') && nome.endsWith('"'))
                nome = nome.sliced(1, nome.size() - 2);
            return nome.trimmed();
        }
    }
    return {};
}

// The encoding an XML declaration at the start of the bytes names; empty when none.
QByteArray CodificacaoDaDeclaracao(const QByteArray &bytes)
{
    QByteArrayView b(bytes);
    if (b.startsWith("\xEF\xBB\xBF"))
        b = b.sliced(3);
    b = b.trimmed();
    if (!b.startsWith("<?xml"))
        return {};
    const qsizetype fim = b.indexOf("?>");
    if (fim < 0)
        return {};
    static const QRegularExpression encoding(u"encoding\\s*=\\s*[\"']([^\"']+)[\"']"_s);
    const auto m = encoding.match(QString::fromLatin1(b.first(fim)));
    return m.hasMatch() ? m.captured(1).trimmed().toLatin1() : QByteArray();
}

// The body as text in the charset it declares (the Content-Type's, else its XML declaration's);
// without one, by its byte-order mark, else UTF-8 when valid, else Windows-1252. False when the
// declared charset is unknown or its bytes are not in it.
bool TextoDoCorpo(const QByteArray &bytes, const QByteArray &tipo, TFormatoCiot formato, QString &texto)
{
    QByteArray charset = CharsetDoTipo(tipo);
    if (charset.isEmpty() && formato == TFormatoCiot::Soap)
        charset = CodificacaoDaDeclaracao(bytes);
    if (charset.isEmpty()) {
        if (const auto bom = QStringConverter::encodingForData(bytes)) {
            QStringDecoder decodificador(*bom);
            texto = decodificador(bytes);
            return !decodificador.hasError();
        }
        texto = EhUtf8Valido(bytes) ? QString::fromUtf8(bytes) : Cp1252ParaTexto(bytes);
        return true;
    }
    const QByteArray nome = charset.toLower();
    if (nome == "windows-1252" || nome == "cp1252" || nome == "x-cp1252") {
        texto = Cp1252ParaTexto(bytes);
        return true;
    }
    if (nome == "us-ascii" || nome == "ascii")
        charset = "UTF-8"; // a subset of it: a byte above 127 fails as it should
    else if (nome == "iso8859-1" || nome == "latin-1" || nome == "l1")
        charset = "ISO-8859-1";
    QStringDecoder decodificador(charset.constData());
    if (!decodificador.isValid())
        return false;
    texto = decodificador(bytes);
    return !decodificador.hasError();
}

// An element of the answer as read: its name, namespace, own text and children.
struct TNoCiot
{
    QString nome, ns, texto;
    std::vector<std::unique_ptr<TNoCiot>> filhos;
    TNoCiot *pai = nullptr;

    const TNoCiot *Filho(const QString &n, const QString &espaco) const
    {
        for (const auto &f : filhos)
            if (f->nome == n && f->ns == espaco)
                return f.get();
        return nullptr;
    }
    // Whether it or an element in it is in the namespace or a namespace under it.
    bool NoEspaco(const QString &raiz) const
    {
        if (ns == raiz || ns.startsWith(raiz + u'/'))
            return true;
        for (const auto &f : filhos)
            if (f->NoEspaco(raiz))
                return true;
        return false;
    }
};

// The element the reader stands at, written again by local names (namespace declarations and
// prefixes dropped) with everything in it, its texts decoded, and kept as a tree. False when the
// text ends before the element does, or holds what no answer holds.
bool CopiarElemento(QXmlStreamReader &x, QXmlStreamWriter &w, std::unique_ptr<TNoCiot> &raiz)
{
    int nivel = 0;
    TNoCiot *atual = nullptr;
    do {
        switch (x.tokenType()) {
        case QXmlStreamReader::StartElement: {
            w.writeStartElement(x.name().toString());
            for (const QXmlStreamAttribute &a : x.attributes())
                w.writeAttribute(a.name().toString(), DecodificarReferenciasCiot(a.value().toString()));
            auto no = std::make_unique<TNoCiot>();
            no->nome = x.name().toString();
            no->ns = x.namespaceUri().toString();
            no->pai = atual;
            TNoCiot *novo = no.get();
            if (atual)
                atual->filhos.push_back(std::move(no));
            else
                raiz = std::move(no);
            atual = novo;
            ++nivel;
            break;
        }
        case QXmlStreamReader::EndElement:
            w.writeEndElement();
            atual = atual->pai;
            --nivel;
            break;
        case QXmlStreamReader::Characters: {
            const QString texto = DecodificarReferenciasCiot(x.text().toString());
            w.writeCharacters(texto);
            atual->texto += texto;
            break;
        }
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
        case QXmlStreamReader::Invalid: return false;
        default: break;
        }
        if (nivel == 0)
            return true;
        x.readNext();
    } while (!x.atEnd());
    return false;
}

bool IguaisSemCaixa(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Whether the route's field is in the answer's child once and not blank: a child element of that
// name, or a key/value pair of that key.
bool CampoUmaVez(const TNoCiot &resultado, const QString &campo)
{
    int vezes = 0;
    bool preenchido = false;
    for (const auto &f : resultado.filhos)
        if (IguaisSemCaixa(f->nome, campo)) {
            ++vezes;
            preenchido = !f->texto.trimmed().isEmpty() && f->filhos.empty();
        }
    // The pairs, at any depth: the value after its key.
    std::vector<const TNoCiot *> pendentes{&resultado};
    while (!pendentes.empty()) {
        const TNoCiot *no = pendentes.back();
        pendentes.pop_back();
        for (size_t i = 0; i < no->filhos.size(); ++i) {
            const TNoCiot &f = *no->filhos[i];
            pendentes.push_back(&f);
            if (f.nome != u"key"_s || !IguaisSemCaixa(f.texto.trimmed(), campo))
                continue;
            ++vezes;
            preenchido = i + 1 < no->filhos.size() && no->filhos[i + 1]->nome == u"value"_s
                && !no->filhos[i + 1]->texto.trimmed().isEmpty();
        }
    }
    return vezes == 1 && preenchido;
}

bool Entre(int status, int de, int ate)
{
    return status >= de && status <= ate;
}

// The answer element in a SOAP envelope: Respondido with it (or the fault), or why not.
TLeituraCiot LerSoap(const QString &corpo, int status, const TRespostaEsperadaCiot &esperada, TPorqueIlegivel &porque)
{
    TLeituraCiot lida;
    porque = TPorqueIlegivel::Forma;
    // The text came decoded: its XML declaration no longer says how it is encoded.
    QStringView texto = QStringView(corpo).trimmed();
    if (texto.startsWith(QChar(0xFEFF)))
        texto = texto.sliced(1).trimmed();
    if (texto.startsWith(u"<?xml"_s)) {
        const qsizetype fim = texto.indexOf(u"?>"_s);
        texto = fim < 0 ? QStringView() : texto.sliced(fim + 2);
    }
    QXmlStreamReader x(NomeadasComoNumericas(texto.toString()).toUtf8());
    // Up to the root; a document type declaration is never read (nor anything it declares).
    while (!x.atEnd() && x.readNext() != QXmlStreamReader::StartElement) {
        if (x.tokenType() == QXmlStreamReader::DTD) {
            // Told as such when it stands before an envelope; a page's (HTML) is another format.
            if (x.dtdName().endsWith(u"Envelope"_s))
                porque = TPorqueIlegivel::Dtd;
            return lida;
        }
    }
    if (!x.isStartElement() || x.name() != u"Envelope"_s
        || (x.namespaceUri() != kEnvelope11 && x.namespaceUri() != kEnvelope12))
        return lida;
    const QString envelope = x.namespaceUri().toString();
    int bodies = 0;
    std::unique_ptr<TNoCiot> elemento;
    QString resposta;
    QXmlStreamWriter w(&resposta);
    while (!x.atEnd()) {
        x.readNext();
        if (x.isEndElement())
            break; // the Envelope's end
        if (!x.isStartElement())
            continue;
        if (x.name() != u"Body"_s || x.namespaceUri() != envelope) {
            x.skipCurrentElement();
            continue;
        }
        if (++bodies > 1) {
            porque = TPorqueIlegivel::DuasCoisas;
            return lida;
        }
        // The Body holds one element and nothing else but blanks.
        while (!x.atEnd()) {
            x.readNext();
            if (x.isEndElement())
                break;
            if (x.isCharacters() && !x.isWhitespace())
                return lida;
            if (x.tokenType() == QXmlStreamReader::EntityReference || x.tokenType() == QXmlStreamReader::DTD)
                return lida;
            if (!x.isStartElement())
                continue;
            if (elemento) {
                porque = TPorqueIlegivel::DuasCoisas;
                return lida;
            }
            if (!CopiarElemento(x, w, elemento))
                return lida;
        }
    }
    // The rest of the document must be there and well formed: an answer cut short is not read.
    while (!x.atEnd())
        x.readNext();
    if (x.hasError() || !elemento)
        return lida;
    const bool falha = elemento->nome == u"Fault"_s && elemento->ns == envelope;
    const QString &ns = elemento->ns;
    const bool nome = esperada.Elemento.isEmpty() || elemento->nome == esperada.Elemento;
    const bool espaco = esperada.Raiz.isEmpty() || ns == esperada.Raiz || ns.startsWith(esperada.Raiz + u'/');
    if (!falha && !(nome && espaco))
        return lida;
    if (!falha && !esperada.Resultado.isEmpty()
        && (elemento->filhos.size() != 1 || !IguaisSemCaixa(elemento->filhos.front()->nome, esperada.Resultado)
            || (!esperada.Campo.isEmpty() && !CampoUmaVez(*elemento->filhos.front(), esperada.Campo))))
        return lida;
    // A fault comes with an error status, the service's answer with a success one.
    if (falha ? !Entre(status, 400, 599) : !Entre(status, 200, 299)) {
        porque = TPorqueIlegivel::Status;
        return lida;
    }
    lida.Desfecho = TDesfechoPedidoCiot::Respondido;
    lida.Resposta = resposta;
    lida.Falha = falha;
    if (falha) {
        // The fault's own reason, not every text in it.
        const bool v12 = envelope == kEnvelope12;
        const TNoCiot *reason = v12 ? elemento->Filho(u"Reason"_s, envelope) : nullptr;
        const TNoCiot *motivo = v12 ? (reason ? reason->Filho(u"Text"_s, envelope) : nullptr)
                                    : elemento->Filho(u"faultstring"_s, {});
        lida.Motivo = motivo ? motivo->texto.simplified() : QString();
        const TNoCiot *detalhe = v12 ? elemento->Filho(u"Detail"_s, envelope) : elemento->Filho(u"detail"_s, {});
        lida.FalhaDoProvedor = detalhe && !esperada.Raiz.isEmpty() && detalhe->NoEspaco(esperada.Raiz);
    }
    return lida;
}

// The key named twice in one object of a valid JSON text, at any depth.
bool ChaveRepetida(QStringView t)
{
    struct TNivel
    {
        bool objeto;
        bool esperaChave;
        QSet<QString> chaves;
    };
    std::vector<TNivel> pilha;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == u'"') {
            QString s;
            for (++i; i < t.size() && t[i] != u'"'; ++i) {
                if (t[i] != u'\\') {
                    s += t[i];
                    continue;
                }
                ++i;
                if (i >= t.size())
                    break;
                switch (t[i].unicode()) {
                case u'b': s += u'\b'; break;
                case u'f': s += u'\f'; break;
                case u'n': s += u'\n'; break;
                case u'r': s += u'\r'; break;
                case u't': s += u'\t'; break;
                case u'u':
                    if (i + 4 < t.size()) {
                        s += QChar(char16_t(t.sliced(i + 1, 4).toUShort(nullptr, 16)));
                        i += 4;
                    }
                    break;
                default: s += t[i]; break;
                }
            }
            if (!pilha.empty() && pilha.back().objeto && pilha.back().esperaChave) {
                if (pilha.back().chaves.contains(s))
                    return true;
                pilha.back().chaves.insert(s);
                pilha.back().esperaChave = false;
            }
        } else if (c == u'{') {
            pilha.push_back({true, true, {}});
        } else if (c == u'[') {
            pilha.push_back({false, false, {}});
        } else if ((c == u'}' || c == u']') && !pilha.empty()) {
            pilha.pop_back();
        } else if (c == u',' && !pilha.empty() && pilha.back().objeto) {
            pilha.back().esperaChave = true;
        }
    }
    return false;
}

// The agency's answer: one JSON object holding its own fields, whose code its status agrees with.
TLeituraCiot LerJson(const QString &corpo, int status, TPorqueIlegivel &porque)
{
    TLeituraCiot lida;
    porque = TPorqueIlegivel::Forma;
    const QString texto = corpo.trimmed();
    QJsonParseError erro{};
    const QJsonDocument doc = QJsonDocument::fromJson(texto.toUtf8(), &erro);
    if (erro.error != QJsonParseError::NoError || !doc.isObject())
        return lida;
    if (ChaveRepetida(texto)) {
        porque = TPorqueIlegivel::DuasCoisas;
        return lida;
    }
    const QJsonObject o = doc.object();
    const QJsonValue codigo = o.value(u"Codigo"_s);
    bool numero = false;
    int valor = 0;
    if (codigo.isDouble()) {
        valor = codigo.toInt();
        numero = double(valor) == codigo.toDouble();
    } else if (codigo.isString()) {
        valor = codigo.toString().trimmed().toInt(&numero);
    }
    if (!codigo.isUndefined() && !numero)
        return lida;
    // Its words: a text, or a list of texts.
    const QJsonValue mensagem = o.value(u"Mensagem"_s);
    bool temMensagem = false;
    if (mensagem.isString()) {
        temMensagem = !mensagem.toString().trimmed().isEmpty();
    } else if (mensagem.isArray()) {
        for (const QJsonValue &v : mensagem.toArray()) {
            if (!v.isString())
                return lida;
            temMensagem = temMensagem || !v.toString().trimmed().isEmpty();
        }
    } else if (!mensagem.isUndefined() && !mensagem.isNull()) {
        return lida;
    }
    const bool soDeSucesso =
        numero && (valor == kAgenciaSucessoInclusao || valor == kAgenciaSucessoConsulta || valor == kAgenciaNaoLocalizada);
    if (Entre(status, 200, 299)) {
        if (!numero)
            return lida;
    } else if (Entre(status, 400, 499)) {
        if (!numero && !temMensagem)
            return lida;
        if (soDeSucesso) {
            porque = TPorqueIlegivel::Status;
            return lida;
        }
    } else {
        // A server's or a gateway's error, or a status no answer comes with: whatever the body says.
        if (numero || temMensagem)
            porque = TPorqueIlegivel::Status;
        return lida;
    }
    lida.Desfecho = TDesfechoPedidoCiot::Respondido;
    lida.Resposta = corpo;
    return lida;
}

// What the clerk reads of an answer that came and could not be read: its status and why
// ("HTTP 502: a resposta não é a do serviço (começa com \"<html>...\")"; "HTTP 200: a resposta veio cortada").
QString DetalheIlegivel(const TTrocaCiot &troca, const QString &texto, TPorqueIlegivel porque)
{
    const QString status = u"HTTP %1"_s.arg(troca.Status);
    if (!troca.Inteira)
        return status + u": a resposta veio cortada."_s;
    const QString inicio = texto.simplified().left(60);
    if (inicio.isEmpty() && porque != TPorqueIlegivel::Codificacao)
        return status + u": a resposta veio sem conteúdo."_s;
    switch (porque) {
    case TPorqueIlegivel::DuasCoisas:
        return u"%1: a resposta diz mais de uma coisa (mais de uma resposta, corpo ou falha, ou um campo repetido), "
               u"e nenhuma delas é tomada como a do serviço (começa com \"%2\")."_s.arg(status, inicio);
    case TPorqueIlegivel::Dtd:
        return status + u": a resposta traz uma declaração de tipo de documento (DOCTYPE), que não é lida."_s;
    case TPorqueIlegivel::Status:
        return u"%1: o que a resposta diz não condiz com esse status, e ela não é tomada como a do serviço "
               u"(começa com \"%2\")."_s.arg(status, inicio);
    case TPorqueIlegivel::Codificacao:
        return u"%1: a resposta não está na codificação que declara (\"%2\")."_s.arg(
            status, QString::fromLatin1(CharsetDoTipo(troca.TipoConteudo).isEmpty()
                                            ? CodificacaoDaDeclaracao(troca.Corpo)
                                            : CharsetDoTipo(troca.TipoConteudo)));
    case TPorqueIlegivel::Forma: break;
    }
    return u"%1: a resposta não é a do serviço (começa com \"%2\")."_s.arg(status, inicio);
}
} // namespace

QString DecodificarReferenciasCiot(const QString &texto)
{
    if (!texto.contains(u'&'))
        return texto;
    const QString t = QString(texto).replace(u"&amp;"_s, u"&"_s);
    QString saida;
    saida.reserve(t.size());
    qsizetype i = 0;
    while (i < t.size()) {
        const qsizetype e = t.indexOf(u'&', i);
        if (e < 0) {
            saida += QStringView(t).sliced(i);
            break;
        }
        saida += QStringView(t).sliced(i, e - i);
        qsizetype fim = e + 1;
        if (const auto c = Referencia(t, e, fim)) {
            saida += *c;
            i = fim;
        } else {
            saida += u'&';
            i = e + 1;
        }
    }
    return saida;
}

TLeituraCiot LerTrocaCiot(TFormatoCiot formato, const TTrocaCiot &troca, const TRespostaEsperadaCiot &esperada)
{
    TLeituraCiot lida;
    if (troca.NadaSaiu) {
        lida.Desfecho = TDesfechoPedidoCiot::NaoSaiu;
        return lida;
    }
    if (troca.Status == 0) {
        lida.Desfecho = TDesfechoPedidoCiot::SemResposta;
        return lida;
    }
    TPorqueIlegivel porque = TPorqueIlegivel::Forma;
    QString texto;
    const bool decodificado = TextoDoCorpo(troca.Corpo, troca.TipoConteudo, formato, texto);
    if (!decodificado) {
        porque = TPorqueIlegivel::Codificacao;
        texto = QString::fromLatin1(troca.Corpo);
    } else if (troca.Inteira) {
        lida = formato == TFormatoCiot::Json ? LerJson(texto, troca.Status, porque)
                                             : LerSoap(texto, troca.Status, esperada, porque);
    }
    if (lida.Desfecho != TDesfechoPedidoCiot::Respondido) {
        lida = {};
        lida.Desfecho = TDesfechoPedidoCiot::RespostaIlegivel;
        lida.Detalhe = DetalheIlegivel(troca, texto, porque);
    }
    lida.Texto = texto;
    return lida;
}
