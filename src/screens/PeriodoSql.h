#pragma once

#include <QString>

class QDate;

// The bounds of a period of whole days as timestamp texts the database server reads whatever
// its date style: the first day's midnight, and the last day's last microsecond (the finest
// fraction a timestamp column keeps), so rows stored with fractions of the last second count.
QString InicioDoDiaSql(const QDate &dia);
QString FimDoDiaSql(const QDate &dia);
