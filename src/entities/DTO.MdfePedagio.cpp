/*
 * Builds the TMdfePedagio descriptor from its property list, for table pedagio.
 */
#include "DTO.MdfePedagio.h"

using namespace Qt::StringLiterals;

QX_DESCRITOR(TMdfePedagio, "DTO.MdfePedagio", QX_PROPS_TMdfePedagio, Tabela(u"pedagio"_s, u"pedagio"_s, u"p"_s))
