#pragma once

#include "qxVariant.h"

#include <QByteArray>
#include <QString>

// The database type of a dataset field, as the data layer tells them apart.
enum class TTipoCampo {
    Desconhecido,
    String, WideString, FixedChar, Memo, WideMemo,
    SmallInt, Integer, Word, AutoInc, LargeInt, LongWord, ShortInt, Byte,
    Boolean,
    Float, Currency, BCD, FMTBcd,
    Date, Time, DateTime, TimeStamp,
    Blob, Bytes, VarBytes,
};

bool IsTipoCampoInteiro(TTipoCampo tipo);
bool IsTipoCampoNumericoOuTemporal(TTipoCampo tipo);
bool IsTipoCampoTemporal(TTipoCampo tipo);
// Blob fields and their descendants (memo fields are descendants).
bool IsTipoCampoBlob(TTipoCampo tipo);

// One field of the current row of a dataset, as the mapper reads it. The database layer adapts
// its own fields to this; TqxCampoValor holds a name, a type and a value.
class IqxCampo
{
public:
    virtual ~IqxCampo() = default;
    virtual QString Nome() const = 0;
    virtual TTipoCampo Tipo() const = 0;
    // The value: Null for SQL NULL; a date field gives a TVariant of the date kind, a blob its bytes.
    virtual TVariant Valor() const = 0;

    bool IsNull() const { return Valor().IsEmptyOrNull(); }
    // The text of the value, "" for NULL; a blob's bytes as 8-bit text.
    QString AsString() const { return Valor().ToString(); }
    // Strict conversions (EVariantConversao); 0 for NULL.
    qint32 AsInteger() const { return NaoNulo().ToInt32(); }
    qint64 AsLargeInt() const { return NaoNulo().ToInt64(); }
    double AsFloat() const { return NaoNulo().ToDouble(); }
    TDateTime AsDateTime() const { return NaoNulo().ToDateTime(); }
    // The bytes of the value; a text value gives its UTF-8 bytes.
    QByteArray AsBytes() const;

private:
    TVariant NaoNulo() const
    {
        TVariant v = Valor();
        return v.IsNull() ? TVariant() : v;
    }
};

class TqxCampoValor : public IqxCampo
{
public:
    TqxCampoValor(const QString &nome, TTipoCampo tipo, const TVariant &valor)
        : m_nome(nome), m_tipo(tipo), m_valor(valor)
    {
    }
    QString Nome() const override { return m_nome; }
    TTipoCampo Tipo() const override { return m_tipo; }
    TVariant Valor() const override { return m_valor; }
    void SetValor(const TVariant &valor) { m_valor = valor; }

private:
    QString m_nome;
    TTipoCampo m_tipo;
    TVariant m_valor;
};
