/*
 * Builds the TMdfeSeguro descriptor from its property list, for table seguromdfe.
 */
#include "DTO.MdfeSeguro.h"

using namespace Qt::StringLiterals;

QX_DESCRITOR(TMdfeSeguro, "DTO.MdfeSeguro", QX_PROPS_TMdfeSeguro, Tabela(u"seguromdfe"_s, u"seguromdfe"_s, u"sm"_s))
