/*
 * Binds the manifest's field list to table mdfe, alias m.
 */
#include "DTO.Mdfe.h"

using namespace Qt::StringLiterals;

QX_DESCRITOR(TMdfe, "DTO.Mdfe", QX_PROPS_TMdfe, Tabela(u"mdfe"_s, u"mdfe"_s, u"m"_s))
