/*
 * Keeps out of the template the work that needs no T, so the instantiations share it.
 */
#include "qxNullable.h"

using namespace Qt::StringLiterals;

ENullablePonteiro::ENullablePonteiro()
    : Exception(u"Cannot assigned non-null pointer to nullable type."_s)
{
}

QString qxNullableDetalhe::TextoDouble(double valor)
{
    QString texto = QString::number(valor, 'g', 15);
    // Swaps the point that 'g' formatting writes, so 2.5 gives "2,5".
    texto.replace(u'.', u',');
    return texto;
}

QString qxNullableDetalhe::TextoData(TDateTime valor, TTipoData tipo)
{
    return TVariant(valor, tipo).ToString();
}
