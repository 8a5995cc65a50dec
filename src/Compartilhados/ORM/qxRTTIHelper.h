#pragma once

#include "qxCampo.h"
#include "qxReflexao.h"

// The operations every reader of the mapping attributes uses on a property: which attributes
// it carries, what its column is called on each dialect, what kind of value it holds, and how
// values are read from and stored into an entity. The dialect flag pg is true for PostgreSQL
// and false for MySQL. All are stateless.

// ---- attribute queries ----

// The first attribute of type A in declaration order; null when there is none.
template<class A>
const A *GetAttribute(const TqxPropriedade &p)
{
    for (const TAtributo &a : p.Atributos()) {
        if (const A *encontrado = std::get_if<A>(&a))
            return encontrado;
    }
    return nullptr;
}

template<class A>
bool HasAttribute(const TqxPropriedade &p)
{
    return GetAttribute<A>(p) != nullptr;
}

inline bool IsCampo(const TqxPropriedade &p) { return HasAttribute<Campo>(p); }
inline bool IsPKPg(const TqxPropriedade &p) { return HasAttribute<PKPg>(p); }
inline bool IsPKMy(const TqxPropriedade &p) { return HasAttribute<PKMy>(p); }
inline bool IsFKPg(const TqxPropriedade &p) { return HasAttribute<FKPg>(p); }
inline bool IsFKMy(const TqxPropriedade &p) { return HasAttribute<FKMy>(p); }
inline bool IsIgnorePg(const TqxPropriedade &p) { return HasAttribute<IgnorePg>(p); }
inline bool IsIgnoreMy(const TqxPropriedade &p) { return HasAttribute<IgnoreMy>(p); }
inline bool IsAutoIncPG(const TqxPropriedade &p) { return HasAttribute<AutoIncPG>(p); }
inline bool IsAutoIncMy(const TqxPropriedade &p) { return HasAttribute<AutoIncMy>(p); }
inline bool IsCampoJoinPg(const TqxPropriedade &p) { return HasAttribute<CampoJoinPg>(p); }
inline bool IsCampoJoinMy(const TqxPropriedade &p) { return HasAttribute<CampoJoinMy>(p); }
inline bool IsVazioNull(const TqxPropriedade &p) { return HasAttribute<VazioNull>(p); }
inline bool IsDoubleZeroNull(const TqxPropriedade &p) { return HasAttribute<DoubleZeroNull>(p); }
inline bool IsBooleanFalseNull(const TqxPropriedade &p) { return HasAttribute<BooleanFalseNull>(p); }
inline bool IsFotoBytea(const TqxPropriedade &p) { return HasAttribute<FotoBytea>(p); }
inline bool IsPfxPg(const TqxPropriedade &p) { return HasAttribute<PfxPg>(p); }
inline bool IsPfxMy(const TqxPropriedade &p) { return HasAttribute<PfxMy>(p); }

bool IsFK(const TqxPropriedade &p, bool pg);
bool IsIgnore(const TqxPropriedade &p, bool pg);
// Not ignored and not a join column of the dialect, and marked as its key.
bool IsPK(const TqxPropriedade &p, bool pg);
bool IsFieldSelect(const TqxPropriedade &p, bool pg);
// Not ignored, not a join column, and not a generated key when those are left out.
bool IsFieldInsert(const TqxPropriedade &p, bool ignoreAutoInc, bool pg);
// Not a key, not ignored and not a join column of the dialect.
bool IsFieldUpdate(const TqxPropriedade &p, bool pg);
// FormatField's MaxSize / Precision, only when the property also has a Campo; else 0.
int GetMaxSize(const TqxPropriedade &p);
int GetPrecision(const TqxPropriedade &p);

// ---- names (lower case unless stated) ----

// With Campo its name for the dialect (even empty); without, the property's name as declared.
QString GetNomeCampoPg(const TqxPropriedade &p);
QString GetNomeCampoMy(const TqxPropriedade &p);
QString GetAliasTabelaPg(const TqxPropriedade &p);
QString GetAliasTabelaMy(const TqxPropriedade &p);
// The AliasCampo, only when the property also has a Campo.
QString GetAliasCampo(const TqxPropriedade &p);
// alias.coluna as aliascampo
QString GetSelectItem(const TqxPropriedade &p, bool pg);
QString GetFieldName(const TqxPropriedade &p, bool pg, bool qualificado);
// The name the column comes back under in a result row.
QString GetResultName(const TqxPropriedade &p, bool pg);
// The JSON key (case kept): the declared name without Campo; else the trimmed JsonName, the
// AliasCampo or the PostgreSQL column name, the first that is not empty.
QString GetJsonName(const TqxPropriedade &p);
// The first property whose AliasCampo (or, without one, PostgreSQL column name) equals nome,
// ignoring the case of A to Z; null when none does.
const TqxPropriedade *FindProperty(const TqxClasse &classe, const QString &nome);

// ---- type tests ----

bool IsNullable(const TqxPropriedade &p);
bool IsBlob(const TqxPropriedade &p);
// Note: true for Nullable<System.TDateTime> as well; ask IsDateTime first to tell them apart.
bool IsDate(const TqxPropriedade &p);
bool IsDateTime(const TqxPropriedade &p);
bool IsTime(const TqxPropriedade &p);
bool IsBooleanType(const TqxPropriedade &p);
// The kind and the type of a Nullable's held value; for any other property its own.
TTipoKind NullableKind(const TqxPropriedade &p);
TTipoValor NullableValueType(const TqxPropriedade &p);

// ---- reading ----

// Empty without an entity; a Nullable's value or Null; any other property's value.
TVariant GetValueOrNull(const TqxPropriedade &p, const TqxObjeto *entidade);
// For Nullable properties their ToVariant (Null when empty); Empty for any other type.
TVariant GetNullableAsVariant(const TqxPropriedade &p, const TqxObjeto &entidade);
// Null, empty text, integer 0 or floating 0.0 (dates and money too). A Boolean is never empty.
bool IsEmptyValue(const TqxPropriedade &p, const TqxObjeto &entidade);
// A Nullable that is empty or holds "", 0 or 0.0.
bool IsNullableEmpty(const TqxPropriedade &p, const TqxObjeto &entidade);

// ---- writing ----

// Stores the field's value. Conversion errors (EVariantConversao) propagate and leave the
// property as it was. The overloads take the flags precomputed for a whole result set.
void SetValueFromField(const TqxPropriedade &p, bool pg, const IqxCampo &campo, TqxObjeto &entidade);
void SetValueFromField(const TqxPropriedade &p, bool pg, const IqxCampo &campo, TqxObjeto &entidade,
                       bool nullable);
void SetValueFromField(const TqxPropriedade &p, const IqxCampo &campo, TqxObjeto &entidade, bool nullable,
                       bool fotoBytea, bool pfx);
void SetNullableFromField(const TqxPropriedade &p, const IqxCampo &campo, TqxObjeto &entidade);
// Does nothing for a property that is not Nullable.
void SetNullableFromVariant(const TqxPropriedade &p, TqxObjeto &entidade, const TVariant &valor);
// Any failure becomes Exception "Erro no SetValue() da propriedade [Nome]" CR LF + its message.
void SetValueFromVariant(const TqxPropriedade &p, const TVariant &valor, TqxObjeto &entidade);
