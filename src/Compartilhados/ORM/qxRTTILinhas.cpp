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
    const TqxPropriedade *Prop;
    int Campo;
    FieldType Tipo;
    bool Nullable;
    bool FotoBytea;
    bool Pfx;
};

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
        const double d = v.toDouble();
        // Whole numbers come as doubles from the sheet; keep them integers so texts and
        // integer properties read "12", not "12.0".
        if (d == double(qint64(d)) && qAbs(d) < 9e15)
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
    const TVariant v = campo.Valor();
    if (IsVazioNull(p) && v.ToString().isEmpty())
        campo.Clear();
    else if (IsDoubleZeroNull(p) && TextoZero(v))
        campo.Clear();
    else if (IsFK(p, pg) && EZero(v))
        campo.Clear();
    else if (campo.TipoBanco() == FieldType::DateTime && EZero(v))
        campo.Clear();
    if (p.Kind() == TTipoKind::Enumeration) {
        const bool verdadeiro = !v.IsEmptyOrNull() && v.ToBool();
        if (verdadeiro)
            campo.SetValor(true);
        else if (IsBooleanFalseNull(p))
            campo.Clear();
        else
            campo.SetValor(false);
    }
    if (TipoData(campo.TipoBanco()) && campo.TipoBanco() != FieldType::DateTime && EZero(campo.Valor()))
        campo.Clear();
}
} // namespace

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
    mapa.reserve(64);
    for (const TqxPropriedade *p : Classe().Propriedades()) {
        if (const Field *f = aDataSet.FindField(GetResultName(*p, IsPg()))) {
            mapa.push_back({p, f->Index(), f->DataType(), IsNullable(*p), IsFotoBytea(*p),
                            IsPg() ? IsPfxPg(*p) : IsPfxMy(*p)});
        }
    }
    TqxCampoBanco campo(QString(), FieldType::Unknown);
    for (aDataSet.First(); !aDataSet.Eof(); aDataSet.Next()) {
        std::unique_ptr<TqxObjeto> entidade = NovaEntidade();
        for (const TqxParPropCampo &e : mapa) {
            const Field &f = aDataSet.FieldAt(e.Campo);
            campo = TqxCampoBanco(f.FieldName(), e.Tipo, ValorDoBanco(f.Value(), e.Tipo));
            SetValueFromField(*e.Prop, campo, *entidade, e.Nullable, e.FotoBytea, e.Pfx);
        }
        aList.AddObjeto(std::move(entidade));
    }
    return *this;
}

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
    for (auto par = aMapFields.cbegin(); par != aMapFields.cend(); ++par) {
        const TqxPropriedade *p = FindProperty(Classe(), par.key());
        if (!p)
            continue;
        if (const TqxExcelField *celula = Excel.FieldByName(par.value()))
            SetValueFromVariant(*p, VariantDaCelula(celula->Value()), aEntity);
    }
    return *this;
}
