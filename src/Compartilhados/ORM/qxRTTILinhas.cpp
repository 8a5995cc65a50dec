/*
 * Moves values between entities and rows in both directions, for query results, edit buffers and
 * spreadsheets. The list reader resolves columns, flags and shortcuts once, then for each row
 * tries GravaDireto and falls back to ValorDoBanco and SetValueFromField. Writing stores the raw
 * value first and then lets AplicaNulos decide whether it becomes NULL. Spreadsheet cells pass
 * through VariantDaCelula before they reach a property. Both list readers get each entity from
 * NovaEntidade and hand it to the list only after it is filled.
 */
#include "qxRTTILinhas.h"

#include "qxCampoBanco.h"
#include "qxExcelReader.h"
#include "qxRTTIHelper.h"

#include "db/Field.h"
#include "db/Query.h"

#include "Exception.h"

#include <QDateTime>

#include <vector>

using namespace Qt::StringLiterals;

namespace {
// One mapped column of a result: the property, the field and the flags read once per result.
struct TqxParPropCampo
{
    // Not owned: it points at a property held by the class description, which must outlive the
    // map.
    const TqxPropriedade *Prop;
    // The field's own index, so each row reads its column through FieldAt without searching by
    // name again.
    int Campo;
    FieldType Tipo;
    bool Nullable;
    bool FotoBytea;
    bool Pfx;
};

// Plain properties whose field has the matching type are stored straight into the member,
// with the same result as SetValueFromField; everything else takes the general path.
enum class TAtalho { Nenhum, Inteiro, Inteiro64, Texto, Logico, Real, DataHora };

// A shortcut needs a matching pair of member and field types. An Int64 property over a Smallint
// field gets Inteiro64, since widening loses nothing, but an Integer property over a Largeint
// field gets Nenhum and goes the general way.
TAtalho AtalhoDe(const TqxParPropCampo &e)
{
    // SetValueFromField receives these three flags and the shortcuts do not, so a flagged column
    // must stay on the general path whatever its types.
    if (e.Nullable || e.FotoBytea || e.Pfx)
        return TAtalho::Nenhum;
    const bool inteiro = e.Tipo == FieldType::Smallint || e.Tipo == FieldType::Integer;
    switch (e.Prop->TipoValor()) {
    case TTipoValor::Integer: return inteiro ? TAtalho::Inteiro : TAtalho::Nenhum;
    case TTipoValor::Int64: return inteiro || e.Tipo == FieldType::Largeint ? TAtalho::Inteiro64 : TAtalho::Nenhum;
    case TTipoValor::String:
        return e.Tipo == FieldType::String || e.Tipo == FieldType::Memo ? TAtalho::Texto : TAtalho::Nenhum;
    case TTipoValor::Boolean: return e.Tipo == FieldType::Boolean ? TAtalho::Logico : TAtalho::Nenhum;
    case TTipoValor::Double: return e.Tipo == FieldType::Float ? TAtalho::Real : TAtalho::Nenhum;
    case TTipoValor::DateTime: return e.Tipo == FieldType::DateTime ? TAtalho::DataHora : TAtalho::Nenhum;
    default: return TAtalho::Nenhum;
    }
}

// False when the entry needs the general path.
bool GravaDireto(TAtalho atalho, const TqxPropriedade &p, const QVariant &v, TqxObjeto &entidade)
{
    // True means the column is dealt with, not that the member changed. The member type in each
    // case must be the one AtalhoDe matched to that shortcut.
    switch (atalho) {
    case TAtalho::Nenhum: return false;
    case TAtalho::Inteiro:
        // A null leaves the number as the entity's creation set it, and the caller still skips the
        // general path. The other numeric and date cases do the same, while a null text or flag
        // overwrites the member with an empty string or false.
        if (!v.isNull())
            p.Membro<qint32>(entidade) = v.toInt();
        return true;
    case TAtalho::Inteiro64:
        if (!v.isNull())
            p.Membro<qint64>(entidade) = v.toLongLong();
        return true;
    case TAtalho::Texto:
        // Bytes from the driver are text in UTF-8, as the general path reads them.
        p.Membro<QString>(entidade) = v.isNull() ? QString() : v.toString();
        return true;
    case TAtalho::Logico: p.Membro<bool>(entidade) = !v.isNull() && v.toBool(); return true;
    case TAtalho::Real:
        if (!v.isNull())
            p.Membro<double>(entidade) = v.toDouble();
        return true;
    case TAtalho::DataHora:
        if (!v.isNull())
            p.Membro<TDateTime>(entidade) = TDateTime::FromDateTime(v.toDateTime());
        return true;
    }
    // Each enumerator returns inside the switch, so only a value outside the enum gets here, and
    // it takes the general path.
    return false;
}

// Null and Empty count as zero here. Text counts only when it trims to exactly "0", so " 0 " is
// zero but "0.0" and "00" are not.
bool EZero(const TVariant &v)
{
    switch (v.Tipo()) {
    case TVarTipo::Null:
    case TVarTipo::Empty: return true;
    case TVarTipo::Integer:
    case TVarTipo::Int64: return v.ToInt64() == 0;
    case TVarTipo::Double:
    case TVarTipo::Currency:
    case TVarTipo::Date: return v.ToDouble() == 0.0;
    case TVarTipo::String: return v.ToString().trimmed() == u"0"_s;
    default: return false;
    }
}

// Unlike EZero, this needs a value to be present: null gives false, while an integer 0, a double
// 0.0 and the text "0" all give true.
bool TextoZero(const TVariant &v)
{
    return !v.IsEmptyOrNull() && EZero(v);
}

// A spreadsheet cell as the mapper stores it: Empty for a blank cell.
TVariant VariantDaCelula(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Bool: return TVariant(v.toBool());
    case QMetaType::Int:
    case QMetaType::LongLong: return TVariant(qint64(v.toLongLong()));
    case QMetaType::Double: {
        // The size test below must come before the cast, because converting a double beyond the
        // range of qint64 is undefined. The limit of 9e15 also stays under 2^53, up to which a
        // double holds whole numbers exactly. So 12.0 becomes the integer 12, while 12.5 and 1e16
        // stay doubles.
        const double d = v.toDouble();
        // Whole numbers come as doubles from the sheet; keep them integers so texts and
        // integer properties read "12", not "12.0".
        if (qAbs(d) < 9e15 && d == double(qint64(d)))
            return TVariant(qint64(d));
        return TVariant(d);
    }
    case QMetaType::QDateTime: return TVariant(TDateTime::FromDateTime(v.toDateTime()));
    case QMetaType::QDate: return TVariant(TDateTime::FromDate(v.toDate()), TTipoData::Data);
    default: return TVariant(v.toString());
    }
}

bool TipoData(FieldType tipo)
{
    return tipo == FieldType::Date || tipo == FieldType::Time || tipo == FieldType::DateTime;
}

// The rules that turn a written value into SQL NULL, in their order.
void AplicaNulos(const TqxPropriedade &p, bool pg, TqxCampoBanco &campo)
{
    // A copy taken before any rule runs, so the flag rule further down still judges the written
    // value even if the field has been cleared meanwhile.
    const TVariant v = campo.Valor();
    // At most one branch of this chain clears the field.
    if (IsVazioNull(p) && v.ToString().isEmpty())
        campo.Clear();
    else if (IsDoubleZeroNull(p) && TextoZero(v))
        campo.Clear();
    else if (IsFK(p, pg) && EZero(v))
        campo.Clear();
    else if (campo.TipoBanco() == FieldType::DateTime && EZero(v))
        campo.Clear();
    // This runs after the chain and has the last word for flags: a null or empty value is stored
    // as false, unless BooleanFalseNull makes it NULL.
    if (p.Kind() == TTipoKind::Enumeration) {
        const bool verdadeiro = !v.IsEmptyOrNull() && v.ToBool();
        if (verdadeiro)
            campo.SetValor(true);
        else if (IsBooleanFalseNull(p))
            campo.Clear();
        else
            campo.SetValor(false);
    }
    // Reads the field again instead of v, because the rules above may have changed it. DateTime is
    // left out since the chain has already handled it.
    if (TipoData(campo.TipoBanco()) && campo.TipoBanco() != FieldType::DateTime && EZero(campo.Valor()))
        campo.Clear();
}
} // namespace

// The result is never null, so callers dereference it unchecked; a class whose factory yields
// nothing ends in the exception.
std::unique_ptr<TqxObjeto> TqxRTTILinhas::NovaEntidade() const
{
    std::unique_ptr<TqxObjeto> entidade = Classe().Criar();
    if (!entidade)
        throw Exception(u"A classe %1 não pode ser criada sem argumentos."_s.arg(Classe().ClassName()));
    return entidade;
}

const TqxRTTILinhas &TqxRTTILinhas::DataSetToEntityList(Query &aDataSet, TqxListaObjetos &aList) const
{
    aList.Clear();
    std::vector<TqxParPropCampo> mapa;
    // Only spares reallocations; a class with more than 64 mapped columns still works.
    mapa.reserve(64);
    for (const TqxPropriedade *p : Classe().Propriedades()) {
        if (const Field *f = aDataSet.FindField(GetResultName(*p, IsPg()))) {
            mapa.push_back({p, f->Index(), f->DataType(), IsNullable(*p), IsFotoBytea(*p),
                            IsPg() ? IsPfxPg(*p) : IsPfxMy(*p)});
        }
    }
    // One reusable field per column; only its value changes from row to row.
    std::vector<TqxCampoBanco> campos;
    std::vector<TAtalho> atalhos;
    campos.reserve(mapa.size());
    atalhos.reserve(mapa.size());
    for (const TqxParPropCampo &e : mapa) {
        // campos, atalhos and mapa share one index, so each of them must gain exactly one entry
        // per column, in the same order.
        campos.emplace_back(aDataSet.FieldAt(e.Campo).FieldName(), e.Tipo);
        atalhos.push_back(AtalhoDe(e));
    }
    // The query is rewound first, so the caller's position is lost and the query stands at its end
    // afterwards.
    for (aDataSet.First(); !aDataSet.Eof(); aDataSet.Next()) {
        std::unique_ptr<TqxObjeto> entidade = NovaEntidade();
        for (std::size_t i = 0; i < mapa.size(); ++i) {
            const TqxParPropCampo &e = mapa[i];
            const QVariant valor = aDataSet.FieldAt(e.Campo).Value();
            if (GravaDireto(atalhos[i], *e.Prop, valor, *entidade))
                continue;
            // Carrega must run before SetValueFromField, because the reused field still holds the
            // value of an earlier row.
            campos[i].Carrega(ValorDoBanco(valor, e.Tipo));
            SetValueFromField(*e.Prop, campos[i], *entidade, e.Nullable, e.FotoBytea, e.Pfx);
        }
        // Added only when its columns are stored, so an entity whose row fails halfway is
        // destroyed and does not reach the list.
        aList.AddObjeto(std::move(entidade));
    }
    return *this;
}

// Neither moves the query nor uses the shortcuts, and it searches the fields by name on each call,
// so DataSetToEntityList suits many rows better.
const TqxRTTILinhas &TqxRTTILinhas::DataSetToEntity(const Query &aDataSet, TqxObjeto &aEntity) const
{
    for (const TqxPropriedade *p : Classe().Propriedades()) {
        if (const Field *f = aDataSet.FindField(GetResultName(*p, IsPg()))) {
            const TqxCampoBanco campo(f->FieldName(), f->DataType(), ValorDoBanco(f->Value(), f->DataType()));
            SetValueFromField(*p, IsPg(), campo, aEntity);
        }
    }
    return *this;
}

const TqxRTTILinhas &TqxRTTILinhas::EntityToDataSet(TqxLinhaEdicao &aDataSet, const TqxObjeto &aEntity,
                                                    bool IgnorePKPg) const
{
    for (const TqxPropriedade *p : Classe().Propriedades()) {
        TqxCampoBanco *campo = aDataSet.FindField(GetResultName(*p, IsPg()));
        if (!campo || (IgnorePKPg && IsPKPg(*p)))
            continue;
        // The value has to be in the field before AplicaNulos runs, since the rules read it from
        // there.
        campo->SetValor(p->GetValue(aEntity));
        AplicaNulos(*p, IsPg(), *campo);
    }
    return *this;
}

const TqxRTTILinhas &TqxRTTILinhas::ExcelToEntityList(TqxExcelReader &Excel, const QMap<QString, QString> &aMapFields,
                                                      TqxListaObjetos &aList) const
{
    aList.Clear();
    for (Excel.First(); !Excel.Eof(); Excel.Next()) {
        std::unique_ptr<TqxObjeto> entidade = NovaEntidade();
        ExcelToEntity(Excel, aMapFields, *entidade);
        aList.AddObjeto(std::move(entidade));
    }
    return *this;
}

const TqxRTTILinhas &TqxRTTILinhas::ExcelToEntity(TqxExcelReader &Excel, const QMap<QString, QString> &aMapFields,
                                                  TqxObjeto &aEntity) const
{
    // The map drives the loop, so properties it does not mention keep the values the entity
    // already had.
    for (auto par = aMapFields.cbegin(); par != aMapFields.cend(); ++par) {
        const TqxPropriedade *p = FindProperty(Classe(), par.key());
        if (!p)
            continue;
        // Only a missing column is skipped. A blank cell in an existing column still goes to the
        // property, as an Empty variant.
        if (const TqxExcelField *celula = Excel.FieldByName(par.value()))
            SetValueFromVariant(*p, VariantDaCelula(celula->Value()), aEntity);
    }
    return *this;
}
