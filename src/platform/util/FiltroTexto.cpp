/*
 * Reduces text to the character sets that narrower formats can carry. The accent and code page
 * filters share two helpers: LetraBase strips the marks from a letter through Unicode
 * decomposition, and FormaSimples maps typographic signs from a fixed list. The remaining
 * functions test or keep ASCII digits and letters.
 */
#include "FiltroTexto.h"

#include "TextoArquivo.h"

#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
// The letter without its combining marks, or a null QChar when it has no plain form.
QChar LetraBase(QChar c)
{
    // "é" decomposes into "e" and a combining accent, so the first unit is the plain letter.
    // Letters with no decomposition, such as "ø" or "ß", give a null QChar, and each caller picks
    // its own fallback.
    const QString decomposta = QString(c).normalized(QString::NormalizationForm_D);
    if (decomposta.size() > 1 && decomposta.at(0).unicode() < 0x80 && decomposta.at(0).isLetter())
        return decomposta.at(0);
    return {};
}

// Plain forms of the typographic characters of Windows-1252 (and a few close kin).
QString FormaSimples(QChar c)
{
    // An empty result means no plain form is listed. Some entries grow, such as the ellipsis into
    // three dots, so filtered text can be longer than its source.
    switch (c.unicode()) {
    case 0x2018: case 0x2019: case 0x201A: case 0x2032: return u"'"_s;
    case 0x201C: case 0x201D: case 0x201E: case 0x2033: return u"\""_s;
    case 0x2013: case 0x2014: case 0x2012: case 0x2212: return u"-"_s;
    case 0x2026: return u"..."_s;
    case 0x2022: return u"*"_s;
    case 0x2039: return u"<"_s;
    case 0x203A: return u">"_s;
    case 0x20AC: return u"EUR"_s;
    case 0x2122: return u"TM"_s;
    case 0x2030: return u"%"_s;
    case 0x02C6: return u"^"_s;
    case 0x02DC: return u"~"_s;
    case 0x0152: return u"OE"_s;
    case 0x0153: return u"oe"_s;
    case 0x0192: return u"f"_s;
    case 0x00A0: return u" "_s;
    default: return {};
    }
}
} // namespace

QString RemoverAcentos(const QString &texto)
{
    QString saida;
    saida.reserve(texto.size());
    for (const QChar c : texto) {
        // Only precomposed letters change. A combining mark that already stands apart in the text
        // is not a letter and is kept.
        if (c.unicode() >= 0xC0 && c.isLetter()) {
            const QChar base = LetraBase(c);
            saida.append(base.isNull() ? c : base);
        } else {
            saida.append(c);
        }
    }
    return saida;
}

QString FiltrarWindows1252(const QString &texto)
{
    // What the code page holds: the image of its 256 bytes.
    static const QSet<char16_t> representaveis = [] {
        // Decoding each possible byte once keeps this set in step with Cp1252ParaTexto, with no
        // second table to maintain.
        QByteArray todos(256, Qt::Uninitialized);
        for (int b = 0; b < 256; ++b)
            todos[b] = static_cast<char>(b);
        QSet<char16_t> s;
        for (const QChar c : Cp1252ParaTexto(todos))
            s.insert(c.unicode());
        return s;
    }();
    QString saida;
    saida.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        // Skips the low half of a surrogate pair, so a character outside the basic plane gives one
        // "?" instead of two.
        if (c.isHighSurrogate() && i + 1 < texto.size() && texto.at(i + 1).isLowSurrogate())
            ++i;
        saida.append(representaveis.contains(c.unicode()) ? c : QChar(u'?'));
    }
    return saida;
}

QString FiltrarLatin1(const QString &texto)
{
    QString saida;
    saida.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto.at(i);
        // The no-break space fits the range but is held back, so that FormaSimples turns it into
        // an ordinary space.
        if (c.unicode() <= 0xFF && c.unicode() != 0xA0) {
            saida.append(c);
            continue;
        }
        if (c.isHighSurrogate() && i + 1 < texto.size() && texto.at(i + 1).isLowSurrogate()) {
            ++i;
            saida.append(u'?');
            continue;
        }
        // The list comes before the accent step because some entries are letters that do not
        // decompose: U+0153 becomes "oe" here and would otherwise end as "?".
        const QString simples = FormaSimples(c);
        if (!simples.isEmpty()) {
            saida.append(simples);
            continue;
        }
        // "š" becomes "s", while a Greek letter has no ASCII base and becomes "?".
        const QChar base = c.isLetter() ? LetraBase(c) : QChar();
        saida.append(base.isNull() ? QChar(u'?') : base);
    }
    return saida;
}

QString SomenteNumeros(const QString &texto)
{
    QString saida;
    // Compares against the ASCII range because QChar::isDigit also accepts the digits of other
    // scripts.
    for (const QChar c : texto)
        if (c >= u'0' && c <= u'9')
            saida.append(c);
    return saida;
}

bool SoDigitos(QStringView texto)
{
    for (const QChar c : texto)
        if (c < u'0' || c > u'9')
            return false;
    return !texto.isEmpty();
}

bool EhLetraOuDigitoAscii(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool SoLetrasENumeros(QStringView texto)
{
    // The empty check is needed because all_of is true for an empty range.
    return !texto.isEmpty() && std::all_of(texto.begin(), texto.end(), EhLetraOuDigitoAscii);
}

QString SomenteLetrasENumeros(const QString &texto)
{
    // Case is kept: "12.aB/3" gives "12aB3".
    QString saida;
    for (const QChar c : texto)
        if (EhLetraOuDigitoAscii(c))
            saida.append(c);
    return saida;
}
