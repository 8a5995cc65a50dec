/*
 * Moves amounts between doubles, decimal text and the raw count of ten-thousandths, using integers
 * alone wherever text is involved. FromString builds the raw count digit by digit. ToFixed rounds
 * and prints it, and ToString is ToFixed with four places and its tail trimmed.
 */
#include "Currency.h"

#include <algorithm>
#include <cmath>

Currency Currency::FromDouble(double valor)
{
    return FromRaw(static_cast<std::int64_t>(std::llround(valor * kEscala)));
}

std::optional<Currency> Currency::FromString(const QString &texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    int i = 0;
    bool negativo = false;
    if (t[0] == u'-' || t[0] == u'+') {
        negativo = t[0] == u'-';
        ++i;
    }
    std::int64_t inteiro = 0;
    std::int64_t fracao = 0;
    int casas = 0;
    bool separador = false;
    bool digitos = false;
    bool arredondaCima = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == u'.' || c == u',') {
            if (separador)
                return std::nullopt;
            separador = true;
            continue;
        }
        if (!c.isDigit() || c.unicode() > 127)
            return std::nullopt;
        digitos = true;
        const int d = c.unicode() - '0';
        if (!separador) {
            // Keeps the scaled total inside 64 bits: the whole part must be at most 92233720368546
            // before another digit joins, so neither the scaling, the fraction nor the rounding
            // unit can overflow.
            if (inteiro > (INT64_MAX / kEscala - 9) / 10)
                return std::nullopt;
            inteiro = inteiro * 10 + d;
        } else if (casas < 4) {
            fracao = fracao * 10 + d;
            ++casas;
        } else if (casas == 4) {
            // The fifth decimal alone decides the rounding: "0.00005" gives raw 1 and "0.000049"
            // gives 0. Later digits are checked but not counted.
            arredondaCima = d >= 5;
            ++casas;
        }
    }
    if (!digitos)
        return std::nullopt;
    // Scales a short fraction to four places: "12.5" has fracao 5, which becomes 5000, for raw
    // 125000.
    for (int k = std::min(casas, 4); k < 4; ++k)
        fracao *= 10;
    std::int64_t bruto = inteiro * kEscala + fracao + (arredondaCima ? 1 : 0);
    return FromRaw(negativo ? -bruto : bruto);
}

QString Currency::ToString(QChar separador) const
{
    QString s = ToFixed(4, separador);
    while (s.endsWith(u'0'))
        s.chop(1);
    if (s.endsWith(separador))
        s.chop(1);
    return s;
}

QString Currency::ToFixed(int casas, QChar separador) const
{
    casas = std::clamp(casas, 0, 4);
    std::int64_t divisor = 1;
    for (int k = casas; k < 4; ++k)
        divisor *= 10;
    const bool negativo = m_bruto < 0;
    // Adding 1 before negating lets the lowest 64-bit value through, whose plain negation would
    // overflow.
    std::uint64_t abs = negativo ? static_cast<std::uint64_t>(-(m_bruto + 1)) + 1 : m_bruto;
    std::uint64_t arredondado = (abs + divisor / 2) / divisor;
    std::uint64_t escala = kEscala / divisor;
    QString s = QString::number(arredondado / escala);
    if (casas > 0)
        s += separador + QString::number(arredondado % escala).rightJustified(casas, u'0');
    // An amount that rounds to zero loses its sign: -0.0001 with two places is "0.00".
    if (negativo && arredondado != 0)
        s.prepend(u'-');
    return s;
}
