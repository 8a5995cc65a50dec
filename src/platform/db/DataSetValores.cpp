/*
 * Converts loosely typed values to the type each field type works with, and compares and prints
 * them. Converte picks a reader by field type; the readers return nullopt for a value that does
 * not fit, which keeps a refusal apart from NULL. Compara and Iguais do no such checking, so they
 * expect values already converted for the same field type. Texto writes dates and decimals the
 * Brazilian way, in forms the readers accept again.
 */
#include "DataSetValores.h"

#include "util/DateTime.h"

#include <QCollator>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

#include <cmath>
#include <limits>
#include <utility>

using namespace Qt::StringLiterals;

namespace DataSetValores {
namespace {

bool EhTexto(const QVariant &v)
{
    return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray
        || v.typeId() == QMetaType::QChar;
}

std::optional<double> Real(const QVariant &v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1.0 : 0.0;
    if (!EhTexto(v)) {
        bool ok = false;
        const double d = v.toDouble(&ok);
        return ok ? std::optional<double>(d) : std::nullopt;
    }
    // "12,5" and "12.5" both read as 12.5. "1.234,56" holds two separators and is refused, while
    // "1.234" is a little over one, not a thousand.
    QString t = v.toString().trimmed();
    // One decimal separator, "," or ".", and no grouping.
    if (t.count(u',') + t.count(u'.') > 1)
        return std::nullopt;
    t.replace(u',', u'.');
    bool ok = false;
    const double d = t.toDouble(&ok);
    return ok && std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

std::optional<qint64> Inteiro(const QVariant &v)
{
    if (EhTexto(v)) {
        bool ok = false;
        // Digits are read straight as an integer, so long numbers lose nothing by passing through
        // a double. The text "12,0" is refused, although the number 12.0 is accepted below.
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        return ok ? std::optional<qint64>(n) : std::nullopt;
    }
    const auto d = Real(v);
    // Fractions are refused, not rounded, and NaN fails because it differs from itself. The bound
    // lies just under the qint64 limit of about 9.223e18, as casting a double beyond that limit is
    // undefined.
    if (!d || *d != std::trunc(*d) || std::fabs(*d) > 9.2e18)
        return std::nullopt;
    // A double holds whole numbers exactly only up to 2^53, so 64-bit integers are taken from the
    // variant again: 9007199254740993 would otherwise come back as 9007199254740992.
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::ULongLong)
        return v.toLongLong();
    return qint64(*d);
}

std::optional<bool> Logico(const QVariant &v)
{
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    if (!EhTexto(v)) {
        // Zero is false and other whole numbers are true; 0.5 is neither and gives no value.
        const auto n = Inteiro(v);
        return n ? std::optional<bool>(*n != 0) : std::nullopt;
    }
    // Case folding lets "SIM" match; the word lists must therefore stay in lower case.
    const QString t = v.toString().trimmed().toCaseFolded();
    static const QStringList verdade{u"true"_s, u"t"_s, u"sim"_s, u"s"_s, u"yes"_s, u"y"_s, u"1"_s};
    static const QStringList falso{u"false"_s, u"f"_s, u"não"_s, u"nao"_s, u"n"_s, u"no"_s, u"0"_s};
    if (verdade.contains(t))
        return true;
    if (falso.contains(t))
        return false;
    return std::nullopt;
}

std::optional<QDateTime> DataHora(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime: return v.toDateTime();
    case QMetaType::QDate: return v.toDate().startOfDay();
    default: break;
    }
    if (!EhTexto(v))
        return std::nullopt;
    return DataHoraDeTexto(v.toString());
}

std::optional<QTime> Hora(const QVariant &v)
{
    if (v.typeId() == QMetaType::QTime)
        return v.toTime();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().time();
    if (!EhTexto(v))
        return std::nullopt;
    const QString t = v.toString().trimmed();
    // A format has to match the whole text, so "14:30" fails the first two and is read by the
    // last.
    for (const QString &formato : {u"HH:mm:ss.zzz"_s, u"HH:mm:ss"_s, u"HH:mm"_s}) {
        const QTime h = QTime::fromString(t, formato);
        if (h.isValid())
            return h;
    }
    return std::nullopt;
}

template<typename T>
int Sinal(const T &a, const T &b)
{
    // Needs only operator<, which is why numbers, dates, byte arrays and pairs can all share it.
    return a < b ? -1 : (b < a ? 1 : 0);
}

const QCollator &Colacao(bool semCaixa)
{
    // Each thread builds its two collators once and reuses them, as a sort calls this for every
    // comparison and a collator is costly to build. Brazilian Portuguese rules place accented
    // letters beside their base letters.
    thread_local const QCollator comCaixa = [] {
        QCollator c(QLocale(QLocale::Portuguese, QLocale::Brazil));
        c.setCaseSensitivity(Qt::CaseSensitive);
        return c;
    }();
    thread_local const QCollator semCaixaColacao = [] {
        QCollator c(QLocale(QLocale::Portuguese, QLocale::Brazil));
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return semCaixa ? semCaixaColacao : comCaixa;
}

} // namespace

std::optional<QDateTime> DataHoraDeTexto(const QString &texto)
{
    struct Formato { QString data; QChar separador; QString hora; };
    static const Formato formatos[] = {
        {u"dd/MM/yyyy"_s, u' ', u"HH:mm:ss"_s},     {u"dd/MM/yyyy"_s, u' ', u"HH:mm"_s},
        {u"dd/MM/yyyy"_s, {}, {}},                  {u"yyyy-MM-dd"_s, u' ', u"HH:mm:ss.zzz"_s},
        {u"yyyy-MM-dd"_s, u' ', u"HH:mm:ss"_s},     {u"yyyy-MM-dd"_s, u'T', u"HH:mm:ss"_s},
        {u"yyyy-MM-dd"_s, {}, {}},
    };
    const QString t = texto.trimmed();
    // The first format that fits wins, with the day before the month in slashed dates. "05/03/2024
    // 14:30" fails the first, whose time needs seconds, and the second reads it as 14:30 on 5
    // March.
    for (const Formato &f : formatos) {
        if (f.hora.isEmpty()) {
            // The day's first moment: 00:00, or the hour the clock skipped to at midnight.
            const QDate data = QDate::fromString(t, f.data);
            if (data.isValid() && data.startOfDay().isValid())
                return data.startOfDay();
            continue;
        }
        // The text is cut at the first separator, and both halves must fit their formats
        // completely. A text without the separator can only match another format.
        const qsizetype separador = t.indexOf(f.separador);
        if (separador < 0)
            continue;
        const QDate data = QDate::fromString(t.left(separador), f.data);
        const QTime hora = QTime::fromString(t.mid(separador + 1), f.hora);
        if (data.isValid() && hora.isValid())
            return TDateTime::DataHoraLocal(data, hora);
    }
    return std::nullopt;
}

std::optional<QVariant> Converte(FieldType tipo, const QVariant &valor)
{
    // NULL is a successful conversion: the result holds an empty QVariant, unlike the nullopt that
    // reports a misfit.
    if (valor.isNull() || !valor.isValid())
        return QVariant();
    switch (tipo) {
    case FieldType::Smallint:
    case FieldType::Integer: {
        const auto n = Inteiro(valor);
        // Checked before narrowing so that a large number is refused instead of wrapping:
        // 3000000000 fits a Largeint but not an Integer.
        if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())
            return std::nullopt;
        return QVariant(int(*n));
    }
    case FieldType::Largeint: {
        const auto n = Inteiro(valor);
        return n ? std::optional<QVariant>(QVariant(qlonglong(*n))) : std::nullopt;
    }
    case FieldType::Float:
    case FieldType::BCD: {
        const auto d = Real(valor);
        return d ? std::optional<QVariant>(QVariant(*d)) : std::nullopt;
    }
    case FieldType::Boolean: {
        const auto b = Logico(valor);
        return b ? std::optional<QVariant>(QVariant(*b)) : std::nullopt;
    }
    case FieldType::Date: {
        // Read as a full date and time first, so a Date field accepts "05/03/2024 14:30" and drops
        // the time.
        const auto dt = DataHora(valor);
        return dt ? std::optional<QVariant>(QVariant(dt->date())) : std::nullopt;
    }
    case FieldType::DateTime: {
        const auto dt = DataHora(valor);
        return dt ? std::optional<QVariant>(QVariant(*dt)) : std::nullopt;
    }
    case FieldType::Time: {
        const auto h = Hora(valor);
        return h ? std::optional<QVariant>(QVariant(*h)) : std::nullopt;
    }
    case FieldType::Blob:
        if (valor.typeId() == QMetaType::QByteArray)
            return valor;
        return QVariant(valor.toString().toUtf8());
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::Unknown:
        if (valor.typeId() == QMetaType::QString)
            return valor;
        // Other types take their display form, so the number 12.5 is kept in a text field as
        // "12,5".
        return QVariant(Texto(valor));
    }
    return std::nullopt;
}

int Compara(FieldType tipo, const QVariant &a, const QVariant &b, bool semCaixa)
{
    // NULLs equal each other and come before every value, so an ascending order starts with them.
    const bool nulaA = a.isNull(), nulaB = b.isNull();
    if (nulaA || nulaB)
        return nulaA == nulaB ? 0 : (nulaA ? -1 : 1);
    switch (tipo) {
    case FieldType::Smallint:
    case FieldType::Integer:
    case FieldType::Largeint: return Sinal(a.toLongLong(), b.toLongLong());
    case FieldType::Float:
    case FieldType::BCD: return Sinal(a.toDouble(), b.toDouble());
    case FieldType::Boolean: return Sinal(a.toBool(), b.toBool());
    case FieldType::Date: return Sinal(a.toDate(), b.toDate());
    case FieldType::Time: return Sinal(a.toTime(), b.toTime());
    case FieldType::DateTime: {
        // By wall time, as dates are kept: a time the local clock skipped comes in UTC.
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return Sinal(std::pair(x.date(), x.time()), std::pair(y.date(), y.time()));
    }
    case FieldType::Blob: return Sinal(a.toByteArray(), b.toByteArray());
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::Unknown: break;
    }
    const QString ta = a.toString(), tb = b.toString();
    const int c = Colacao(semCaixa).compare(ta, tb);
    // Without case a tie stands, so "ana" and "ANA" give 0. With case, the plain comparison below
    // settles it, and 0 is left for identical texts.
    if (c != 0 || semCaixa)
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    // Texts the collation takes as equal still differ when their characters differ.
    return Sinal(ta, tb);
}

bool Iguais(FieldType tipo, const QVariant &a, const QVariant &b, bool semCaixa)
{
    // Unlike in SQL, NULL equals NULL here, and it differs from an empty text.
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    switch (tipo) {
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::Unknown:
        // Texts are matched by their characters, not by the collation that orders them. semCaixa
        // has no effect on the other types.
        return a.toString().compare(b.toString(), semCaixa ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
    default: return Compara(tipo, a, b) == 0;
    }
}

QString Texto(const QVariant &valor)
{
    if (valor.isNull())
        return {};
    switch (valor.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = valor.toDateTime();
        // Midnight is left out, so a date and time at 00:00 shows only the day; DataHoraDeTexto
        // reads that back as the start of the day.
        return dt.toString(dt.time() == QTime(0, 0) ? u"dd/MM/yyyy"_s : u"dd/MM/yyyy hh:mm:ss"_s);
    }
    case QMetaType::QDate: return valor.toDate().toString(u"dd/MM/yyyy"_s);
    case QMetaType::QTime: return valor.toTime().toString(u"hh:mm:ss"_s);
    case QMetaType::Double:
    // Fifteen significant digits hide binary rounding: 0.1 + 0.2 prints as "0,3". From 1e15
    // upwards this format switches to an exponent.
    case QMetaType::Float: return QString::number(valor.toDouble(), 'g', 15).replace(u'.', u',');
    case QMetaType::Bool: return valor.toBool() ? u"True"_s : u"False"_s;
    case QMetaType::QByteArray: return QString::fromLatin1(valor.toByteArray());
    default: return valor.toString();
    }
}

} // namespace DataSetValores
