/*
 * Builds the TModeloSerie descriptor from its property list, for table modeloserie.
 */
#include "DTO.ModeloSerie.h"

using namespace Qt::StringLiterals;

QX_DESCRITOR(TModeloSerie, "DTO.ModeloSerie", QX_PROPS_TModeloSerie, Tabela(u"modeloserie"_s, u""_s, u"ms"_s))
