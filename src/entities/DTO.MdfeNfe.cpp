/*
 * Builds the TMdfeNfe descriptor from its property list, for table nfemdfe.
 */
#include "DTO.MdfeNfe.h"

using namespace Qt::StringLiterals;

QX_DESCRITOR(TMdfeNfe, "DTO.MdfeNfe", QX_PROPS_TMdfeNfe, Tabela(u"nfemdfe"_s, u"nfemdfe"_s, u"nm"_s))
