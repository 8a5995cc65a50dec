#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

// A date-time held as days since 1899-12-30 plus the fraction of the day, the way the
// stored files and the original program count it. 0 means "no date".
class TDateTime
{
public:
    constexpr TDateTime() = default;
    constexpr explicit TDateTime(double dias) : m_dias(dias) {}

    static TDateTime FromDate(const QDate &data);
    static TDateTime FromTime(const QTime &hora);
    // The wall time the QDateTime shows, zone ignored (also one the local clock skips).
    static TDateTime FromDateTime(const QDateTime &dataHora);
    static TDateTime Encode(int ano, int mes, int dia, int hora = 0, int minuto = 0,
                            int segundo = 0, int milissegundo = 0);

    constexpr double Value() const { return m_dias; }
    constexpr bool IsZero() const { return m_dias == 0.0; }
    // Whole days part only: the date without its time.
    constexpr bool IsDateZero() const { return static_cast<long long>(m_dias) == 0; }

    QDate Date() const;            // invalid never: day 0 is 1899-12-30
    QTime Time() const;            // rounded to the millisecond
    // Local time spec; a wall time the local clock skips comes in UTC, its fields intact.
    QDateTime ToDateTime() const;

    TDateTime DateOnly() const;
    TDateTime TimeOnly() const;

    friend constexpr bool operator==(TDateTime a, TDateTime b) { return a.m_dias == b.m_dias; }
    friend constexpr auto operator<=>(TDateTime a, TDateTime b) { return a.m_dias <=> b.m_dias; }

private:
    double m_dias = 0.0;
};

using TDate = TDateTime;
using TTime = TDateTime;
