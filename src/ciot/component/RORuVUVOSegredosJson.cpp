#include "RORuVUVOSegredosJson.h"

#include "RORuVUVOSegredos.h"

#include <QCborArray>
#include <QCborMap>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStringMatcher>

#include <algorithm>
#include <array>
#include <iterator>

using namespace Qt::StringLiterals;

namespace SegredosCiot {
namespace {

const QString kJsonOculto = u"\"***\""_s;

// Texts carried in strings of texts carried in strings...: past this many, a string that reads as
// JSON or markup is hidden whole.
constexpr int kNiveisDeTexto = 8;

// The words of keys whose value is a secret: a key that holds one of them, or is "pass".
constexpr QLatin1StringView kPalavrasChaveSegredoJson[] = {"senha"_L1,  "token"_L1,  "password"_L1,
                                                          "passwd"_L1, "secret"_L1, "pwd"_L1};
constexpr QLatin1StringView kChaveSegredoJsonInteira = "pass"_L1;

bool EhChaveSegredoJson(const QString &chave)
{
    static const auto partes = [] {
        std::array<QStringMatcher, std::size(kPalavrasChaveSegredoJson)> m;
        for (std::size_t i = 0; i < m.size(); ++i)
            m[i] = QStringMatcher(QString(kPalavrasChaveSegredoJson[i]), Qt::CaseInsensitive);
        return m;
    }();
    for (const QStringMatcher &p : partes)
        if (p.indexIn(chave) >= 0)
            return true;
    return chave.compare(kChaveSegredoJsonInteira, Qt::CaseInsensitive) == 0;
}

bool EhEspacoJson(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// The key as the reader sees it: the string between its quotes with its escapes decoded.
QString ChaveJson(QStringView t)
{
    if (!t.contains(u'\\'))
        return t.toString();
    return QJsonDocument::fromJson("[\"" + t.toUtf8() + "\"]").array().at(0).toString();
}

// Just past the closing quote of the string whose opening quote is at i; -1 when it does not
// close before `limite`.
qsizetype FimTextoJson(QStringView t, qsizetype i, qsizetype limite)
{
    for (++i; i < limite; ++i) {
        if (t[i] == u'\\')
            ++i;
        else if (t[i] == u'"')
            return i + 1;
    }
    return -1;
}

// Just past the value that starts at i (a string, an object or array with its brackets
// counted, or a bare word or number); -1 when it does not end before `limite`.
qsizetype FimValorJson(QStringView t, qsizetype i, qsizetype limite)
{
    if (i >= limite)
        return -1;
    if (t[i] == u'"')
        return FimTextoJson(t, i, limite);
    if (t[i] == u'{' || t[i] == u'[') {
        qsizetype nivel = 0;
        while (i < limite) {
            const QChar c = t[i];
            if (c == u'"') {
                i = FimTextoJson(t, i, limite);
                if (i < 0)
                    return -1;
                continue;
            }
            if (c == u'{' || c == u'[')
                ++nivel;
            else if ((c == u'}' || c == u']') && --nivel == 0)
                return i + 1;
            ++i;
        }
        return -1;
    }
    const qsizetype inicio = i;
    while (i < limite && t[i] != u',' && t[i] != u'}' && t[i] != u']' && !EhEspacoJson(t[i]))
        ++i;
    return i == inicio || i == limite ? -1 : i;
}

// The JSON text up to `limite`, which the reader read, with the values of secret keys masked.
// A string cut by the limit is left out with what follows (`lido` says up to where the text was
// kept); a secret value cut by it is masked.
QString MascaraJson(QStringView t, qsizetype limite, qsizetype &lido)
{
    lido = limite;
    QString saida;
    saida.reserve(limite);
    qsizetype copiado = 0;
    for (qsizetype i = 0; (i = t.first(limite).indexOf(u'"', i)) >= 0;) {
        const qsizetype fimChave = FimTextoJson(t, i, limite);
        if (fimChave < 0) {
            lido = i;
            break;
        }
        qsizetype j = fimChave;
        while (j < limite && EhEspacoJson(t[j]))
            ++j;
        if (j >= limite || t[j] != u':' || !EhChaveSegredoJson(ChaveJson(t.sliced(i + 1, fimChave - i - 2)))) {
            i = fimChave;
            continue;
        }
        ++j;
        while (j < limite && EhEspacoJson(t[j]))
            ++j;
        saida += t.sliced(copiado, j - copiado);
        saida += kJsonOculto;
        const qsizetype fimValor = FimValorJson(t, j, limite);
        if (fimValor < 0)
            return saida;
        copiado = i = fimValor;
    }
    saida += t.sliced(copiado, std::max(copiado, lido) - copiado);
    return saida;
}

// Whether the reader reads in the masked text what it read in the original, every secret value
// "***". Compared in one walk, each value where the reader keeps it: writing each value back into
// a copy took time quadratic in a long array's strings, and copying each string out to compare it
// cost more than the reading.
bool LeComoSemSegredos(const QCborValue &original, const QCborValue &mascarado)
{
    static const QCborValue oculto(u"***"_s);
    if (original.isMap()) {
        if (!mascarado.isMap())
            return false;
        const QCborMap o = original.toMap(), m = mascarado.toMap();
        if (o.size() != m.size())
            return false;
        for (auto i = o.constBegin(), j = m.constBegin(); i != o.constEnd(); ++i, ++j) {
            if (i.key() != j.key())
                return false;
            if (EhChaveSegredoJson(i.key().toString()) ? j.value() != oculto : !LeComoSemSegredos(i.value(), j.value()))
                return false;
        }
        return true;
    }
    if (original.isArray()) {
        if (!mascarado.isArray())
            return false;
        const QCborArray o = original.toArray(), m = mascarado.toArray();
        if (o.size() != m.size())
            return false;
        for (qsizetype i = 0; i < o.size(); ++i)
            if (!LeComoSemSegredos(o.at(i), m.at(i)))
                return false;
        return true;
    }
    return original == mascarado;
}

// What the reader read, as it keeps it.
QCborValue LidoJson(const QJsonDocument &documento)
{
    return documento.isObject() ? QCborValue(QCborMap::fromJsonObject(documento.object()))
                                : QCborValue(QCborArray::fromJsonArray(documento.array()));
}

// The text as a JSON string, quotes and escapes as the writer puts them.
QString EscritoComoTextoJson(const QString &texto)
{
    const QByteArray lista = QJsonDocument(QJsonArray{texto}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(lista.sliced(1, lista.size() - 2));
}

// The decoded text of a text that is one JSON string and nothing else (blanks and byte-order marks
// around it aside): a text encoded twice. Nothing otherwise.
std::optional<QString> TextoJsonInteiro(const QString &texto)
{
    qsizetype i = 0;
    while (i < texto.size() && (texto.at(i) == QChar::ByteOrderMark || EhEspacoJson(texto.at(i))))
        ++i;
    if (i >= texto.size() || texto.at(i) != u'"')
        return std::nullopt;
    qsizetype fim = FimTextoJson(texto, i, texto.size());
    if (fim < 0)
        return std::nullopt;
    const qsizetype fimTexto = fim;
    while (fim < texto.size() && EhEspacoJson(texto.at(fim)))
        ++fim;
    if (fim < texto.size())
        return std::nullopt;
    const QJsonArray lido = QJsonDocument::fromJson("[" + texto.sliced(i, fimTexto - i).toUtf8() + "]").array();
    if (lido.size() != 1 || !lido.at(0).isString())
        return std::nullopt;
    return lido.at(0).toString();
}

// Whether a string's text reads as a text of its own: it opens as JSON, or it holds markup.
bool LeComoTexto(const QString &texto)
{
    return AberturaJson(texto) >= 0 || texto.contains(u'<');
}

// The code unit a JSON escape's four hex digits at `de` spell; -1 when there are no four.
int CodigoEscapeJson(QStringView t, qsizetype de)
{
    if (de + 4 > t.size())
        return -1;
    int codigo = 0;
    for (const QChar c : t.sliced(de, 4)) {
        const int valor = ValorDigito(c.unicode(), 16);
        if (valor < 0)
            return -1;
        codigo = codigo * 16 + valor;
    }
    return codigo;
}

// Whether a JSON string, as written between its quotes, may decode to a text read again (one
// that opens as JSON or holds markup, or is itself a JSON string): it holds a "<", "{", "[" or
// quote, as such or escaped. Any other escape (an accent, a line break) decodes to none of them.
bool PodeLerComoTexto(QStringView cru)
{
    const auto abre = [](char16_t c) { return c == u'<' || c == u'{' || c == u'[' || c == u'"'; };
    for (qsizetype i = 0; i < cru.size(); ++i) {
        if (abre(cru[i].unicode()))
            return true;
        if (cru[i] != u'\\' || ++i >= cru.size())
            continue;
        const bool hexa = cru[i] == u'u';
        const int codigo = hexa ? CodigoEscapeJson(cru, i + 1) : cru[i].unicode();
        if (codigo < 0 || abre(char16_t(codigo)))
            return true;
        if (hexa)
            i += 4;
    }
    return false;
}

// The strings of a JSON text the reader read, each that reads as JSON or markup (LeComoTexto) once
// decoded masked as a text of its own would be, re-escaped; a string with nothing hidden stays as
// written.
QString MascaraTextosJson(const QString &t, int nivel)
{
    QString saida;
    qsizetype copiado = 0;
    for (qsizetype i = 0; (i = t.indexOf(u'"', i)) >= 0;) {
        const qsizetype fim = FimTextoJson(t, i, t.size());
        if (fim < 0)
            break;
        const QStringView cru = QStringView(t).sliced(i + 1, fim - i - 2);
        if (PodeLerComoTexto(cru)) {
            const QString texto = ChaveJson(cru);
            const QString oculto = OcultaTextoDentro(texto, nivel);
            if (oculto != texto) {
                saida += QStringView(t).sliced(copiado, i - copiado);
                saida += EscritoComoTextoJson(oculto);
                copiado = fim;
            }
        }
        i = fim;
    }
    if (copiado == 0)
        return t;
    saida += QStringView(t).sliced(copiado);
    return saida;
}

} // namespace

bool PodeEscreverChaveSegredoJson(QByteArrayView texto)
{
    const QLatin1StringView latin1(texto.data(), texto.size());
    if (latin1.contains(kChaveSegredoJsonInteira, Qt::CaseInsensitive))
        return true;
    return std::any_of(std::begin(kPalavrasChaveSegredoJson), std::end(kPalavrasChaveSegredoJson),
                       [&](QLatin1StringView p) { return latin1.contains(p, Qt::CaseInsensitive); });
}

// Where a JSON text opens ("{" or "["), past the byte-order marks and JSON white space before it;
// -1 when the text does not open as JSON.
qsizetype AberturaJson(const QString &texto)
{
    qsizetype i = 0;
    while (i < texto.size() && (texto.at(i) == QChar::ByteOrderMark || EhEspacoJson(texto.at(i))))
        ++i;
    return i < texto.size() && (texto.at(i) == u'{' || texto.at(i) == u'[') ? i : -1;
}

// A text carried inside a text `nivel` deep (in a JSON string, an element's text, a CDATA section
// or an attribute value): masked as a text of its own when it reads as one (LeComoTexto), hidden
// whole past kNiveisDeTexto; as it stands otherwise.
QString OcultaTextoDentro(const QString &texto, int nivel)
{
    if (const std::optional<QString> dentro = TextoJsonInteiro(texto)) {
        // Past the last level, a text read again (or encoded once more) is not read: hidden.
        if (nivel >= kNiveisDeTexto)
            return LeComoTexto(*dentro) || TextoJsonInteiro(*dentro) ? kSegredoOculto : texto;
        const QString oculto = OcultaTextoDentro(*dentro, nivel + 1);
        if (oculto == *dentro)
            return texto;
        return EscritoComoTextoJson(oculto);
    }
    if (!LeComoTexto(texto))
        return texto;
    return nivel < kNiveisDeTexto ? OcultaTexto(texto, nivel + 1) : kSegredoOculto;
}

// What the JSON reader made of a text that opens as JSON: read whole, or up to where it stopped
// (`lido`, in characters of the text); its secrets and the texts in its strings hidden. Nothing
// when the text does not open as JSON. The reader skips one leading byte-order mark; stopped at
// or before the opening bracket, it read nothing.
std::optional<TLeituraSegredos<QString>> LerJson(const QString &texto, int nivel)
{
    const qsizetype abertura = AberturaJson(texto);
    if (abertura < 0)
        return std::nullopt;
    const QByteArray bytes = texto.toUtf8();
    QJsonParseError erro{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &erro);
    if (erro.error == QJsonParseError::NoError) {
        qsizetype lido = 0;
        const QString saida = MascaraJson(texto, texto.size(), lido);
        // What the reader reads in the masked text must be what it read, secrets aside; with
        // nothing masked it is the same reading.
        const QJsonDocument releitura = saida == texto ? doc : QJsonDocument::fromJson(saida.toUtf8());
        if (!releitura.isNull() && LeComoSemSegredos(LidoJson(doc), LidoJson(releitura)))
            return TLeituraSegredos<QString>{true, texto.size(), MascaraTextosJson(saida, nivel)};
        return TLeituraSegredos<QString>{};
    }
    qsizetype lido = DeUtf8(QByteArrayView(bytes).first(std::clamp<qsizetype>(erro.offset, 0, bytes.size()))).size();
    if (lido <= abertura)
        return TLeituraSegredos<QString>{};
    const QString saida = MascaraJson(texto, lido, lido);
    return TLeituraSegredos<QString>{false, lido, MascaraTextosJson(saida, nivel)};
}

} // namespace SegredosCiot
