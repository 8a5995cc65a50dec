#include "DateTime.h"

#include <cmath>

namespace {
// constexpr, so globals of other files built at start-up never see it unset.
constexpr QDate kEpoca = QDate::fromJulianDay(2415019);   // 1899-12-30
constexpr qint64 kMsPorDia = 86400000;

// The whole part counts days from the epoch (backwards when negative); the fraction always
// runs forward from midnight, so -1.25 is 1899-12-29 06:00. Only for a Valido() value.
struct Partes { qint64 dias; int ms; };
Partes Decompoe(double valor)
{
    const double inteiro = std::trunc(valor);
    qint64 ms = std::llround(std::fabs(valor - inteiro) * kMsPorDia);
    qint64 dias = static_cast<qint64>(inteiro);
    if (ms >= kMsPorDia) {
        ms -= kMsPorDia;
        ++dias;
    }
    return {dias, static_cast<int>(ms)};
}

// Zero when either part is invalid.
TDateTime Combina(const QDate &data, const QTime &hora)
{
    if (!data.isValid() || !hora.isValid())
        return TDateTime();
    const double dias = static_cast<double>(kEpoca.daysTo(data));
    const double fracao = hora.msecsSinceStartOfDay() / static_cast<double>(kMsPorDia);
    return TDateTime(dias >= 0 ? dias + fracao : dias - fracao);
}
} // namespace

TDateTime TDateTime::FromDate(const QDate &data)
{
    if (!data.isValid())
        return TDateTime();
    return TDateTime(static_cast<double>(kEpoca.daysTo(data)));
}

TDateTime TDateTime::FromTime(const QTime &hora)
{
    if (!hora.isValid())
        return TDateTime();
    return TDateTime(hora.msecsSinceStartOfDay() / static_cast<double>(kMsPorDia));
}

TDateTime TDateTime::FromDateTime(const QDateTime &dataHora)
{
    // A wall time the local clock skips makes an invalid QDateTime that still holds its date
    // and time, and those are all the value needs.
    return Combina(dataHora.date(), dataHora.time());
}

TDateTime TDateTime::Encode(int ano, int mes, int dia, int hora, int minuto, int segundo,
                            int milissegundo)
{
    return Combina(QDate(ano, mes, dia), QTime(hora, minuto, segundo, milissegundo));
}

QDate TDateTime::Date() const
{
    if (!Valido())
        return {};
    return kEpoca.addDays(Decompoe(m_dias).dias);
}

QTime TDateTime::Time() const
{
    if (!Valido())
        return {};
    return QTime::fromMSecsSinceStartOfDay(Decompoe(m_dias).ms);
}

QDateTime TDateTime::ToDateTime() const
{
    if (!Valido())
        return {};
    return DataHoraLocal(Date(), Time());
}

QDateTime TDateTime::DataHoraLocal(const QDate &data, const QTime &hora)
{
    QDateTime local(data, hora);
    if (local.isValid() || !data.isValid() || !hora.isValid())
        return local;
    // Skipped by the local clock (the start of daylight saving): the same wall time in UTC,
    // so the date and the time stay as they are.
    return QDateTime(data, hora, Qt::UTC);
}

TDateTime TDateTime::DateOnly() const
{
    return TDateTime(std::trunc(m_dias));
}

TDateTime TDateTime::TimeOnly() const
{
    return TDateTime(std::fabs(m_dias - std::trunc(m_dias)));
}
