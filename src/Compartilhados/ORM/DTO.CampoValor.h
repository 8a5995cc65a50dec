#pragma once

#include "qxParam.h"

#include "util/DateTime.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class TqxPropriedade;

// The kind of a condition's value.
enum TCVType {
    TCVTInteger,
    TCVTFloat,
    TCVTDate,
    TCVTDateTime,
    TCVTTime,
    TCVTBoolean,
    TCVTString,
    TCVTArrayString,
    TCVTArrayInteger,
    TCVTNull,
};

// The comparison of a condition.
enum TCVWhere {
    twIgual,
    twDiferente,
    twMenor,
    twMaior,
    twMenorIgual,
    twMaiorIgual,
    twLikeSemAcento,
    twLikeAll,
    twLikeAllSemAcento,
    twLikeAllOnlyNumber,
    twLikeEndOnlyNumber,
    twLikeEnd,
    twIn,
    twNotIn,
    twNull,
    twNotNull,
    twIgualSemZeros,
};

// One condition of a query, or one assignment of an update by conditions: a column or result
// name of the entity, the kind of the value, the comparison and the value. Only the value
// member that matches Tipo() is read. A plain value: copy it freely.
class TCampoValor
{
public:
    // The name is stored lower-cased; the value members start empty.
    TCampoValor(const QString &aNome, TCVType aTipo, TCVWhere aTipoWhere);

    const QString &Nome() const { return m_nome; }
    void SetNome(const QString &nome) { m_nome = nome; }
    TCVType Tipo() const { return m_tipo; }
    void SetTipo(TCVType tipo) { m_tipo = tipo; }
    TCVWhere TipoWhere() const { return m_tipoWhere; }
    void SetTipoWhere(TCVWhere tipoWhere) { m_tipoWhere = tipoWhere; }

    const QString &AsString() const { return m_asString; }
    void SetAsString(const QString &valor) { m_asString = valor; }
    qint32 AsInteger() const { return m_asInteger; }
    void SetAsInteger(qint32 valor) { m_asInteger = valor; }
    // The day; its time part is ignored.
    TDateTime AsDate() const { return m_asDate; }
    void SetAsDate(TDateTime valor) { m_asDate = valor; }
    bool AsBoolean() const { return m_asBoolean; }
    void SetAsBoolean(bool valor) { m_asBoolean = valor; }
    // A time of day: the fraction of a day.
    TDateTime AsTime() const { return m_asTime; }
    void SetAsTime(TDateTime valor) { m_asTime = valor; }
    TDateTime AsDateTime() const { return m_asDateTime; }
    void SetAsDateTime(TDateTime valor) { m_asDateTime = valor; }
    double AsFloat() const { return m_asFloat; }
    void SetAsFloat(double valor) { m_asFloat = valor; }
    const QStringList &AsArrayString() const { return m_asArrayString; }
    void SetAsArrayString(const QStringList &valor) { m_asArrayString = valor; }
    const QList<qint32> &AsArrayInteger() const { return m_asArrayInteger; }
    void SetAsArrayInteger(const QList<qint32> &valor) { m_asArrayInteger = valor; }

    // The condition's text for the property prpRtti (found from Nome() by the caller): with the
    // value as an inline literal, or as placeholders whose parameters are appended to AParams.
    // IsPG picks PostgreSQL or MySQL; AliasTable qualifies the column with its table alias.
    QString GetWhere(bool IsPG, const TqxPropriedade &prpRtti, bool AliasTable) const;
    QString GetWhere(bool IsPG, const TqxPropriedade &prpRtti, bool AliasTable, TqxParams &AParams) const;
    // The assignment "column = value" of an update, inline or with a parameter.
    QString GetSetValues(bool IsPG, const TqxPropriedade &prpRtti, bool AliasTable) const;
    QString GetSetValues(bool IsPG, const TqxPropriedade &prpRtti, bool AliasTable, TqxParams &AParams) const;

private:
    QString m_nome;
    TCVType m_tipo;
    TCVWhere m_tipoWhere;
    QString m_asString;
    qint32 m_asInteger = 0;
    TDateTime m_asDate;
    bool m_asBoolean = false;
    TDateTime m_asTime;
    TDateTime m_asDateTime;
    double m_asFloat = 0.0;
    QStringList m_asArrayString;
    QList<qint32> m_asArrayInteger;
};

using TCamposValor = QList<TCampoValor>;

TCampoValor NovoCampoValor(const QString &aNome, const QString &aValor, TCVWhere aTipoWhere);
TCampoValor NovoCampoValor(const QString &aNome, qint32 aValor, TCVWhere aTipoWhere);
TCampoValor NovoCampoValor(const QString &aNome, double aValor, TCVWhere aTipoWhere);
// A date condition (TCVTDate).
TCampoValor NovoCampoValor(const QString &aNome, const QDate &aValor, TCVWhere aTipoWhere);
// A date-time condition (TCVTDateTime).
TCampoValor NovoCampoValor(const QString &aNome, TDateTime aValor, TCVWhere aTipoWhere);
TCampoValor NovoCampoValor(const QString &aNome, bool aValor, TCVWhere aTipoWhere);
TCampoValor NovoCampoValor(const QString &aNome, const QList<qint32> &aValor, TCVWhere aTipoWhere);
TCampoValor NovoCampoValor(const QString &aNome, const QStringList &aValor, TCVWhere aTipoWhere);
// A bare character literal would become a Boolean: pass a QString.
TCampoValor NovoCampoValor(const QString &aNome, const char *aValor, TCVWhere aTipoWhere) = delete;
// "is null" and "is not null".
TCampoValor NovoCampoValorNulo(const QString &aNome);
TCampoValor NovoCampoValorNaoNulo(const QString &aNome);
