#pragma once

#include "util/Currency.h"
#include "util/DateTime.h"

#include <QChar>
#include <QString>

// Number and date texts of the SQL renderers and of display texts. SQL always uses "." as
// decimal separator; display texts pass ",".

// Precision above 0: fixed notation with exactly that many decimals. Otherwise the general
// format: up to 16 significant digits, trailing zeros and an unneeded separator dropped,
// exponent form ("1.5E20", "1E-6") only when the integer part needs more than 16 digits or the
// magnitude is below 0.00001. A value that 16 digits cannot give back exactly gets 17.
QString TextoDecimal(double valor, int precisao, QChar separador = u'.');
// Money is exact: fixed notation rounded half away from zero, or its shortest form.
QString TextoDecimal(Currency valor, int precisao, QChar separador = u'.');
// The general form itself: the significant digits of QString::number's exponent form with that
// precision (QLocale::FloatingPointShortest for the shortest that reads back), trailing zeros
// dropped; exponent form "1.5E20" when the exponent reaches expoenteMaximo or is below -5.
QString TextoGeralDecimal(double valor, int precisao, int expoenteMaximo, QChar separador = u'.');

// The value rounded to the given decimals (1 to 15) through its fixed text; unchanged for any
// other precision.
double ArredondaDecimal(double valor, int precisao);
Currency ArredondaDecimal(Currency valor, int precisao);

// The value without fractions of a second (milliseconds dropped, not rounded).
TDateTime SemFracaoDeSegundo(TDateTime valor);

// yyyy-mm-dd, yyyy-mm-dd hh:nn:ss and hh:nn:ss (24-hour), without quotes.
QString DataSql(TDateTime valor);
QString DataHoraSql(TDateTime valor);
QString HoraSql(TDateTime valor);
// dd/mm/yyyy and dd/mm/yyyy hh:nn:ss.
QString DataExibicao(TDateTime valor);
QString DataHoraExibicao(TDateTime valor);
