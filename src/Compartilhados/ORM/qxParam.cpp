/*
 * Collects values as numbered parameters while a statement is rendered, then binds them.
 * AdicionaParametro returns the placeholder to put in the text, and AplicaParametros later matches
 * by name and stores what ComoParam builds.
 */
#include "qxParam.h"

using namespace Qt::StringLiterals;

Param TqxParam::ComoParam() const
{
    Param p(Nome, Tipo);
    // The type is already set, so leaving here binds a typed NULL and no conversion sees an empty
    // value.
    if (Valor.IsEmptyOrNull())
        return p;
    switch (Tipo) {
    case FieldType::Date: p.SetAsDate(Valor.ToDateTime()); break;
    case FieldType::Time: p.SetAsTime(Valor.ToDateTime()); break;
    case FieldType::DateTime: p.SetAsDateTime(Valor.ToDateTime()); break;
    case FieldType::Smallint:
    case FieldType::Integer: p.SetAsInteger(Valor.ToInt32()); break;
    case FieldType::Largeint: p.SetAsLargeInt(Valor.ToInt64()); break;
    case FieldType::Boolean: p.SetAsBoolean(Valor.ToBool()); break;
    case FieldType::Float:
    case FieldType::BCD:
        if (Valor.Tipo() == TVarTipo::Currency)
            p.SetAsCurrency(Valor.ToCurrency());
        else
            p.SetAsFloat(Valor.ToDouble());
        break;
    case FieldType::Blob: p.SetAsBytes(Valor.ToBytes()); break;
    default: p.SetAsString(Valor.ToString()); break;
    }
    return p;
}

QString AdicionaParametro(TqxParams &params, FieldType tipo, const TVariant &valor)
{
    TqxParam p;
    // The size is read before the append: an empty list gives p_0, one of three gives p_3.
    p.Nome = u"p_"_s + QString::number(params.size());
    p.Tipo = tipo;
    p.Valor = valor;
    params.append(p);
    return u':' + p.Nome;
}

void AplicaParametros(Params &destino, const TqxParams &origem)
{
    for (const TqxParam &p : origem)
        destino.ParamByName(p.Nome) = p.ComoParam();
}
