#pragma once

// What the XML writers share about a field's value: reading it as its kind and the alert texts.

#include "util/DateTime.h"

#include <QString>
#include <QVariant>

namespace ValorCampo {
extern const QString kNenhumValor;
extern const QString kConteudoInvalido;

bool EhTipo(const QVariant &valor, QMetaType tipo);
// The value as a date and time; raises when it is not one.
TDateTime LeDataHora(const QVariant &valor);
// The value as the caller gave it, for the alerts.
QString ComoTexto(const QVariant &valor);
// A decimal out of the value; false (and 0) when the value is not one.
bool LeDecimal(const QVariant &valor, double &numero);

// A field's text once converted, with what the size checks need.
struct Campo
{
    QString texto;
    bool vazio = false;
    bool invalido = false;   // the value could not be converted to its kind
    int minimo = 0;
    int maximo = 0;
};
} // namespace ValorCampo
