#pragma once

#include "Param.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

class Query;

// One column of a query's result, read on the query's current row. Owned by the query and
// valid until the query is closed or its statement changes. A NULL value reads as an empty
// text, 0, false or the zero date; conversions that cannot be made throw Exception.
class Field
{
public:
    Field(const Query &query, int indice, const QString &nome, FieldType tipo, int tamanho, int precisao);

    const QString &FieldName() const { return m_nome; }
    int Index() const { return m_indice; }
    FieldType DataType() const { return m_tipo; }
    // Declared length of text columns (0 when unknown); digits of decimals.
    int Size() const { return m_tamanho; }
    int Precision() const { return m_precisao; }
    bool IsTemporal() const;
    bool IsNumeric() const;

    // The value where the query keeps it: valid until the query moves to another row, the row
    // changes, or the query closes. Copy it to keep it longer.
    const QVariant &Value() const;
    bool IsNull() const;

    // Dates as dd/mm/yyyy [hh:nn:ss], decimals with ",", Booleans as "True"/"False",
    // bytes widened one per character.
    QString AsString() const;
    int AsInteger() const;
    qint64 AsLargeInt() const;
    double AsFloat() const;
    Currency AsCurrency() const;
    bool AsBoolean() const;
    // Local wall time, zone ignored; NULL gives 0. Texts as DataSetValores::DataHoraDeTexto reads
    // them, or hh:nn:ss; a number outside the dates TDateTime holds raises.
    TDateTime AsDateTime() const;
    QByteArray AsBytes() const;
    // The value as 8-bit text (bytes, or text narrowed to Latin-1) widened again one byte per
    // character.
    QString AsAnsiString() const;

private:
    const Query &m_query;
    int m_indice;
    QString m_nome;
    FieldType m_tipo;
    int m_tamanho;
    int m_precisao;
};

// Field::Value, inline, is defined with the query it reads.
#include "Query.h"
