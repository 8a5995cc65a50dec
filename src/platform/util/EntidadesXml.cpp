/*
 * Turns XML references and CDATA sections into plain text in a single left-to-right pass. At each
 * position the loop tries a CDATA section, then a reference, and otherwise copies the character.
 * Referencia resolves what stands between "&" and ";", by number or through the table that
 * Nomeadas builds. What is decoded goes straight to the output and is not read again.
 */
#include "EntidadesXml.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace {
// The named references of U+00A0 to U+00FF, in code order.
constexpr const char *kLatin1[96] = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",
    "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",
    "para",   "middot", "cedil",  "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave",
    "Aacute", "Acirc",  "Atilde", "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",
    "Igrave", "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",
    "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute",
    "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave",
    "iacute", "icirc",  "iuml",   "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide",
    "oslash", "ugrave", "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml",
};

// Built on the first call and shared afterwards. Lookups respect case, which keeps "Aacute" and
// "aacute" apart.
const QHash<QString, char32_t> &Nomeadas()
{
    static const QHash<QString, char32_t> nomes = [] {
        QHash<QString, char32_t> h{
            {u"amp"_s, u'&'}, {u"lt"_s, u'<'}, {u"gt"_s, u'>'}, {u"quot"_s, u'"'}, {u"apos"_s, u'\''}};
        for (int i = 0; i < 96; ++i)
            h.insert(QString::fromLatin1(kLatin1[i]), char32_t(0xA0 + i));
        return h;
    }();
    return nomes;
}

bool CaractereValido(char32_t c)
{
    // Zero and the surrogate range are left out. Because zero is never valid, Referencia can
    // return it to mean "no reference".
    return (c >= 0x20 && c <= 0xD7FF) || c == 0x9 || c == 0xA || c == 0xD || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

// The character the reference between "&" and ";" names, or 0 for none.
char32_t Referencia(QStringView nome)
{
    if (nome.startsWith(u'#')) {
        bool ok = false;
        const bool hexa = nome.size() > 1 && (nome.at(1) == u'x' || nome.at(1) == u'X');
        const QStringView digitos = nome.mid(hexa ? 2 : 1);
        // Signs are refused here because toUInt would accept a leading "+". Eight digits, decimal
        // or hexadecimal, still fit in 32 bits.
        if (digitos.isEmpty() || digitos.size() > 8 || digitos.startsWith(u'+') || digitos.startsWith(u'-'))
            return 0;
        const uint valor = digitos.toUInt(&ok, hexa ? 16 : 10);
        return ok && CaractereValido(valor) ? char32_t(valor) : 0;
    }
    return Nomeadas().value(nome.toString(), 0);
}
} // namespace

// The count is added to passos, which is not reset here, so several calls can share one total. The
// caller sets its starting value.
QString DecodificarEntidadesXml(const QString &texto, qint64 &passos)
{
    static const QString inicioCdata = u"<![CDATA["_s;
    static const QString fimCdata = u"]]>"_s;
    // How far after "&" its ";" is looked for: no longer name is known.
    constexpr qsizetype kMaiorReferencia = 12;
    const QStringView t(texto);
    QString saida;
    saida.reserve(texto.size());
    // Where the next "]]>" at or after the last search start lies; -1: none to the end.
    qsizetype fimCdataAchado = -2;
    qsizetype buscaCdataDesde = 0;
    qsizetype i = 0;
    while (i < t.size()) {
        ++passos;
        if (t.at(i) == u'<' && t.mid(i).startsWith(inicioCdata)) {
            const qsizetype inicio = i + inicioCdata.size();
            // -2 asks for a new search, while -1 stays for the rest of the text. A text full of
            // unclosed "<![CDATA[" is therefore scanned to its end once, not once for each marker.
            if (fimCdataAchado == -2 || (fimCdataAchado >= 0 && fimCdataAchado < inicio)) {
                // Searches never go back over text already searched.
                const qsizetype de = qMax(inicio, buscaCdataDesde);
                fimCdataAchado = t.indexOf(fimCdata, de);
                passos += (fimCdataAchado < 0 ? t.size() : fimCdataAchado + fimCdata.size()) - de;
                buscaCdataDesde = fimCdataAchado < 0 ? t.size() : fimCdataAchado;
            }
            // The content is copied raw, so "&amp;" inside a section stays "&amp;". With no end
            // marker, the "<" falls through and is copied like any other character.
            if (fimCdataAchado >= inicio) {
                saida += t.mid(inicio, fimCdataAchado - inicio);
                i = fimCdataAchado + fimCdata.size();
                fimCdataAchado = -2;
                continue;
            }
        }
        if (t.at(i) == u'&') {
            // A reference ends within a few characters, or it is not one.
            const qsizetype fim = t.mid(i + 1, kMaiorReferencia).indexOf(u';');
            // Charges only the characters examined: up to and including the ";", or the whole
            // window, cut at the end of the text, when there is none.
            passos += fim < 0 ? qMin(kMaiorReferencia, t.size() - i - 1) : fim + 1;
            if (fim > 0) {
                if (const char32_t c = Referencia(t.mid(i + 1, fim))) {
                    // A character above U+FFFF is written as two UTF-16 units.
                    saida += QString::fromUcs4(&c, 1);
                    // Steps over "&", the name and ";": for "&amp;" fim is 3 and i advances 5.
                    i += fim + 2;
                    continue;
                }
            }
        }
        saida += t.at(i);
        ++i;
    }
    return saida;
}

QString DecodificarEntidadesXml(const QString &texto)
{
    qint64 passos = 0;
    return DecodificarEntidadesXml(texto, passos);
}
