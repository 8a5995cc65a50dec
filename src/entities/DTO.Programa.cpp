/*
 * Builds the TPrograma descriptor from its property list, for table programas.
 */
#include "DTO.Programa.h"

using namespace Qt::StringLiterals;

QX_DESCRITOR(TPrograma, "DTO.Programa", QX_PROPS_TPrograma, Tabela(u"programas"_s, u""_s, u"p"_s))
