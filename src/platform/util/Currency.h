#pragma once

#include <QString>

#include <compare>
#include <cstdint>
#include <optional>

// Fixed-point money: a 64-bit count of ten-thousandths, as the stored values use it.
class Currency
{
public:
    static constexpr std::int64_t kEscala = 10000;

    constexpr Currency() = default;
    static constexpr Currency FromRaw(std::int64_t bruto) { Currency c; c.m_bruto = bruto; return c; }
    static Currency FromDouble(double valor);   // rounded half away from zero to 4 places
    static Currency FromInt(std::int64_t valor) { return FromRaw(valor * kEscala); }
    // Reads "1234.5", "-0,25", "1.234,56" is refused: one decimal separator ('.' or ','), no groups.
    static std::optional<Currency> FromString(const QString &texto);

    constexpr std::int64_t Raw() const { return m_bruto; }
    double ToDouble() const { return static_cast<double>(m_bruto) / kEscala; }
    // Shortest form with "." (or the given separator): 12.5, 3, -0.0001.
    QString ToString(QChar separador = u'.') const;
    // Fixed number of decimals, rounded half away from zero.
    QString ToFixed(int casas, QChar separador = u'.') const;

    constexpr bool IsZero() const { return m_bruto == 0; }

    friend constexpr Currency operator+(Currency a, Currency b) { return FromRaw(a.m_bruto + b.m_bruto); }
    friend constexpr Currency operator-(Currency a, Currency b) { return FromRaw(a.m_bruto - b.m_bruto); }
    friend constexpr Currency operator-(Currency a) { return FromRaw(-a.m_bruto); }
    Currency &operator+=(Currency o) { m_bruto += o.m_bruto; return *this; }
    Currency &operator-=(Currency o) { m_bruto -= o.m_bruto; return *this; }
    friend constexpr bool operator==(Currency a, Currency b) = default;
    friend constexpr auto operator<=>(Currency a, Currency b) = default;

private:
    std::int64_t m_bruto = 0;
};
