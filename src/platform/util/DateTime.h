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
    constexpr bool IsDateZero() const { return m_dias > -1.0 && m_dias < 1.0; }
    // A finite value from 0001-01-01 to 9999-12-31; any other (NaN, infinite, out of that range)
    // has no date, time or date-time.
    constexpr bool Valido() const { return m_dias > -693594.0 && m_dias < 2958466.0; }

    QDate Date() const;            // day 0 is 1899-12-30; invalid when not Valido()
    QTime Time() const;            // rounded to the millisecond; invalid when not Valido()
    // Local time spec; a wall time the local clock skips comes in UTC, its fields intact.
    // Invalid when not Valido().
    QDateTime ToDateTime() const;
    // The wall time as ToDateTime gives it: local, or in UTC when the local clock skips it.
    static QDateTime DataHoraLocal(const QDate &data, const QTime &hora);

    TDateTime DateOnly() const;
    TDateTime TimeOnly() const;

    friend constexpr bool operator==(TDateTime a, TDateTime b) { return a.m_dias == b.m_dias; }
    friend constexpr auto operator<=>(TDateTime a, TDateTime b) { return a.m_dias <=> b.m_dias; }

private:
    double m_dias = 0.0;
};

using TDate = TDateTime;
using TTime = TDateTime;
