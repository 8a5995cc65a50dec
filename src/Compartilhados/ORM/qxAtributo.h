#pragma once

#include <QString>

#include <initializer_list>
#include <variant>

// The mapping vocabulary of entity classes. Attributes carry data only; the helpers of
// qxRTTIHelper.h read them. Names ending in Pg apply on PostgreSQL, My on MySQL.

// Class attributes.
class Tabela
{
public:
    Tabela(const QString &namePg, const QString &nameMy, const QString &alias = {})
        : m_namePg(namePg), m_nameMy(nameMy), m_alias(alias)
    {
    }
    const QString &NamePg() const { return m_namePg; }
    const QString &NameMy() const { return m_nameMy; }
    const QString &Alias() const { return m_alias; }

private:
    QString m_namePg, m_nameMy, m_alias;
};

class RelacionamentoPg
{
public:
    explicit RelacionamentoPg(const QString &join) : Join(join) {}
    QString Join;
};

class RelacionamentoMy
{
public:
    explicit RelacionamentoMy(const QString &join) : Join(join) {}
    QString Join;
};

// Property attributes with arguments.
class Campo
{
public:
    // An empty aliasMy takes aliasPg; nothing else is defaulted (an empty nameMy stays empty).
    Campo(const QString &namePg, const QString &nameMy, const QString &aliasPg = {},
          const QString &aliasMy = {}, const QString &jsonName = {})
        : m_namePg(namePg), m_nameMy(nameMy), m_aliasPg(aliasPg),
          m_aliasMy(!aliasPg.isEmpty() && aliasMy.isEmpty() ? aliasPg : aliasMy), m_jsonName(jsonName)
    {
    }
    const QString &NamePg() const { return m_namePg; }
    const QString &NameMy() const { return m_nameMy; }
    const QString &AliasPg() const { return m_aliasPg; }
    const QString &AliasMy() const { return m_aliasMy; }
    const QString &JsonName() const { return m_jsonName; }

private:
    QString m_namePg, m_nameMy, m_aliasPg, m_aliasMy, m_jsonName;
};

class AliasCampo
{
public:
    explicit AliasCampo(const QString &alias) : Alias(alias) {}
    QString Alias;
};

class FormatField
{
public:
    FormatField(int size, int precision) : MaxSize(size), Precision(precision) {}
    explicit FormatField(const QString &mask) : Mask(mask) {}
    // The range form: first element the minimum, last the maximum size. A named function, so
    // that FormatField{20, 0} cannot be taken for a range.
    static FormatField Range(std::initializer_list<int> range);

    // MaxSize - Precision zeros, ".", Precision zeros.
    QString GetNumericMask() const;

    int MaxSize = 0;
    int MinSize = 0;
    int Precision = 0;
    QString Mask;

private:
    FormatField() = default;
};

// Markers: only their presence counts.
struct VazioNull {};
struct DoubleZeroNull {};
struct BooleanFalseNull {};
struct CampoJoinPg {};
struct CampoJoinMy {};
struct PKPg {};
struct PKMy {};
struct FKPg {};
struct FKMy {};
struct IgnorePg {};
struct IgnoreMy {};
struct AutoIncPG {};
struct AutoIncMy {};
struct FotoBytea {};
struct PfxPg {};
struct PfxMy {};

// One attribute of a property, in declaration order.
using TAtributo = std::variant<Campo, AliasCampo, FormatField, VazioNull, DoubleZeroNull, BooleanFalseNull,
                               CampoJoinPg, CampoJoinMy, PKPg, PKMy, FKPg, FKMy, IgnorePg, IgnoreMy,
                               AutoIncPG, AutoIncMy, FotoBytea, PfxPg, PfxMy>;

// One attribute of a class.
using TAtributoClasse = std::variant<Tabela, RelacionamentoPg, RelacionamentoMy>;
