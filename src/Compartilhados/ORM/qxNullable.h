#pragma once

#include "qxVariant.h"

#include <QString>

#include <concepts>
#include <type_traits>

// Assigning a non-null pointer to a Nullable.
class ENullablePonteiro : public Exception
{
public:
    ENullablePonteiro();
};

namespace qxNullableDetalhe {
QString TextoDouble(double valor);       // up to 15 significant digits, "," as separator
QString TextoData(TDateTime valor, TTipoData tipo);
template<typename T, TTipoData D>
T DeVariant(const TVariant &v)
{
    if constexpr (std::is_same_v<T, QString>)
        return v.ToString();
    else if constexpr (std::is_same_v<T, bool>)
        return v.ToBool();
    else if constexpr (std::is_same_v<T, qint32>)
        return v.ToInt32();
    else if constexpr (std::is_same_v<T, qint64>)
        return v.ToInt64();
    else if constexpr (std::is_same_v<T, double>)
        return v.ToDouble();
    else if constexpr (std::is_same_v<T, Currency>)
        return v.ToCurrency();
    else
        return v.ToDateTime();
}
} // namespace qxNullableDetalhe

// A value of T and whether it is present. An empty Nullable holds the default of T, never a
// stale value. Used with exactly nine types: QString, bool, qint32, qint64, double, Currency and
// TDateTime as a date-time, a date or a time (D tells which; TDateTime alone cannot).
template<typename T, TTipoData D = TTipoData::DataHora>
class Nullable
{
public:
    using ValueType = T;
    static constexpr TTipoData kTipoData = D;

    Nullable() = default;
    Nullable(const T &valor) : m_valor(valor), m_temValor(true) {}
    // Null and Empty give an empty value; otherwise the value read as T (EVariantConversao
    // when it cannot be).
    Nullable(const TVariant &valor)
    {
        if (!valor.IsEmptyOrNull()) {
            m_valor = qxNullableDetalhe::DeVariant<T, D>(valor);
            m_temValor = true;
        }
    }
    // The null pointer empties; any other pointer raises ENullablePonteiro.
    Nullable(std::nullptr_t) {}
    template<typename P>
        requires(!std::is_same_v<std::remove_cv_t<P>, char> && !std::is_same_v<std::remove_cv_t<P>, char16_t>)
    Nullable(P *ponteiro)
    {
        if (ponteiro)
            throw ENullablePonteiro();
    }

    bool HasValue() const { return m_temValor; }
    const T &Value() const { return m_valor; }
    T GetValueOrDefault() const { return m_temValor ? m_valor : T{}; }
    T GetValueOrDefault(const T &padrao) const { return m_temValor ? m_valor : padrao; }

    bool Equals(const Nullable &outro) const
    {
        if (m_temValor && outro.m_temValor)
            return m_valor == outro.m_valor;
        return m_temValor == outro.m_temValor;
    }

    // "Null" when empty; numbers with ",", dates dd/mm/yyyy, times hh:nn:ss.
    QString ToString() const
    {
        if (!m_temValor)
            return QStringLiteral("Null");
        if constexpr (std::is_same_v<T, QString>)
            return m_valor;
        else if constexpr (std::is_same_v<T, bool>)
            return m_valor ? QStringLiteral("True") : QStringLiteral("False");
        else if constexpr (std::is_integral_v<T>)
            return QString::number(m_valor);
        else if constexpr (std::is_same_v<T, double>)
            return qxNullableDetalhe::TextoDouble(m_valor);
        else if constexpr (std::is_same_v<T, Currency>)
            return m_valor.ToString(u',');
        else
            return qxNullableDetalhe::TextoData(m_valor, D);
    }

    // Null when empty; otherwise a value of the held kind.
    TVariant ToVariant() const
    {
        if (!m_temValor)
            return TVariant::Null();
        if constexpr (std::is_same_v<T, TDateTime>)
            return TVariant(m_valor, D);
        else
            return TVariant(m_valor);
    }

    operator T() const { return m_valor; }

    void Clear()
    {
        m_valor = T{};
        m_temValor = false;
    }

    friend bool operator==(const Nullable &a, const Nullable &b) { return a.Equals(b); }
    friend bool operator==(const Nullable &a, const T &b) { return a.Equals(Nullable(b)); }

private:
    T m_valor{};
    bool m_temValor = false;
};

using NullableString = Nullable<QString>;
using NullableBoolean = Nullable<bool>;
using NullableInteger = Nullable<qint32>;
using NullableInt64 = Nullable<qint64>;
using NullableDouble = Nullable<double>;
using NullableCurrency = Nullable<Currency>;
using NullableDateTime = Nullable<TDateTime, TTipoData::DataHora>;
using NullableDate = Nullable<TDateTime, TTipoData::Data>;
using NullableTime = Nullable<TDateTime, TTipoData::Hora>;
