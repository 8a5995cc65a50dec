#pragma once

#include <QString>

// Texts of the DAMDFE and event prints.
namespace FormatacaoDAMDFe {

// The digits, zero-padded on the left to 11: 999.999.999-99.
QString CPF(const QString &texto);
// The letters and digits (upper case), zero-padded on the left to 14: 99.999.999/9999-99.
QString CNPJ(const QString &texto);
// 11 letters and digits as a CPF, 14 as a CNPJ, any other length as held.
QString CNPJouCPF(const QString &texto);
// The label of an issuer's document on every print: "CNPJ" for 12 or more letters and digits,
// "CPF" for fewer.
QString RotuloCNPJouCPF(const QString &texto);
// Zero-padded on the left to 8 (five digits get three zeros on the right), "-" after the
// fifth digit.
QString CEP(int cep);
// The digits in the mask of their count; empty when no digit other than zeros is left.
QString Telefone(const QString &texto);
// Trimmed and upper-cased: the first three characters, "-" and the next four.
QString Placa(const QString &texto);
// The digits in groups of four separated by a blank.
QString Chave(const QString &texto);
// Zero-padded to 9 digits in three groups of three joined by ".".
QString Numero(qint64 numero);

} // namespace FormatacaoDAMDFe
