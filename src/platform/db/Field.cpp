/*
 * Reads the current row's value of one column and converts it to the type the caller asks for. The
 * type the QVariant really holds mostly decides the path, as a column may deliver texts where its
 * declared type says otherwise. The getters lean on each other: AsInteger narrows AsLargeInt,
 * AsCurrency falls back to AsFloat, and AsFloat turns dates into numbers through AsDateTime. Texts
 * that cannot be read end in FalhaConversao, which throws.
 */
#include "Field.h"

#include "DataSetValores.h"
#include "Query.h"

#include "Exception.h"

#include <cmath>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

namespace {
// oque: what the text should have been, with its article and adjective ("um número válido").
[[noreturn]] void FalhaConversao(const QVariant &v, const QString &oque)
{
    throw Exception(u"\"%1\" não é %2."_s.arg(v.toString(), oque));
}

bool ETexto(const QVariant &v)
{
    return v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray;
}

std::optional<double> NumeroDeTexto(QString texto)
{
    texto = texto.trimmed();
    if (texto.count(u',') == 1 && !texto.contains(u'.'))
        texto.replace(u',', u'.');
    bool ok = false;
    const double d = texto.toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}
} // namespace

Field::Field(const Query &query, int indice, const QString &nome, FieldType tipo, int tamanho, int precisao)
    : m_query(query), m_indice(indice), m_nome(nome), m_tipo(tipo), m_tamanho(tamanho), m_precisao(precisao)
{
}

bool Field::IsTemporal() const
{
    return m_tipo == FieldType::Date || m_tipo == FieldType::Time || m_tipo == FieldType::DateTime;
}

bool Field::IsNumeric() const
{
    switch (m_tipo) {
    case FieldType::Smallint:
    case FieldType::Integer:
    case FieldType::Largeint:
    case FieldType::Float:
    case FieldType::BCD: return true;
    default: return false;
    }
}

bool Field::IsNull() const
{
    return Value().isNull();
}

QString Field::AsString() const
{
    return DataSetValores::Texto(Value());
}

qint64 Field::AsLargeInt() const
{
    const QVariant v = Value();
    if (v.isNull())
        return 0;
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. A text gets no rounding: "2.5"
    // and an empty text both throw below.
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return std::llround(v.toDouble());
    if (ETexto(v)) {
        bool ok = false;
        const qint64 n = v.toString().trimmed().toLongLong(&ok);
        if (!ok)
            FalhaConversao(v, u"um número inteiro válido"_s);
        return n;
    }
    return v.toLongLong();
}

int Field::AsInteger() const
{
    // The range is tested while the number is still 64 bits wide, so 3000000000 throws instead of
    // wrapping around in the cast.
    const qint64 n = AsLargeInt();
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        FalhaConversao(Value(), u"um número inteiro de 32 bits válido"_s);
    return int(n);
}

double Field::AsFloat() const
{
    const QVariant v = Value();
    if (v.isNull())
        return 0.0;
    // IsTemporal also catches a date column whose value came as text, which NumeroDeTexto could
    // not read.
    if (IsTemporal() || v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate
        || v.typeId() == QMetaType::QTime)
        return AsDateTime().Value();
    if (ETexto(v)) {
        const auto d = NumeroDeTexto(v.toString());
        if (!d)
            FalhaConversao(v, u"um número válido"_s);
        return *d;
    }
    return v.toDouble();
}

Currency Field::AsCurrency() const
{
    const QVariant v = Value();
    // Texts are tried as Currency first, without a detour through double; what FromString refuses
    // still gets AsFloat's reading, or its exception.
    if (ETexto(v)) {
        if (auto c = Currency::FromString(v.toString().trimmed()))
            return *c;
    }
    return Currency::FromDouble(AsFloat());
}

bool Field::AsBoolean() const
{
    const QVariant v = Value();
    if (v.isNull())
        return false;
    if (ETexto(v)) {
        const QString t = v.toString().trimmed();
        if (t.isEmpty())
            return false;
        // The first letter alone decides for words, but digits must be the whole text: "Sim" is
        // true, "10" throws.
        const QChar c = t.at(0).toUpper();
        if (c == u'T' || c == u'S' || c == u'Y' || t == u"1"_s)
            return true;
        if (c == u'F' || c == u'N' || t == u"0"_s)
            return false;
        FalhaConversao(v, u"um valor lógico válido"_s);
    }
    return v.toBool();
}

TDateTime Field::AsDateTime() const
{
    const QVariant v = Value();
    switch (v.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr: return {};
    case QMetaType::QDateTime: return v.isNull() ? TDateTime() : TDateTime::FromDateTime(v.toDateTime());
    case QMetaType::QDate: return v.isNull() ? TDateTime() : TDateTime::FromDate(v.toDate());
    case QMetaType::QTime: return v.isNull() ? TDateTime() : TDateTime::FromTime(v.toTime());
    default: break;
    }
    if (v.isNull())
        return {};
    // A plain number is taken as TDateTime's own serial value, so it is checked before it is
    // returned.
    if (!ETexto(v)) {
        const TDateTime serial(v.toDouble());
        if (!serial.Valido())
            FalhaConversao(v, u"uma data válida"_s);
        return serial;
    }
    const QString t = v.toString().trimmed();
    if (const auto dt = DataSetValores::DataHoraDeTexto(t))
        return TDateTime::FromDateTime(*dt);
    // Tried last, for texts with a time alone: "08:30:00" is read, "08:30" throws.
    const QTime hora = QTime::fromString(t, u"HH:mm:ss"_s);
    if (hora.isValid())
        return TDateTime::FromTime(hora);
    FalhaConversao(v, u"uma data válida"_s);
}

QByteArray Field::AsBytes() const
{
    const QVariant v = Value();
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    return AsString().toUtf8();
}

QString Field::AsAnsiString() const
{
    const QVariant v = Value();
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromLatin1(v.toByteArray());
    return QString::fromLatin1(AsString().toLatin1());
}
