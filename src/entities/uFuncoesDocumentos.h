#pragma once

#include "util/ValidadorDocumento.h"

#include <QString>

// Routines for the CPF (11 digits) and the CNPJ (14 letters and digits) as users type them.
// A cleaned text of 12 or more characters is taken for a CNPJ, any other for a CPF. Validation
// answers an empty text for a valid number, else the message the user sees.

// The letters A-Z, a-z and digits 0-9 of the text, in order, upper-cased; all else dropped.
QString LimpaCnpjCpf(const QString &texto);
// docCNPJ for a cleaned text of 12 or more characters, else docCPF.
TTipoDocto TipoDocumentoCnpjCpf(const QString &texto);

QString ValidaDocumento(TTipoDocto tipo, const QString &texto);
QString FormataDocumento(TTipoDocto tipo, const QString &texto);

QString ValidaCnpj(const QString &texto);
QString ValidaCpf(const QString &texto);
QString ValidaCnpjCpf(const QString &texto);

QString FormataCnpj(const QString &texto);
QString FormataCpf(const QString &texto);
QString FormataCnpjCpf(const QString &texto);
