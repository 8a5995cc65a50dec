/*
 * Builds the TMdfeXml descriptor from its property list, for table xmlmdfe.
 */
#include "DTO.MdfeXml.h"

using namespace Qt::StringLiterals;

QX_DESCRITOR(TMdfeXml, "DTO.MdfeXml", QX_PROPS_TMdfeXml, Tabela(u"xmlmdfe"_s, u"xmlmdfe"_s, u"xm"_s))
