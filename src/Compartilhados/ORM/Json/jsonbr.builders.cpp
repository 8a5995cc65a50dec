/*
 * Reads JSON text into TVariant values and TJsonData documents, and writes them back as text. The
 * reader descends recursively: LeValor looks at the first character and hands over to the method
 * for that kind, while arrays and objects call LeValor again for their items. An object keeps its
 * names and values in two parallel lists, so both must grow together; an array leaves the names
 * empty. A syntax error ends the whole reading, and the functions that start the parser then drop
 * what was read. In writing, ToJson and ValueToJson call each other for nested documents.
 */
#include "jsonbr.builders.h"

#include "jsonbr.utils.h"

#include <QLocale>

using namespace Qt::StringLiterals;

// The reading position in one text; every Le... returns false on a syntax error.
class TJsonParser
{
public:
    explicit TJsonParser(const QString &json) : m_json(json) {}

    bool LeValor(TVariant &valor);

private:
    void PulaBrancos()
    {
        // Every character up to code 32 counts as blank, which is wider than the four blanks of
        // the JSON standard.
        while (m_pos < m_json.size() && m_json[m_pos].unicode() <= 32)
            ++m_pos;
    }
    bool Fim() const { return m_pos >= m_json.size(); }
    // Does not test for the end itself: call it only after Fim() has returned false.
    char16_t Proximo() { return m_json[m_pos++].unicode(); }
    bool LeTexto(QString &texto);
    bool LeEscape(QString &texto);
    bool LeNumero(char16_t primeiro, TVariant &valor);
    bool LePalavra(QStringView resto);
    bool LeArray(TVariant &valor);
    bool LeObjeto(TVariant &valor);
    bool LeNomeSemAspas(char16_t primeiro, QString &nome);

    // A reference, not a copy: the text must outlive the parser.
    const QString &m_json;
    qsizetype m_pos = 0;
    // The number of arrays and objects now open. It bounds the recursion, so deeply nested text
    // fails instead of using up the stack.
    int m_profundidade = 0;
};

// Stops right after the value, which lets LeArray and LeObjeto check the separator that follows.
bool TJsonParser::LeValor(TVariant &valor)
{
    PulaBrancos();
    if (Fim())
        return false;
    const char16_t c = Proximo();
    switch (c) {
    case u'"': {
        QString texto;
        if (!LeTexto(texto))
            return false;
        valor = TVariant(texto);
        return true;
    }
    case u'[':
        return LeArray(valor);
    case u'{':
        return LeObjeto(valor);
    case u't':
        // The value is set before the rest of the word is checked, so valor means something only
        // when the result is true.
        valor = TVariant(true);
        return LePalavra(u"rue");
    case u'f':
        valor = TVariant(false);
        return LePalavra(u"alse");
    case u'n':
        valor = TVariant::Null();
        return LePalavra(u"ull");
    default:
        if (c == u'-' || (c >= u'0' && c <= u'9'))
            return LeNumero(c, valor);
        return false;
    }
}

bool TJsonParser::LePalavra(QStringView resto)
{
    // Near the end of the text mid returns fewer characters, which simply compare as different.
    if (QStringView(m_json).mid(m_pos, resto.size()) != resto)
        return false;
    m_pos += resto.size();
    return true;
}

bool TJsonParser::LeNumero(char16_t primeiro, TVariant &valor)
{
    // LeValor has already consumed the first character, so the number starts one position back.
    const qsizetype inicio = m_pos - 1;
    while (!Fim()) {
        const char16_t c = m_json[m_pos].unicode();
        // Collects any run of these characters without checking their order; the conversions below
        // refuse a run such as 1-2.
        if (!((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.' || c == u'e' || c == u'E'))
            break;
        ++m_pos;
    }
    Q_UNUSED(primeiro);
    const QString texto = m_json.mid(inicio, m_pos - inicio);
    bool ok = false;
    // The integer conversion goes first, so 12 stays an exact qint64. Texts such as 12.5 or 1e3,
    // and integers too large for qint64, fall through to double.
    const qint64 inteiro = texto.toLongLong(&ok, 10);
    if (ok) {
        valor = TVariant(inteiro);
        return true;
    }
    // The C locale keeps the point as decimal separator, whatever the system's settings.
    const double d = QLocale::c().toDouble(texto, &ok);
    if (!ok)
        return false;
    valor = TVariant(d);
    return true;
}

bool TJsonParser::LeTexto(QString &texto)
{
    const qsizetype aspa = m_json.indexOf(u'"', m_pos);
    if (aspa < 0)
        return false;
    // Only up to the quote, so long documents are not scanned again for every text.
    const qsizetype barra = QStringView(m_json).mid(m_pos, aspa - m_pos).indexOf(u'\\');
    // With no backslash before it, the first quote must be the closing one, and the text is copied
    // in one piece.
    if (barra < 0) {
        texto = m_json.mid(m_pos, aspa - m_pos);
        m_pos = aspa + 1;
        return true;
    }
    // The quote found may itself be escaped, as in a\"b, so from the backslash on the characters
    // are read one at a time until an unescaped quote.
    texto = m_json.mid(m_pos, barra);
    m_pos += barra;
    while (!Fim()) {
        const char16_t c = Proximo();
        if (c == u'"')
            return true;
        if (c != u'\\')
            texto += QChar(c);
        else if (!LeEscape(texto))
            return false;
    }
    return false;
}

// Expects the position just after the backslash.
bool TJsonParser::LeEscape(QString &texto)
{
    if (Fim())
        return false;
    const char16_t c = Proximo();
    switch (c) {
    case u'b': texto += QChar(8); return true;
    case u'f': texto += QChar(12); return true;
    case u'n': texto += QChar(10); return true;
    case u'r': texto += QChar(13); return true;
    case u't': texto += QChar(9); return true;
    case u'u': {
        bool ok = false;
        const QString hex = m_json.mid(m_pos, 4);
        const ushort codigo = hex.toUShort(&ok, 16);
        // The number conversion alone would accept a sign or fewer than four digits, so both are
        // refused here.
        if (hex.size() != 4 || !ok || hex.startsWith(u'+') || hex.startsWith(u'-'))
            return false;
        // Adds one UTF-16 unit. A character beyond 16 bits comes as two escapes in a row, which
        // together form its surrogate pair.
        texto += QChar(codigo);
        m_pos += 4;
        return true;
    }
    default:
        // Quote, backslash and slash stand for themselves, and so does any other character without
        // a case above.
        texto += QChar(c);
        return true;
    }
}

bool TJsonParser::LeArray(TVariant &valor)
{
    // The count goes down again only on success; after a failure the parser is not used further.
    if (++m_profundidade > TJsonData::kProfundidadeMaxima)
        return false;
    TJsonData doc;
    doc.m_kind = jtkArray;
    PulaBrancos();
    // The empty array is handled apart because the loop demands a value each time round. For the
    // same reason [1,] fails: after the comma LeValor meets the bracket.
    if (!Fim() && m_json[m_pos] == u']') {
        ++m_pos;
    } else {
        for (;;) {
            TVariant item;
            if (!LeValor(item))
                return false;
            doc.m_valores.append(item);
            PulaBrancos();
            if (Fim())
                return false;
            const char16_t c = Proximo();
            if (c == u']')
                break;
            if (c != u',')
                return false;
        }
    }
    --m_profundidade;
    valor = TVariant(doc);
    return true;
}

// Accepts names without quotes and consumes the separator too, so {id:5} and {id=5} read the same.
// No blank may stand between name and separator, and $ is allowed only as the first character.
bool TJsonParser::LeNomeSemAspas(char16_t primeiro, QString &nome)
{
    auto letra = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    if (!letra(primeiro) && primeiro != u'_' && primeiro != u'$')
        return false;
    nome = QString(QChar(primeiro));
    while (!Fim()) {
        const char16_t c = Proximo();
        if (c == u':' || c == u'=')
            return true;
        if (!letra(c) && c != u'_' && !(c >= u'0' && c <= u'9'))
            return false;
        nome += QChar(c);
    }
    return false;
}

bool TJsonParser::LeObjeto(TVariant &valor)
{
    if (++m_profundidade > TJsonData::kProfundidadeMaxima)
        return false;
    TJsonData doc;
    doc.m_kind = jtkObject;
    PulaBrancos();
    if (!Fim() && m_json[m_pos] == u'}') {
        ++m_pos;
    } else {
        for (;;) {
            PulaBrancos();
            if (Fim())
                return false;
            QString nome;
            const char16_t c = Proximo();
            if (c == u'"') {
                if (!LeTexto(nome))
                    return false;
                // After a quoted name blanks are allowed, but the separator must be a colon.
                PulaBrancos();
                if (Fim() || Proximo() != u':')
                    return false;
            } else if (!LeNomeSemAspas(c, nome)) {
                return false;
            }
            TVariant item;
            if (!LeValor(item))
                return false;
            // Name and value are added together, once the value has been read, which keeps the
            // lists parallel. A repeated name is kept twice, and lookups find the first:
            // {"a":1,"a":2} gives 1 for a.
            doc.m_nomes.append(nome);
            doc.m_valores.append(item);
            PulaBrancos();
            if (Fim())
                return false;
            const char16_t fim = Proximo();
            if (fim == u'}')
                break;
            if (fim != u',')
                return false;
        }
    }
    --m_profundidade;
    valor = TVariant(doc);
    return true;
}

void TJsonData::Init()
{
    m_kind = jtkUndefined;
    m_nulo = false;
    m_nomes.clear();
    m_valores.clear();
}

void TJsonData::Init(const QString &json)
{
    Init();
    TVariant valor;
    // Invalid text, or a single text, number or Boolean, leaves the document undefined without an
    // error.
    if (!TJsonParser(json).LeValor(valor))
        return;
    if (valor.IsDocumento()) {
        *this = valor.ToDocumento();
    } else if (valor.IsNull()) {
        // A JSON null becomes an object marked as null, which ToJson writes as null again. Names
        // can still be added to it, which clears the mark, but AddValue throws because the kind is
        // object.
        m_kind = jtkObject;
        m_nulo = true;
    }
}

void TJsonData::InitFrom(const QList<TVariant> &valores)
{
    Init();
    m_kind = jtkArray;
    m_valores = valores;
}

void TJsonData::AddValue(const TVariant &valor)
{
    if (m_kind == jtkObject)
        throw EJsonBrException(u"AddValue() over object"_s);
    m_kind = jtkArray;
    m_nulo = false;
    m_valores.append(valor);
}

// Does not look for an existing name, so adding one twice stores it twice; SetValor replaces
// instead.
void TJsonData::AddNameValue(const QString &nome, const TVariant &valor)
{
    if (m_kind == jtkArray)
        throw EJsonBrException(u"AddNameValue(%1) over array"_s.arg(nome));
    m_kind = jtkObject;
    m_nulo = false;
    m_nomes.append(nome);
    m_valores.append(valor);
}

// The first exact match, case included, or -1.
int TJsonData::NameIndex(const QString &nome) const
{
    return static_cast<int>(m_nomes.indexOf(nome));
}

// A missing name and a stored null both return Null; NameIndex tells them apart.
TVariant TJsonData::Valor(const QString &nome) const
{
    const int i = NameIndex(nome);
    return i < 0 ? TVariant::Null() : m_valores[i];
}

void TJsonData::SetValor(const QString &nome, const TVariant &valor)
{
    if (nome.isEmpty())
        throw EJsonBrException(u"Unexpected Value['']"_s);
    // An array has no names, so the search fails there and AddNameValue throws.
    const int i = NameIndex(nome);
    if (i >= 0)
        m_valores[i] = valor;
    else
        AddNameValue(nome, valor);
}

// Stricter than Init with a text: a JSON null is refused as well. After false the document is left
// undefined.
bool TJsonData::FromJson(const QString &json)
{
    Init();
    TVariant valor;
    if (!TJsonParser(json).LeValor(valor) || !valor.IsDocumento())
        return false;
    *this = valor.ToDocumento();
    return true;
}

QString TJsonData::ToJson() const
{
    // A document that was never filled is written as null, not as an empty object.
    if (m_nulo || m_kind == jtkUndefined)
        return u"null"_s;
    const bool objeto = m_kind == jtkObject;
    QString texto(objeto ? u'{' : u'[');
    for (qsizetype i = 0; i < m_valores.size(); ++i) {
        if (i > 0)
            texto += u", "_s;
        if (objeto)
            texto += StringToJson(m_nomes[i]) + u':';
        texto += ValueToJson(m_valores[i]);
    }
    texto += objeto ? u'}' : u']';
    return texto;
}

TVariant JsonVariant(const QString &json)
{
    TVariant valor;
    // On an error the default value is returned, so nothing read before the error gets out.
    if (!TJsonParser(json).LeValor(valor))
        return {};
    return valor;
}

TVariant JsonVariant(const QList<TVariant> &valores)
{
    TJsonData doc;
    doc.InitFrom(valores);
    return TVariant(doc);
}

QString StringToJson(const QString &texto)
{
    QString saida;
    saida.reserve(texto.size() + 2);
    saida += u'"';
    for (const QChar ch : texto) {
        const char16_t c = ch.unicode();
        switch (c) {
        case 8: saida += u"\\b"_s; break;
        case 9: saida += u"\\t"_s; break;
        case 10: saida += u"\\n"_s; break;
        case 12: saida += u"\\f"_s; break;
        case 13: saida += u"\\r"_s; break;
        case u'"': saida += u"\\\""_s; break;
        case u'\\': saida += u"\\\\"_s; break;
        default:
            if (c < 32)
                saida += u"\\u00"_s + QString::number(c, 16).toUpper().rightJustified(2, u'0');
            else
                saida += ch;
        }
    }
    saida += u'"';
    return saida;
}

QString ValueToJson(const TVariant &valor)
{
    switch (valor.Tipo()) {
    case TVarTipo::Documento:
        return valor.ToDocumento().ToJson();
    case TVarTipo::Null:
        return u"null"_s;
    case TVarTipo::Date: {
        // A date whose ISO text comes out blank is written as null rather than as an empty text.
        const QString texto = FormatIsoDateTime(valor.ToDateTime());
        return texto.trimmed().isEmpty() ? u"null"_s : u'"' + texto + u'"';
    }
    case TVarTipo::Boolean:
        return valor.ToBool() ? u"true"_s : u"false"_s;
    case TVarTipo::String:
        return StringToJson(valor.ToString());
    default:
        // The kinds left, among them the integers and doubles that LeNumero produces, are written
        // without quotes.
        return valor.ToString();
    }
}
