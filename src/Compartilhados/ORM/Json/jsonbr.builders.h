#pragma once

#include "Exception.h"
#include "qxVariant.h"

#include <QList>
#include <QString>

class EJsonBrException : public Exception
{
public:
    using Exception::Exception;
};

enum TJsonTypeKind : quint8 { jtkUndefined, jtkObject, jtkArray };

// One JSON object or array held in memory; its values are TVariant (a nested object or array
// is a TVariant holding a TJsonData). Names of an object need not be unique.
//
// Reading is lenient and never raises: text that is not an object or array leaves an
// undefined document. Nesting deeper than kProfundidadeMaxima fails the read the same way.
class TJsonData
{
public:
    static constexpr int kProfundidadeMaxima = 512;

    TJsonData() = default;
    explicit TJsonData(const QString &json) { Init(json); }

    void Init();
    void Init(const QString &json);
    void InitFrom(const QList<TVariant> &valores);   // an array of the values
    void Clear() { Init(); }

    // Raise EJsonBrException on an object ("AddValue() over object") or an array
    // ("AddNameValue(nome) over array"); an undefined document takes the kind asked for.
    void AddValue(const TVariant &valor);
    void AddNameValue(const QString &nome, const TVariant &valor);

    int NameIndex(const QString &nome) const;   // exact case; -1 when absent
    const QList<QString> &Names() const { return m_nomes; }
    const QList<TVariant> &Values() const { return m_valores; }
    int Count() const { return static_cast<int>(m_valores.size()); }
    TJsonTypeKind Kind() const { return m_kind; }
    // The text "null" read as a document: counts as an object without entries.
    bool IsNull() const { return m_nulo; }

    // By-name read: the first entry of that name, or Null.
    TVariant Valor(const QString &nome) const;
    // By-name write: replaces the first entry of that name or appends one. An empty name
    // raises "Unexpected Value['']".
    void SetValor(const QString &nome, const TVariant &valor);

    // Reads one value from the text; true (and this document becomes it) only for an object
    // or an array. Otherwise the document is left undefined.
    bool FromJson(const QString &json);
    QString ToJson() const;

private:
    friend class TJsonParser;
    TJsonTypeKind m_kind = jtkUndefined;
    bool m_nulo = false;
    QList<QString> m_nomes;
    QList<TVariant> m_valores;
};

// The first value of the text: a document for an object or array, the scalar itself
// otherwise; Empty when nothing reads.
TVariant JsonVariant(const QString &json);
// An array document of the values.
TVariant JsonVariant(const QList<TVariant> &valores);

// A text as a JSON string literal, between double quotes.
QString StringToJson(const QString &texto);
// One value as JSON text; an Empty value gives the empty text.
QString ValueToJson(const TVariant &valor);
