/*
 * Ties the TCiot property list to the table ciot, named alike for both databases.
 */
#include "DTO.Ciot.h"

using namespace Qt::StringLiterals;

QX_DESCRITOR(TCiot, "DTO.Ciot", QX_PROPS_TCiot, Tabela(u"ciot"_s, u"ciot"_s, u"ci"_s))
