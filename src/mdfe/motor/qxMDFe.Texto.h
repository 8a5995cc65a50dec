#pragma once

#include <QString>

// Text helpers of the MDF-e engine.
namespace qxTexto {

// The ASCII digits, in order.
inline QString Digitos(const QString &texto)
{
    QString r;
    for (const QChar c : texto)
        if (c >= u'0' && c <= u'9')
            r += c;
    return r;
}

// The ASCII letters and digits, upper-cased.
inline QString AlfaNum(const QString &texto)
{
    QString r;
    for (const QChar c : texto) {
        const char16_t u = c.unicode();
        if ((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z'))
            r += c;
        else if (u >= u'a' && u <= u'z')
            r += QChar(char16_t(u - 32));
    }
    return r;
}

inline bool Contem(const QString &texto, const QString &parte)
{
    return texto.contains(parte, Qt::CaseInsensitive);
}

inline bool IgualSemCaixa(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace qxTexto
