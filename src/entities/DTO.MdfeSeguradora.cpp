/*
 * Builds the TMdfeSeguradora descriptor from its property list, for table seguradora.
 */
#include "DTO.MdfeSeguradora.h"

using namespace Qt::StringLiterals;

QX_DESCRITOR(TMdfeSeguradora, "DTO.MdfeSeguradora", QX_PROPS_TMdfeSeguradora, Tabela(u"seguradora"_s, u"seguradora"_s, u"s"_s))
