/*
 * Builds the TTagPedagio descriptor from its property list, for table tag_pedagio.
 */
#include "DTO.TagPedagio.h"

using namespace Qt::StringLiterals;

QX_DESCRITOR(TTagPedagio, "DTO.TagPedagio", QX_PROPS_TTagPedagio, Tabela(u"tag_pedagio"_s, u"tag_pedagio"_s, u"tp"_s))
