/*
 * Gives a dataset's fields their texts, old value and setters. The typed setters all end in
 * SetValue, which passes the value to the dataset's GravaValor, so no value is kept here. TextoDe
 * formats a value handed to it rather than the current one, which lets a grid use one field for
 * all its rows. Labels and flags live in the options, outside the field.
 */
#include "DataSetField.h"

#include "DataSet.h"
#include "DataSetValores.h"

using namespace Qt::StringLiterals;

// The column's description is copied from origem, but opcoes is held by reference: it must outlive
// the field, and a label or flag set through the field changes the shared options.
TField::TField(DataSet &dataSet, const Field &origem, TFieldOptions &opcoes)
    : Field(dataSet, origem.Index(), origem.FieldName(), origem.DataType(), origem.Size(), origem.Precision()),
      m_dataSet(dataSet), m_opcoes(opcoes)
{
}

QString TField::ClassName() const
{
    switch (DataType()) {
    case FieldType::String: return u"TStringField"_s;
    case FieldType::Memo: return u"TMemoField"_s;
    case FieldType::Smallint: return u"TSmallintField"_s;
    case FieldType::Integer: return u"TIntegerField"_s;
    case FieldType::Largeint: return u"TLargeintField"_s;
    case FieldType::Float: return u"TFloatField"_s;
    case FieldType::BCD: return u"TBCDField"_s;
    case FieldType::Boolean: return u"TBooleanField"_s;
    case FieldType::Date: return u"TDateField"_s;
    case FieldType::Time: return u"TTimeField"_s;
    case FieldType::DateTime: return u"TDateTimeField"_s;
    case FieldType::Blob: return u"TBlobField"_s;
    case FieldType::Unknown: break;
    }
    return u"TField"_s;
}

QString TField::DisplayLabel() const
{
    return m_opcoes.displayLabel.isEmpty() ? FieldName() : m_opcoes.displayLabel;
}

QString TField::AsString() const
{
    if (DataType() == FieldType::Boolean && !m_opcoes.displayValues.isEmpty())
        return TextoDe(Value());
    return Field::AsString();
}

QString TField::TextoDe(const QVariant &valor) const
{
    if (valor.isNull())
        return {};
    if (DataType() == FieldType::Boolean && !m_opcoes.displayValues.isEmpty()) {
        // value() gives an empty text for a missing part, so with "Sim" alone true reads "Sim" and
        // false reads as empty.
        const QStringList textos = m_opcoes.displayValues.split(u';');
        return valor.toBool() ? textos.value(0) : textos.value(1);
    }
    if (DataType() == FieldType::Blob)
        return u"(BLOB)"_s;
    return DataSetValores::Texto(valor);
}

QVariant TField::OldValue() const
{
    return m_dataSet.ValorAntigo(Index());
}

void TField::SetValue(const QVariant &valor)
{
    m_dataSet.GravaValor(*this, valor);
}

void TField::SetAsString(const QString &valor)
{
    const bool texto = DataType() == FieldType::String || DataType() == FieldType::Memo
        || DataType() == FieldType::Unknown;
    // Blank text means NULL for a number, date or Boolean, while a text field is passed its blanks
    // as typed.
    if (!texto && valor.trimmed().isEmpty()) {
        Clear();
        return;
    }
    // With "Sim;Não", "sim" sets true and "NÃO" sets false. Other words go on to SetValue as text.
    // Blank input has already left above, so a missing second text cannot match.
    if (DataType() == FieldType::Boolean && !m_opcoes.displayValues.isEmpty()) {
        const QStringList textos = m_opcoes.displayValues.split(u';');
        if (valor.compare(textos.value(0), Qt::CaseInsensitive) == 0) {
            SetValue(true);
            return;
        }
        if (valor.compare(textos.value(1), Qt::CaseInsensitive) == 0) {
            SetValue(false);
            return;
        }
    }
    SetValue(valor);
}

void TField::SetAsCurrency(Currency valor)
{
    if (DataType() == FieldType::String || DataType() == FieldType::Memo)
        SetValue(valor.ToString());
    else
        SetValue(valor.ToDouble());
}

void TField::SetAsDateTime(TDateTime valor)
{
    // Date and Time fields take only their part of the value: 05/03/2024 14:30 gives a Date field
    // just the day. Text fields are handed the whole date and time.
    switch (DataType()) {
    case FieldType::Date: SetValue(valor.Date()); break;
    case FieldType::Time: SetValue(valor.Time()); break;
    case FieldType::DateTime:
    case FieldType::String:
    case FieldType::Memo: SetValue(valor.ToDateTime()); break;
    default: SetValue(valor.Value()); break;
    }
}
