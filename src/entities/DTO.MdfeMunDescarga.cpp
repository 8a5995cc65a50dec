/*
 * Builds the TMdfeMunDescarga descriptor from its property list, for table
 * municipiodescarregamento.
 */
#include "DTO.MdfeMunDescarga.h"

using namespace Qt::StringLiterals;

QX_DESCRITOR(TMdfeMunDescarga, "DTO.MdfeMunDescarga", QX_PROPS_TMdfeMunDescarga, Tabela(u"municipiodescarregamento"_s, u"municipiodescarregamento"_s, u"md"_s))
