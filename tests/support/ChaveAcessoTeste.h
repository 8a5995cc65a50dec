#pragma once

#include <QString>

// The 43 digits of an access key with its check digit (modulo 11, weights 2 to 9 from the right).
inline QString ChaveComDigito(const QString &digitos)
{
    int soma = 0;
    int peso = 2;
    for (qsizetype i = digitos.size() - 1; i >= 0; --i) {
        soma += digitos.at(i).digitValue() * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    return digitos + QString::number(resto < 2 ? 0 : 11 - resto);
}
