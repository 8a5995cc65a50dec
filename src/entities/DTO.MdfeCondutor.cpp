/*
 * Binds the driver register's fields to table condutormdfe, alias cm.
 */
#include "DTO.MdfeCondutor.h"

using namespace Qt::StringLiterals;

QX_DESCRITOR(TMdfeCondutor, "DTO.MdfeCondutor", QX_PROPS_TMdfeCondutor, Tabela(u"condutormdfe"_s, u"condutormdfe"_s, u"cm"_s))
