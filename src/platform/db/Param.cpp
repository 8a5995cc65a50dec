/*
 * Holds the values of statement parameters and turns each into a variant of the type its statement
 * needs. A type and a value are stored side by side with no check that they agree; ValorParaBanco
 * does that late, so a value that does not fit throws when it is converted, not when it is set.
 * TipoEfetivo settles the type first, then nulls get that type and dates take their own path. The
 * collection is an ordered vector searched by name.
 */
#include "Param.h"

#include "Exception.h"

using namespace Qt::StringLiterals;

namespace {
QMetaType TipoQt(FieldType tipo)
{
    switch (tipo) {
    case FieldType::Smallint:
    case FieldType::Integer: return QMetaType::fromType<int>();
    case FieldType::Largeint: return QMetaType::fromType<qlonglong>();
    case FieldType::Float: return QMetaType::fromType<double>();
    case FieldType::Boolean: return QMetaType::fromType<bool>();
    case FieldType::Date: return QMetaType::fromType<QDate>();
    case FieldType::Time: return QMetaType::fromType<QTime>();
    case FieldType::DateTime: return QMetaType::fromType<QDateTime>();
    case FieldType::Blob: return QMetaType::fromType<QByteArray>();
    // Exact decimals travel as text, like strings, so that no digit is lost by passing through a
    // double.
    case FieldType::BCD:
    case FieldType::String:
    case FieldType::Memo:
    case FieldType::Unknown: break;
    }
    return QMetaType::fromType<QString>();
}

TDateTime ComoDataHora(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime: return TDateTime::FromDateTime(v.toDateTime());
    case QMetaType::QDate: return TDateTime::FromDate(v.toDate());
    case QMetaType::QTime: return TDateTime::FromTime(v.toTime());
    default: break;
    }
    // Texts are kept out of this branch because a QString also counts as convertible to double;
    // they must be read as ISO dates below, such as "2024-03-05T10:30:00".
    if (v.canConvert<double>() && v.typeId() != QMetaType::QString)
        return TDateTime(v.toDouble());
    const QDateTime dt = QDateTime::fromString(v.toString().trimmed(), Qt::ISODateWithMs);
    if (!dt.isValid())
        throw Exception(u"\"%1\" não é uma data válida."_s.arg(v.toString()));
    return TDateTime::FromDateTime(dt);
}
} // namespace

Param::Param(const QString &nome, FieldType tipo, const QVariant &valor)
    : m_nome(nome), m_tipo(tipo), m_valor(valor)
{
}

FieldType Param::TipoEfetivo() const
{
    if (m_tipo != FieldType::Unknown)
        return m_tipo;
    switch (m_valor.typeId()) {
    case QMetaType::Bool: return FieldType::Boolean;
    case QMetaType::Short:
    case QMetaType::Int: return FieldType::Integer;
    // An unsigned int may not fit a signed 32-bit integer (3000000000 does not), so it goes to the
    // wider type.
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return FieldType::Largeint;
    case QMetaType::Float:
    case QMetaType::Double: return FieldType::Float;
    case QMetaType::QDate: return FieldType::Date;
    case QMetaType::QTime: return FieldType::Time;
    case QMetaType::QDateTime: return FieldType::DateTime;
    case QMetaType::QByteArray: return FieldType::Blob;
    // Texts end here too: a parameter with no declared type and a QString value stays Unknown.
    default: return FieldType::Unknown;
    }
}

void Param::SetAsString(const QString &valor) { m_tipo = FieldType::String; m_valor = valor; }
void Param::SetAsInteger(int valor) { m_tipo = FieldType::Integer; m_valor = valor; }
void Param::SetAsLargeInt(qint64 valor) { m_tipo = FieldType::Largeint; m_valor = qlonglong(valor); }
void Param::SetAsFloat(double valor) { m_tipo = FieldType::Float; m_valor = valor; }
void Param::SetAsCurrency(Currency valor) { m_tipo = FieldType::BCD; m_valor = valor.ToString(); }
void Param::SetAsBoolean(bool valor) { m_tipo = FieldType::Boolean; m_valor = valor; }
void Param::SetAsDate(TDateTime valor) { m_tipo = FieldType::Date; m_valor = valor.Date(); }
void Param::SetAsTime(TDateTime valor) { m_tipo = FieldType::Time; m_valor = valor.Time(); }
void Param::SetAsDateTime(TDateTime valor) { m_tipo = FieldType::DateTime; m_valor = valor.ToDateTime(); }
void Param::SetAsBytes(const QByteArray &valor) { m_tipo = FieldType::Blob; m_valor = valor; }

void Param::SetNull(FieldType tipo)
{
    m_tipo = tipo;
    m_valor = QVariant();
}

QVariant Param::ValorParaBanco() const
{
    const FieldType tipo = TipoEfetivo();
    // The null still carries a Qt type, and this test comes first so that no conversion below ever
    // sees a null.
    if (m_valor.isNull())
        return QVariant(TipoQt(tipo));
    switch (tipo) {
    case FieldType::Date: return ComoDataHora(m_valor).Date();
    case FieldType::Time: return ComoDataHora(m_valor).Time();
    case FieldType::DateTime: return ComoDataHora(m_valor).ToDateTime();
    case FieldType::Unknown: return m_valor;
    default: break;
    }
    QVariant v = m_valor;
    // Texts are judged here instead of by QVariant's conversion: after trimming, "", "0" and
    // "false" in any case give false, and other texts give true. So " FALSE " is false and "1" is
    // true.
    if (tipo == FieldType::Boolean && v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed();
        return !(t.isEmpty() || t == u"0"_s || t.compare(u"false"_s, Qt::CaseInsensitive) == 0);
    }
    // A failed convert leaves v null, so the message quotes m_valor, which is untouched.
    if (!v.convert(TipoQt(tipo)))
        throw Exception(u"Valor \"%1\" inválido para o parâmetro \"%2\"."_s.arg(m_valor.toString(), m_nome));
    return v;
}

Param *Params::FindParam(const QString &nome)
{
    const int i = IndexOf(nome);
    return i < 0 ? nullptr : &m_itens[std::size_t(i)];
}

const Param *Params::FindParam(const QString &nome) const
{
    const int i = IndexOf(nome);
    return i < 0 ? nullptr : &m_itens[std::size_t(i)];
}

Param &Params::ParamByName(const QString &nome)
{
    if (Param *p = FindParam(nome))
        return *p;
    throw Exception(u"Parâmetro \"%1\" não encontrado."_s.arg(nome));
}

// A linear search in which the first match wins, since Add does not refuse a repeated name.
int Params::IndexOf(const QString &nome) const
{
    for (std::size_t i = 0; i < m_itens.size(); ++i)
        if (m_itens[i].Name().compare(nome, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// The reference, like the pointers from FindParam, holds only until the next Add, which may move
// the vector's items.
Param &Params::Add(const Param &param)
{
    m_itens.push_back(param);
    return m_itens.back();
}

void Params::ClearValues()
{
    for (Param &p : m_itens)
        p.Clear();
}
