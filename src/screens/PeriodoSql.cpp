/*
 * Formats a QDate as ISO text with a fixed time of day appended.
 */
#include "PeriodoSql.h"

#include <QDate>

using namespace Qt::StringLiterals;

QString InicioDoDiaSql(const QDate &dia)
{
    return dia.toString(u"yyyy-MM-dd"_s) + u" 00:00:00"_s;
}

QString FimDoDiaSql(const QDate &dia)
{
    return dia.toString(u"yyyy-MM-dd"_s) + u" 23:59:59.999999"_s;
}
