/*
 * Builds the TMdfeMunCarrega descriptor from its property list, for table localcarregamento.
 */
#include "DTO.MdfeMunCarrega.h"

using namespace Qt::StringLiterals;

QX_DESCRITOR(TMdfeMunCarrega, "DTO.MdfeMunCarrega", QX_PROPS_TMdfeMunCarrega, Tabela(u"localcarregamento"_s, u"localcarregamento"_s, u"lc"_s))
