#pragma once

#include "Field.h"

#include <QString>
#include <QVariant>

class DataSet;

// Settings of a field that outlive closing and reopening its dataset; set them before or
// after opening through DataSet::FieldOptions().
struct TFieldOptions
{
    QString displayLabel;        // empty: the field name
    bool visible = true;
    bool readOnly = false;       // never written, neither by the user nor to the table
    bool required = false;       // Post refuses the record while the field is NULL
    QString displayValues;       // Booleans: the texts for true and false, as "Sim;Não"
    // An SQL expression the server evaluates when a record is appended, as
    // "nextval('cidade_codcidade_seq'::regclass)"; it takes the place of the column's default.
    QString defaultExpression;
    // The column as the statement's tables name it ("cidade.nomecidade"), for conditions and
    // ORDER BY written over the statement; empty: the field name.
    QString origin;
    bool currency = false;       // a decimal that holds money
};

// A field of an editable dataset: a Field with a label, flags, the value before the pending
// change and setters. Owned by the dataset and valid while it stays open.
class TField : public Field
{
public:
    TField(DataSet &dataSet, const Field &origem, TFieldOptions &opcoes);

    DataSet &GetDataSet() const { return m_dataSet; }
    // The class name the screens test: "TStringField", "TIntegerField", "TBCDField" ...
    QString ClassName() const;

    const TFieldOptions &Options() const { return m_opcoes; }
    QString DisplayLabel() const;
    void SetDisplayLabel(const QString &rotulo) { m_opcoes.displayLabel = rotulo; }
    bool Visible() const { return m_opcoes.visible; }
    void SetVisible(bool visivel) { m_opcoes.visible = visivel; }
    bool ReadOnly() const { return m_opcoes.readOnly; }
    void SetReadOnly(bool somenteLeitura) { m_opcoes.readOnly = somenteLeitura; }
    bool Required() const { return m_opcoes.required; }
    void SetRequired(bool obrigatorio) { m_opcoes.required = obrigatorio; }
    const QString &DisplayValues() const { return m_opcoes.displayValues; }
    QString Origin() const { return m_opcoes.origin.isEmpty() ? FieldName() : m_opcoes.origin; }
    void SetDisplayValues(const QString &textos) { m_opcoes.displayValues = textos; }
    bool Moeda() const { return m_opcoes.currency; }
    void SetMoeda(bool moeda) { m_opcoes.currency = moeda; }

    // As Field::AsString, but a Boolean reads as its display values when they are set.
    QString AsString() const;
    // The text a grid shows for this field's value on any row.
    QString TextoDe(const QVariant &valor) const;
    QString DisplayText() const { return TextoDe(Value()); }

    // The value the record had before the pending change: the stored value while it is being
    // edited or after an edit not yet applied; NULL for a record being appended.
    QVariant OldValue() const;
    QVariant NewValue() const { return Value(); }

    // Setters need the dataset in edit or insert state. They throw Exception when it is not,
    // when the field is read-only and when the value does not fit the field's type.
    void SetValue(const QVariant &valor);
    void SetAsString(const QString &valor);
    void SetAsInteger(int valor) { SetValue(valor); }
    void SetAsLargeInt(qint64 valor) { SetValue(qlonglong(valor)); }
    void SetAsFloat(double valor) { SetValue(valor); }
    void SetAsCurrency(Currency valor);
    void SetAsBoolean(bool valor) { SetValue(valor); }
    void SetAsDateTime(TDateTime valor);
    void SetAsBytes(const QByteArray &valor) { SetValue(valor); }
    void Clear() { SetValue(QVariant()); }

private:
    DataSet &m_dataSet;
    TFieldOptions &m_opcoes;
};
