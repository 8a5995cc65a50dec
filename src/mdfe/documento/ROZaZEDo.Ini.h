#pragma once

#include "util/DateTime.h"

#include <QString>

#include <initializer_list>
#include <utility>

// The pieces of the MDF-e INI text that its writer and reader share: section
// names with their index fields, value forms and the escapes that keep a value
// on one line.
//
// Value forms are fixed, whatever the process locale: numbers with "," as
// decimal separator and no thousands separator, dates dd/mm/yyyy, date-times
// dd/mm/yyyy hh:nn:ss (the time left out at midnight). The reader also takes
// "." as separator.
namespace IniMDFe {

// One index field: the position counted from 1 and the width in digits.
using Indice = std::pair<int, int>;

// The largest position a field of that width can number (9, 99, 999, 99999).
int MaximoIndice(int largura);

// The prefix followed by every field, zero-padded to its width. Throws
// EROZaZEDoException when a position is past its width, so that two items never
// share a section.
QString Secao(const QString &prefixo, std::initializer_list<Indice> indices);

// The index field of a document reference inside its municipality: 3 digits up
// to 999, 5 digits from 1000 on. Its child sections carry the same field.
Indice IndiceDocumento(int posicao);
inline constexpr int kMaximoDocumentos = 99999;

// A value kept on one line: CR, LF and a backslash that would start one of
// these escapes become "\x0D", "\x0A" and "\x5C". Nothing else is escaped, so
// other text reads as it is.
QString Escapa(const QString &valor);
QString Desescapa(const QString &valor);

QString Numero(double valor);
QString Data(TDateTime valor);
QString DataHora(TDateTime valor);
// "0" and the empty text are no date; day, month and year separated by "/", "-"
// or ".", optionally a blank and hh:nn[:ss]. Throws Exception for anything
// else.
TDateTime LerData(const QString &texto);

} // namespace IniMDFe
