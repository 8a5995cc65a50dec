#pragma once

#include "util/DateTime.h"

#include <QString>

// Text conversions shared by the XML readers.

// A number written with "." or "," as decimal separator; when several separators stand in
// the text all but the last are dropped, so "1.234,56" reads 1234.56. Sets *ok (when given)
// to false and returns 0 for a text that is no number.
double LerNumeroFlexivel(const QString &texto, bool *ok = nullptr);

// A date and time read by a mask such as "YYYY/MM/DD", "DD/MM/YYYY" or "MM/DD/YYYY" (the date
// mask before a blank; what follows it is ignored). The date parts may be separated by any
// non-digit or written without separators; an optional time "hh:nn[:ss]" follows after "T"
// or a blank. A fraction of seconds and a time-zone suffix ("Z", "-03:00") are dropped, not
// applied. Empty, "0" and a year 0000 give the zero date. Throws Exception for a text that is
// no date or time.
TDateTime LerDataHoraTexto(const QString &texto, const QString &mascara);

// Throws the readers' Exception for a text that is no date and time.
[[noreturn]] void DataInvalida(const QString &texto);
