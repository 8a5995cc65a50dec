#pragma once

#include <QString>

// Checks of the Brazilian document numbers: CPF, CNPJ (the alphanumeric CNPJ too) and the
// state registration (inscrição estadual) of every state.
//
// Before checking, the text loses ".", "/" and "-" (and blanks, for the state registration),
// is trimmed and upper-cased; short numbers are not padded with zeros.

enum TTipoDocto { docCPF, docCNPJ };

// Empty when the number is valid, otherwise the message the user sees:
// "CPF não pode ser vazio.", "CPF deve ter 11 dígitos. (Apenas números)", "CPF inválido !"
// (eleven equal digits), "CPF inválido." (check digits); for the CNPJ "CNPJ não pode ser
// vazio.", "CNPJ deve ter 14 dígitos. (Apenas letras e números)", "CNPJ inválido.".
QString ValidarDocumento(TTipoDocto tipo, const QString &documento);

// The masked number: 000.000.000-00 for a CPF, 00.000.000/0000-00 for a CNPJ. Only digits
// (CPF) or letters and digits (CNPJ) are kept, padded on the left with "0" or cut to 11 or 14.
QString FormatarDocumento(TTipoDocto tipo, const QString &documento);

bool ValidarCPF(const QString &cpf);
bool ValidarCNPJ(const QString &cnpj);

// Empty when the registration is valid for the state (two-letter abbreviation), otherwise
// the message. "ISENTO" (any letter case) is valid for every state.
QString ValidarDocumentoIE(const QString &inscricao, const QString &uf);
bool ValidarInscricaoEstadual(const QString &inscricao, const QString &uf);
