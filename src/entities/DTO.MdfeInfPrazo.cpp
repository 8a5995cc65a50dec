/*
 * Binds the instalment fields to table mdfe_infprazo, alias ipz.
 */
#include "DTO.MdfeInfPrazo.h"

using namespace Qt::StringLiterals;

QX_DESCRITOR(TMdfeInfPrazo, "DTO.MdfeInfPrazo", QX_PROPS_TMdfeInfPrazo, Tabela(u"mdfe_infprazo"_s, u"mdfe_infprazo"_s, u"ipz"_s))
