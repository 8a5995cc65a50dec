#include "qxRTTIHelper.h"

#include "Json/jsonbr.utils.h"
#include "qxFuncoesBlobTexto.h"
#include "qxFuncoesTexto.h"

#include <QHash>

#include <mutex>
#include <unordered_map>

using namespace Qt::StringLiterals;

namespace {
using TIndiceChaves = QHash<QString, const TqxPropriedade *>;

// The properties of a class by their look-up key with A to Z folded, built once per class;
// the first declared property of a key wins.
const TIndiceChaves &IndiceDeChaves(const TqxClasse &classe)
{
    static std::mutex trava;
    static std::unordered_map<const TqxClasse *, TIndiceChaves> indices;
    std::lock_guard guarda(trava);
    const auto [it, novo] = indices.try_emplace(&classe);
    if (novo) {
        for (const TqxPropriedade *p : classe.Propriedades()) {
            QString chave = GetAliasCampo(*p);
            if (chave.isEmpty())
                chave = GetNomeCampoPg(*p);
            const QString dobrada = MinusculasAZ(chave);
            if (!it->second.contains(dobrada))
                it->second.insert(dobrada, p);
        }
    }
    return it->second;
}

bool IsTipoData(TTipoValor t)
{
    return t == TTipoValor::DateTime || t == TTipoValor::Date || t == TTipoValor::Time
        || t == TTipoValor::NullableDateTime || t == TTipoValor::NullableDate || t == TTipoValor::NullableTime;
}

// A date from a value: a temporal value directly, anything else through its text.
TDateTime DataDeVariant(const TVariant &v)
{
    if (v.Tipo() == TVarTipo::Date)
        return v.ToDateTime();
    return ParseIsoDateTime(v.ToString());
}

void SetValorPlano(const TqxPropriedade &p, const IqxCampo &campo, TqxObjeto &entidade)
{
    switch (p.Kind()) {
    case TTipoKind::Integer:
    case TTipoKind::Int64: {
        if (campo.IsNull())
            return;
        if (IsTipoCampoInteiro(campo.Tipo())) {
            p.SetValue(entidade, p.Kind() == TTipoKind::Integer ? TVariant(campo.AsInteger())
                                                                : TVariant(campo.AsLargeInt()));
            return;
        }
        const QString texto = campo.AsString().trimmed();
        if (texto.isEmpty())
            return;
        bool ok = false;
        const qint64 valor = texto.toLongLong(&ok);
        p.SetValue(entidade, ok ? TVariant(valor) : TVariant(qint64(0)));
        return;
    }
    case TTipoKind::Enumeration: {
        const QString texto = campo.AsString();
        p.SetValue(entidade, !texto.isEmpty() && texto != u"0"_s
                                 && texto.compare(u"FALSE"_s, Qt::CaseInsensitive) != 0);
        return;
    }
    case TTipoKind::Float:
        if (campo.IsNull())
            return;
        if (p.TipoValor() == TTipoValor::Date)
            p.SetValue(entidade, TVariant(campo.AsDateTime(), TTipoData::Data));
        else if (IsTipoCampoNumericoOuTemporal(campo.Tipo()) || !campo.AsString().trimmed().isEmpty())
            p.SetValue(entidade, campo.AsFloat());
        return;
    case TTipoKind::DynArray:
        if (!campo.IsNull())
            p.SetValue(entidade, campo.AsBytes());
        return;
    case TTipoKind::Record:
    case TTipoKind::Class:
        return;
    case TTipoKind::String:
    case TTipoKind::Variant:
        p.SetValue(entidade, campo.AsString());
        return;
    }
}
} // namespace

bool IsFK(const TqxPropriedade &p, bool pg)
{
    return pg ? IsFKPg(p) : IsFKMy(p);
}

bool IsIgnore(const TqxPropriedade &p, bool pg)
{
    return pg ? IsIgnorePg(p) : IsIgnoreMy(p);
}

bool IsPK(const TqxPropriedade &p, bool pg)
{
    if (IsIgnore(p, pg))
        return false;
    return pg ? !IsCampoJoinPg(p) && IsPKPg(p) : !IsCampoJoinMy(p) && IsPKMy(p);
}

bool IsFieldSelect(const TqxPropriedade &p, bool pg)
{
    return !IsIgnore(p, pg);
}

bool IsFieldInsert(const TqxPropriedade &p, bool ignoreAutoInc, bool pg)
{
    if (IsIgnore(p, pg) || (pg ? IsCampoJoinPg(p) : IsCampoJoinMy(p)))
        return false;
    return !(ignoreAutoInc && (pg ? IsAutoIncPG(p) : IsAutoIncMy(p)));
}

bool IsFieldUpdate(const TqxPropriedade &p, bool pg)
{
    if (pg)
        return !IsPKPg(p) && !IsIgnorePg(p) && !IsCampoJoinPg(p);
    return !IsPKMy(p) && !IsIgnoreMy(p) && !IsCampoJoinMy(p);
}

int GetMaxSize(const TqxPropriedade &p)
{
    const FormatField *f = GetAttribute<FormatField>(p);
    return f && IsCampo(p) ? f->MaxSize : 0;
}

int GetPrecision(const TqxPropriedade &p)
{
    const FormatField *f = GetAttribute<FormatField>(p);
    return f && IsCampo(p) ? f->Precision : 0;
}

QString GetNomeCampoPg(const TqxPropriedade &p)
{
    const Campo *c = GetAttribute<Campo>(p);
    return c ? c->NamePg().toLower() : p.Name();
}

QString GetNomeCampoMy(const TqxPropriedade &p)
{
    const Campo *c = GetAttribute<Campo>(p);
    return c ? c->NameMy().toLower() : p.Name();
}

QString GetAliasTabelaPg(const TqxPropriedade &p)
{
    const Campo *c = GetAttribute<Campo>(p);
    return c ? c->AliasPg().toLower() : QString();
}

QString GetAliasTabelaMy(const TqxPropriedade &p)
{
    const Campo *c = GetAttribute<Campo>(p);
    return c ? c->AliasMy().toLower() : QString();
}

QString GetAliasCampo(const TqxPropriedade &p)
{
    const AliasCampo *a = GetAttribute<AliasCampo>(p);
    return a && IsCampo(p) ? a->Alias.toLower() : QString();
}

QString GetFieldName(const TqxPropriedade &p, bool pg, bool qualificado)
{
    const QString coluna = pg ? GetNomeCampoPg(p) : GetNomeCampoMy(p);
    const QString alias = pg ? GetAliasTabelaPg(p) : GetAliasTabelaMy(p);
    return (qualificado && !alias.isEmpty() ? alias + u'.' + coluna : coluna).toLower();
}

QString GetSelectItem(const TqxPropriedade &p, bool pg)
{
    QString item = GetFieldName(p, pg, true);
    const QString aliasCampo = GetAliasCampo(p);
    if (!aliasCampo.isEmpty())
        item += u" as "_s + aliasCampo;
    return item.toLower();
}

QString GetResultName(const TqxPropriedade &p, bool pg)
{
    const QString aliasCampo = GetAliasCampo(p);
    return (aliasCampo.isEmpty() ? (pg ? GetNomeCampoPg(p) : GetNomeCampoMy(p)) : aliasCampo).toLower();
}

QString GetJsonName(const TqxPropriedade &p)
{
    const Campo *c = GetAttribute<Campo>(p);
    if (!c)
        return p.Name();
    const QString json = AparaBrancos(c->JsonName());
    if (!json.isEmpty())
        return json;
    const QString aliasCampo = GetAliasCampo(p);
    return aliasCampo.isEmpty() ? GetNomeCampoPg(p) : aliasCampo;
}

const TqxPropriedade *FindProperty(const TqxClasse &classe, const QString &nome)
{
    return IndiceDeChaves(classe).value(MinusculasAZ(nome));
}

bool IsNullable(const TqxPropriedade &p)
{
    return NullableValueType(p) != p.TipoValor();
}

bool IsBlob(const TqxPropriedade &p)
{
    return p.TipoValor() == TTipoValor::Blob;
}

bool IsDate(const TqxPropriedade &p)
{
    return p.TipoValor() == TTipoValor::NullableDate || p.TipoValor() == TTipoValor::NullableDateTime;
}

bool IsDateTime(const TqxPropriedade &p)
{
    return p.TipoValor() == TTipoValor::NullableDateTime;
}

bool IsTime(const TqxPropriedade &p)
{
    return p.TipoValor() == TTipoValor::NullableTime;
}

bool IsBooleanType(const TqxPropriedade &p)
{
    return p.TipoValor() == TTipoValor::Boolean;
}

TTipoValor NullableValueType(const TqxPropriedade &p)
{
    switch (p.TipoValor()) {
    case TTipoValor::NullableString: return TTipoValor::String;
    case TTipoValor::NullableBoolean: return TTipoValor::Boolean;
    case TTipoValor::NullableInteger: return TTipoValor::Integer;
    case TTipoValor::NullableInt64: return TTipoValor::Int64;
    case TTipoValor::NullableDouble: return TTipoValor::Double;
    case TTipoValor::NullableCurrency: return TTipoValor::Currency;
    case TTipoValor::NullableDateTime: return TTipoValor::DateTime;
    case TTipoValor::NullableDate: return TTipoValor::Date;
    case TTipoValor::NullableTime: return TTipoValor::Time;
    default: return p.TipoValor();
    }
}

TTipoKind NullableKind(const TqxPropriedade &p)
{
    return KindDe(NullableValueType(p));
}

TVariant GetValueOrNull(const TqxPropriedade &p, const TqxObjeto *entidade)
{
    if (!entidade)
        return {};
    return p.GetValue(*entidade);
}

TVariant GetNullableAsVariant(const TqxPropriedade &p, const TqxObjeto &entidade)
{
    return IsNullable(p) ? p.GetValue(entidade) : TVariant();
}

bool IsEmptyValue(const TqxPropriedade &p, const TqxObjeto &entidade)
{
    const TVariant v = GetValueOrNull(p, &entidade);
    switch (v.Tipo()) {
    case TVarTipo::Null:
        return true;
    case TVarTipo::String:
        return v.ToString().isEmpty();
    case TVarTipo::Integer:
    case TVarTipo::Int64:
        return v.ToInt64() == 0;
    case TVarTipo::Double:
    case TVarTipo::Currency:
    case TVarTipo::Date:
        return v.ToDouble() == 0.0;
    default:
        return false;
    }
}

bool IsNullableEmpty(const TqxPropriedade &p, const TqxObjeto &entidade)
{
    return IsNullable(p) && IsEmptyValue(p, entidade);
}

void SetValueFromField(const TqxPropriedade &p, bool pg, const IqxCampo &campo, TqxObjeto &entidade)
{
    SetValueFromField(p, pg, campo, entidade, IsNullable(p));
}

void SetValueFromField(const TqxPropriedade &p, bool pg, const IqxCampo &campo, TqxObjeto &entidade,
                       bool nullable)
{
    SetValueFromField(p, campo, entidade, nullable, IsFotoBytea(p), pg ? IsPfxPg(p) : IsPfxMy(p));
}

void SetValueFromField(const TqxPropriedade &p, const IqxCampo &campo, TqxObjeto &entidade, bool nullable,
                       bool fotoBytea, bool pfx)
{
    if (nullable) {
        SetNullableFromField(p, campo, entidade);
    } else if (fotoBytea) {
        p.SetValue(entidade, QString::fromLatin1(CampoBlobParaBase64(&campo)));
    } else if (pfx) {
        // Binary content kept byte for byte in the text, one character per byte.
        const TVariant v = campo.Valor();
        p.SetValue(entidade, v.Tipo() == TVarTipo::Bytes ? QString::fromLatin1(v.ToBytes()) : v.ToString());
    } else {
        SetValorPlano(p, campo, entidade);
    }
}

void SetNullableFromField(const TqxPropriedade &p, const IqxCampo &campo, TqxObjeto &entidade)
{
    const TVariant v = campo.Valor();
    const bool presente = !v.IsEmptyOrNull();
    switch (NullableValueType(p)) {
    case TTipoValor::String:
        p.SetValue(entidade, presente ? TVariant(campo.AsString()) : TVariant::Null());
        return;
    case TTipoValor::DateTime:
    case TTipoValor::Date:
    case TTipoValor::Time:
        if (!presente)
            p.SetValue(entidade, TVariant::Null());
        else if (IsTipoCampoTemporal(campo.Tipo()))
            p.SetValue(entidade, TVariant(campo.AsDateTime()));
        else
            p.SetValue(entidade, TVariant(ParseIsoDateTime(campo.AsString())));
        return;
    default:
        p.SetValue(entidade, presente ? v : TVariant::Null());
        return;
    }
}

void SetNullableFromVariant(const TqxPropriedade &p, TqxObjeto &entidade, const TVariant &valor)
{
    if (!IsNullable(p))
        return;
    if (IsTipoData(p.TipoValor()) && !valor.IsEmptyOrNull())
        p.SetValue(entidade, TVariant(DataDeVariant(valor)));
    else
        p.SetValue(entidade, valor);
}

void SetValueFromVariant(const TqxPropriedade &p, const TVariant &valor, TqxObjeto &entidade)
{
    try {
        switch (p.Kind()) {
        case TTipoKind::Integer:
        case TTipoKind::Int64:
            if (!valor.ToString().isEmpty())
                p.SetValue(entidade, valor);
            return;
        case TTipoKind::String:
            p.SetValue(entidade, valor.IsEmptyOrNull() ? QString() : valor.ToString());
            return;
        case TTipoKind::Enumeration:
            p.SetValue(entidade, valor.ToBool());
            return;
        case TTipoKind::Float:
            if (valor.IsEmptyOrNull() || valor.ToString().isEmpty())
                p.SetValue(entidade, 0.0);
            else if (IsTipoData(p.TipoValor()))
                p.SetValue(entidade, TVariant(DataDeVariant(valor)));
            else
                p.SetValue(entidade, valor.ToDouble());
            return;
        case TTipoKind::Variant:
            p.SetValue(entidade, valor);
            return;
        case TTipoKind::Record:
            if (IsBlob(p))
                p.SetValue(entidade, valor.ToString());
            else if (IsNullable(p))
                SetNullableFromVariant(p, entidade, valor);
            return;
        case TTipoKind::DynArray:
        case TTipoKind::Class:
            return;
        }
    } catch (const std::exception &e) {
        const auto *ex = dynamic_cast<const Exception *>(&e);
        throw Exception(u"Erro no SetValue() da propriedade ["_s + p.Name() + u"]\r\n"_s
                        + (ex ? ex->Message() : QString::fromUtf8(e.what())));
    }
}
