#pragma once

#include "util/DateTime.h"

#include <QString>

#include <optional>

// "yyyy-mm-dd", followed by " hh:nn:ss" when the value has a time of day; "" for 0.
QString FormatIsoDateTime(TDateTime valor);

// Reads "yyyy-mm-dd hh:nn:ss", "yyyy-mm-dd", "dd/mm/yyyy hh:nn:ss" and "dd/mm/yyyy" by
// character positions (any character may stand as a separator); the first layout that gives a
// valid date wins. 0 when none does.
TDateTime ParseIsoDateTime(const QString &texto);

// The same, telling "no layout fits" apart from a valid value.
std::optional<TDateTime> TryParseIsoDateTime(const QString &texto);
