/*
 * Builds SQL text literals and LIKE patterns, and trims, searches and compresses strings, with no
 * state shared between calls. LiteralContemSQL builds a pattern and hands it to LiteralTextoSQL,
 * which rejects NUL and escapes through EscapaTextoSQL. EscapaTextoSQL and EscapaLike return text
 * without surrounding quotes, and a pattern from EscapaLike still has to go through the literal
 * step.
 */
#include "qxFuncoesTexto.h"

#include "ZLibFramework.h"

#include "db/TextoSql.h"

using namespace Qt::StringLiterals;

QString EscapaTextoSQL(const QString &texto, bool pg)
{
    QString r = texto;
    r.replace(u"'"_s, u"''"_s);
    if (!pg)
        r.replace(u"\\"_s, u"\\\\"_s);
    return r;
}

QString LiteralTextoSQL(const QString &texto, bool pg)
{
    RecusaCaractereNulo(texto);
    // Inside E'...' PostgreSQL escapes as MySQL does.
    if (pg && texto.contains(u'\\'))
        return u"E'"_s + EscapaTextoSQL(texto, false) + u'\'';
    return u'\'' + EscapaTextoSQL(texto, pg) + u'\'';
}

QString EscapaLike(const QString &texto)
{
    QString r;
    r.reserve(texto.size());
    for (const QChar c : texto) {
        if (c == u'\\' || c == u'%' || c == u'_')
            r += u'\\';
        r += c;
    }
    return r;
}

QString LiteralContemSQL(const QString &texto, bool pg)
{
    QString padrao = u"%"_s;
    // Wildcards are escaped before the literal is made, so quotes and backslashes are handled on
    // the finished pattern and only the outer "%" stay wildcards: "50%!" becomes "%50!%!!%".
    for (const QChar c : texto) {
        if (c == u'!' || c == u'%' || c == u'_')
            padrao += u'!';
        padrao += c;
    }
    padrao += u'%';
    return LiteralTextoSQL(padrao, pg) + u" escape '!' "_s;
}

bool EmBranco(const QString &texto)
{
    for (const QChar c : texto) {
        if (c.unicode() > 32)
            return false;
    }
    return true;
}

QString AparaBrancos(const QString &texto)
{
    qsizetype inicio = 0, fim = texto.size();
    while (inicio < fim && texto[inicio].unicode() <= 32)
        ++inicio;
    // Stopping at inicio makes a text of blanks come out empty and keeps the index from falling
    // below 0.
    while (fim > inicio && texto[fim - 1].unicode() <= 32)
        --fim;
    return texto.mid(inicio, fim - inicio);
}

QString MinusculasAZ(QString texto)
{
    for (QChar &c : texto) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    }
    return texto;
}

QString TextoEsquerda(const QString &texto, int n)
{
    return n <= 0 ? QString() : texto.left(n);
}

int UltimaPosicao(const QString &subTexto, const QString &texto)
{
    if (subTexto.isEmpty())
        return 0;
    const QString sub = MinusculasAZ(subTexto);
    const QString t = MinusculasAZ(texto);
    // lastIndexOf gives -1 for no match, so adding 1 yields both the 0 for "none" and the 1-based
    // position: "ab" in "xABab" is found at index 3 and returns 4.
    return static_cast<int>(t.lastIndexOf(sub)) + 1;
}

QString CompactarTexto(const QString &texto)
{
    return NewZLibBase64()
        ->Compress()
        ->GZip()
        ->Level(TZLibCompressionLevelType::Max)
        ->FromText(texto)
        ->ToString(QStringConverter::Utf8);
}

QString DescompactarTexto(const QString &texto)
{
    // A failed decompression means the text is taken as uncompressed, which is how ParseGzip also
    // accepts bare JSON.
    try {
        return NewZLibBase64()->Decompress()->GZip()->FromText(texto)->ToString(QStringConverter::Utf8);
    } catch (const std::exception &) {
        return texto;
    }
}
