#pragma once

#include <QString>

#include <memory>
#include <utility>
#include <vector>

class TJsonObjeto;
class TJsonArray;

// One JSON value for TJsonObjeto: null, Boolean, integer, double, text, object or array.
class TJsonValor
{
public:
    enum class TTipo { Nulo, Logico, Inteiro, Decimal, Texto, Objeto, Array };

    TJsonValor() = default; // null
    TJsonValor(bool valor);
    TJsonValor(int valor);
    TJsonValor(qint64 valor);
    TJsonValor(double valor);
    TJsonValor(const QString &valor);
    TJsonValor(const char *valor); // UTF-8
    TJsonValor(const TJsonObjeto &valor);
    TJsonValor(const TJsonArray &valor);

    TTipo Tipo() const { return m_tipo; }
    QString ToJson() const;

private:
    TTipo m_tipo = TTipo::Nulo;
    bool m_logico = false;
    qint64 m_inteiro = 0;
    double m_decimal = 0.0;
    QString m_texto;
    std::shared_ptr<const TJsonObjeto> m_objeto;
    std::shared_ptr<const TJsonArray> m_array;
};

// A JSON object whose pairs keep the order they were added in, written compactly (no blanks):
// texts with '"' and '\' escaped and every character below 32 or above 127 as \uXXXX (lower
// case hexadecimal, UTF-16 units); doubles with at most 15 significant digits, "." as the
// decimal separator and never an exponent (1500.0 gives 1500, 12.5 gives 12.5); NaN and the
// infinities, which JSON cannot hold, as null.
class TJsonObjeto
{
public:
    // Appends the pair (a key already present is appended again, as written).
    TJsonObjeto &Add(const QString &chave, const TJsonValor &valor);
    bool IsEmpty() const { return m_pares.empty(); }
    const std::vector<std::pair<QString, TJsonValor>> &Pares() const { return m_pares; }
    QString ToJson() const;

private:
    std::vector<std::pair<QString, TJsonValor>> m_pares;
};

class TJsonArray
{
public:
    TJsonArray &Add(const TJsonValor &valor);
    bool IsEmpty() const { return m_itens.empty(); }
    const std::vector<TJsonValor> &Itens() const { return m_itens; }
    QString ToJson() const;

private:
    std::vector<TJsonValor> m_itens;
};

// A text as a JSON string literal, quotes included (the escaping above).
QString TextoJsonEscapado(const QString &texto);
// A double as the JSON number above.
QString NumeroJson(double valor);
