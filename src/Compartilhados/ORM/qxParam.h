#pragma once

#include "qxVariant.h"

#include "db/Param.h"

#include <QList>
#include <QString>

// One named statement parameter as the renderers collect them: "p_" and its position in the
// list, the field type it binds as, and its value. A Null value binds SQL NULL of that type.
struct TqxParam
{
    QString Nome;
    FieldType Tipo = FieldType::String;
    TVariant Valor;

    // The platform parameter: dates as QDate, QTime or QDateTime, money as an exact decimal.
    Param ComoParam() const;
};

// Parameters in the order of their placeholders. Renderers only append to it.
using TqxParams = QList<TqxParam>;

// Appends a parameter named "p_" followed by the list's count and returns its placeholder
// (":" and the name).
QString AdicionaParametro(TqxParams &params, FieldType tipo, const TVariant &valor);

// Gives every parameter of the list its type and value in destino, found by name. Raises
// Exception when the statement has no parameter of that name.
void AplicaParametros(Params &destino, const TqxParams &origem);
