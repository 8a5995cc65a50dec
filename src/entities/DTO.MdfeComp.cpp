/*
 * Binds the payment component fields to table mdfe_comp, alias c.
 */
#include "DTO.MdfeComp.h"

using namespace Qt::StringLiterals;

QX_DESCRITOR(TMdfeComp, "DTO.MdfeComp", QX_PROPS_TMdfeComp, Tabela(u"mdfe_comp"_s, u"mdfe_comp"_s, u"c"_s))
