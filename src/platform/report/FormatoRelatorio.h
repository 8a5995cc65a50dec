#pragma once

#include <QString>
#include <QVariant>

// Display formats of report cells, in fixed pt-BR form: "%2.2f" gives "1234,50", "%2.2m"
// gives "R$ 1.234,56" and "-R$ 1.234,56"; "%2.4f" and "%2.4m" four places. Values are
// rounded half away from zero. A value that is not a number, or an unknown format, gives
// nullopt-like empty: FormataValor returns the plain text then.
namespace FormatoRelatorio {

// Whether the format is one of the four above.
bool Conhecido(const QString &formato);
// The number formatted; the value's plain report text when it is no number or the format is
// unknown.
QString FormataValor(const QVariant &valor, const QString &formato);
// A number as "1.234,56" with that many places.
QString Numero(double valor, int casas, bool milhares);

} // namespace FormatoRelatorio
