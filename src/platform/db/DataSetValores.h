#pragma once

#include "Param.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>

// Values of dataset fields, handled by the field's type rather than as SQL text. Shared by the
// in-memory sort, the filter, locate and the field setters.
namespace DataSetValores {

// The value as a field of that type holds it: QString for texts, int, qlonglong, double,
// bool, QDate, QTime, QDateTime or QByteArray. Texts are read as the user types them
// ("1,5" or "1.5"; dd/mm/yyyy or yyyy-mm-dd; "Sim"/"Não", "True"/"False", "S"/"N", "1"/"0").
// A null value stays null. nullopt when the value does not fit the type.
[[nodiscard]] std::optional<QVariant> Converte(FieldType tipo, const QVariant &valor);

// A date or date-time text as the user types it: dd/mm/yyyy [hh:nn[:ss]], yyyy-mm-dd
// [hh:nn:ss[.zzz]] or yyyy-mm-ddThh:nn:ss. A date alone is the first moment of that day (01:00
// where the clock skipped midnight); a wall time the local clock skips comes as
// TDateTime::ToDateTime gives it. nullopt when the text is none of these.
[[nodiscard]] std::optional<QDateTime> DataHoraDeTexto(const QString &texto);

// -1, 0 or 1. Null sorts before everything; texts in Brazilian collation order, optionally
// without regard to letter case; the values are expected in the type's own form.
int Compara(FieldType tipo, const QVariant &a, const QVariant &b, bool semCaixa = false);

// Equality as a filter or a locate sees it (texts optionally without case).
bool Iguais(FieldType tipo, const QVariant &a, const QVariant &b, bool semCaixa = false);

// The value as text, the way a field shows it: dates dd/mm/yyyy [hh:nn:ss], decimals with
// ",", Booleans "True"/"False", null as empty text.
QString Texto(const QVariant &valor);

} // namespace DataSetValores
