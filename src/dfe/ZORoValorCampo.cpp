/*
 * Reads a QVariant as a date or a decimal and renders it as text. The project's own types,
 * TDateTime and Currency, are recognised by exact metatype before the Qt types are tried, and
 * strings go through the readers of ZORoConversao. An unusable date raises an exception, while an
 * unusable decimal is reported by the return value.
 */
#include "ZORoValorCampo.h"

#include "Exception.h"
#include "ZORoConversao.h"
#include "util/Currency.h"
#include "util/FiltroTexto.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace ValorCampo {
const QString kNenhumValor = u"Nenhum valor informado"_s;
const QString kConteudoInvalido = u"Conteúdo inválido"_s;

bool EhTipo(const QVariant &valor, QMetaType tipo)
{
    return valor.metaType() == tipo;
}

TDateTime LeDataHora(const QVariant &valor)
{
    if (!valor.isValid() || valor.isNull())
        return TDateTime();
    if (EhTipo(valor, QMetaType::fromType<TDateTime>()))
        return valor.value<TDateTime>();
    switch (valor.metaType().id()) {
    case QMetaType::QDateTime: return TDateTime::FromDateTime(valor.toDateTime());
    case QMetaType::QDate: return TDateTime::FromDate(valor.toDate());
    case QMetaType::QTime: return TDateTime::FromTime(valor.toTime());
    case QMetaType::QString: return LerDataHoraTexto(valor.toString(), u"YYYY/MM/DD"_s);
    default: break;
    }
    bool ok = false;
    // Any other type must convert to a number, which is taken as the TDateTime's own numeric
    // value.
    const double dias = valor.toDouble(&ok);
    if (!ok)
        throw Exception(u"\"%1\" não é uma data e hora válida."_s.arg(valor.toString()));
    return TDateTime(dias);
}

QString ComoTexto(const QVariant &valor)
{
    if (EhTipo(valor, QMetaType::fromType<TDateTime>()))
        return valor.value<TDateTime>().ToDateTime().toString(u"dd/MM/yyyy hh:mm:ss"_s);
    if (EhTipo(valor, QMetaType::fromType<Currency>()))
        return valor.value<Currency>().ToString();
    // Seventeen significant digits identify a double exactly, so 0.1 shows as 0.10000000000000001.
    if (valor.metaType().id() == QMetaType::Double || valor.metaType().id() == QMetaType::Float)
        return QString::number(valor.toDouble(), 'g', 17);
    return valor.toString();
}

bool LeDecimal(const QVariant &valor, double &numero)
{
    // A null value or blank text counts as a valid 0, not as a failure.
    numero = 0;
    if (!valor.isValid() || valor.isNull())
        return true;
    bool ok = true;
    if (EhTipo(valor, QMetaType::fromType<Currency>()))
        numero = valor.value<Currency>().ToDouble();
    else if (valor.metaType().id() == QMetaType::QString)
        numero = valor.toString().trimmed().isEmpty() ? 0 : LerNumeroFlexivel(valor.toString(), &ok);
    else
        numero = valor.toDouble(&ok);
    // QString's conversion accepts "inf" and "nan", so a successful conversion may still not be a
    // finite number.
    if (!ok || !std::isfinite(numero)) {
        numero = 0;
        return false;
    }
    return true;
}

} // namespace ValorCampo
