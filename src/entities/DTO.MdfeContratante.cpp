/*
 * Binds the contractor register's fields to table contratante, alias c.
 */
#include "DTO.MdfeContratante.h"

using namespace Qt::StringLiterals;

QX_DESCRITOR(TMdfeContratante, "DTO.MdfeContratante", QX_PROPS_TMdfeContratante, Tabela(u"contratante"_s, u"contratante"_s, u"c"_s))
