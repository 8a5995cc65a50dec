#pragma once

#include "util/Currency.h"
#include "util/DateTime.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <vector>

// The type of a field or of a statement parameter.
enum class FieldType {
    Unknown,
    String,    // text with a declared length
    Memo,      // text without one (text, longtext ...)
    Smallint,
    Integer,
    Largeint,
    Float,
    BCD,       // exact decimal (numeric, decimal)
    Boolean,
    Date,
    Time,
    DateTime,
    Blob,
};

// One named statement parameter. A null value binds SQL NULL of the parameter's type.
class Param
{
public:
    Param() = default;
    explicit Param(const QString &nome, FieldType tipo = FieldType::Unknown, const QVariant &valor = {});

    const QString &Name() const { return m_nome; }
    FieldType DataType() const { return m_tipo; }
    // The type, or when it is Unknown the one the value's own type suggests.
    FieldType TipoEfetivo() const;
    void SetDataType(FieldType tipo) { m_tipo = tipo; }

    const QVariant &Value() const { return m_valor; }
    // Keeps the type; a null or invalid variant makes the parameter NULL.
    void SetValue(const QVariant &valor) { m_valor = valor; }
    bool IsNull() const { return m_valor.isNull(); }
    // NULL, keeping the type.
    void Clear() { m_valor = QVariant(); }

    // Each setter also sets the type.
    void SetAsString(const QString &valor);
    void SetAsInteger(int valor);
    void SetAsLargeInt(qint64 valor);
    void SetAsFloat(double valor);
    void SetAsCurrency(Currency valor);
    void SetAsBoolean(bool valor);
    void SetAsDate(TDateTime valor);
    void SetAsTime(TDateTime valor);
    void SetAsDateTime(TDateTime valor);
    void SetAsBytes(const QByteArray &valor);
    // NULL of the given type.
    void SetNull(FieldType tipo);

    // The value as the database drivers take it: typed by DataType, dates as local wall time.
    QVariant ValorParaBanco() const;

private:
    QString m_nome;
    FieldType m_tipo = FieldType::Unknown;
    QVariant m_valor;
};

// Parameters in order; names compared without case.
class Params
{
public:
    int Count() const { return int(m_itens.size()); }
    bool IsEmpty() const { return m_itens.empty(); }
    Param &operator[](int indice) { return m_itens.at(std::size_t(indice)); }
    const Param &operator[](int indice) const { return m_itens.at(std::size_t(indice)); }

    // nullptr when there is none of that name.
    [[nodiscard]] Param *FindParam(const QString &nome);
    [[nodiscard]] const Param *FindParam(const QString &nome) const;
    // Throws Exception when there is none of that name.
    Param &ParamByName(const QString &nome);
    int IndexOf(const QString &nome) const;

    Param &Add(const Param &param);
    void Clear() { m_itens.clear(); }
    // NULL in every parameter, types kept.
    void ClearValues();

    auto begin() { return m_itens.begin(); }
    auto end() { return m_itens.end(); }
    auto begin() const { return m_itens.begin(); }
    auto end() const { return m_itens.end(); }

private:
    std::vector<Param> m_itens;
};
