#pragma once

#include "Exception.h"
#include "util/Currency.h"
#include "util/DateTime.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <variant>

class TJsonData;

// Kind codes of a value, as messages and the JSON layer print them.
enum class TVarTipo : quint16 {
    Empty = 0,
    Null = 1,
    Integer = 3,
    Double = 5,
    Currency = 6,
    Date = 7,
    Boolean = 11,
    Int64 = 20,
    String = 258,
    Documento = 271,
    Bytes = 8209,
};

// What a temporal value stands for: dates, times and date-times share one day count.
enum class TTipoData : quint8 { DataHora, Data, Hora };

// A value that cannot be read as the asked type.
class EVariantConversao : public Exception
{
public:
    using Exception::Exception;
};

// The dynamic value of the data layer. "Empty" (never assigned) and "Null" (SQL NULL, JSON
// null) are different states. Conversions are strict: one that cannot be made raises
// EVariantConversao instead of guessing. Empty reads as 0, false or the empty text; Null reads
// only as text (empty). A document holds a JSON object or array, shared and never changed in place.
class TVariant
{
public:
    TVariant() = default;
    TVariant(qint32 valor) : m_tipo(TVarTipo::Integer), m_valor(valor) {}
    TVariant(qint64 valor) : m_tipo(TVarTipo::Int64), m_valor(valor) {}
    TVariant(double valor) : m_tipo(TVarTipo::Double), m_valor(valor) {}
    TVariant(Currency valor) : m_tipo(TVarTipo::Currency), m_valor(valor) {}
    TVariant(bool valor) : m_tipo(TVarTipo::Boolean), m_valor(valor) {}
    TVariant(const QString &valor) : m_tipo(TVarTipo::String), m_valor(valor) {}
    TVariant(TDateTime valor, TTipoData tipo = TTipoData::DataHora)
        : m_tipo(TVarTipo::Date), m_tipoData(tipo), m_valor(valor) {}
    TVariant(const QByteArray &bytes) : m_tipo(TVarTipo::Bytes), m_valor(bytes) {}
    TVariant(const TJsonData &documento);
    TVariant(const char *) = delete;       // would silently become a Boolean
    TVariant(const char16_t *) = delete;   // likewise; write u"..."_s

    static TVariant Null();

    TVarTipo Tipo() const { return m_tipo; }
    int Codigo() const { return static_cast<int>(m_tipo); }
    TTipoData TipoData() const { return m_tipoData; }
    bool IsEmpty() const { return m_tipo == TVarTipo::Empty; }
    bool IsNull() const { return m_tipo == TVarTipo::Null; }
    bool IsEmptyOrNull() const { return IsEmpty() || IsNull(); }
    bool IsDocumento() const { return m_tipo == TVarTipo::Documento; }
    bool IsInteiro() const { return m_tipo == TVarTipo::Integer || m_tipo == TVarTipo::Int64; }
    bool IsFlutuante() const { return m_tipo == TVarTipo::Double || m_tipo == TVarTipo::Currency; }

    // Strict conversions; each raises EVariantConversao when the value cannot be read.
    qint32 ToInt32() const;
    qint64 ToInt64() const;
    double ToDouble() const;
    Currency ToCurrency() const;
    bool ToBool() const;
    TDateTime ToDateTime() const;
    QByteArray ToBytes() const;
    const TJsonData &ToDocumento() const;

    // The text of any value: "" for Empty and Null, "True"/"False", numbers with ".",
    // dates as dd/mm/yyyy hh:nn:ss (time left out at midnight), a document as its JSON.
    QString ToString() const;

    // A short Portuguese name of the kind, for messages ("inteiro", "texto" ...).
    QString NomeTipo() const;

    friend bool operator==(const TVariant &a, const TVariant &b);

private:
    [[noreturn]] void Falha(const QString &destino) const;

    TVarTipo m_tipo = TVarTipo::Empty;
    TTipoData m_tipoData = TTipoData::DataHora;
    std::variant<std::monostate, qint32, qint64, double, Currency, bool, QString, TDateTime,
                 QByteArray, std::shared_ptr<const TJsonData>>
        m_valor;
};

// Shortest text that reads back to the same double, "." as separator, exponent form "1E20"
// for very large or small magnitudes.
QString FloatToTexto(double valor);
