/*
 * Builds the TNfe descriptor from its property list, for table nfe.
 */
#include "DTO.Nfe.h"

using namespace Qt::StringLiterals;

QX_DESCRITOR(TNfe, "DTO.Nfe", QX_PROPS_TNfe, Tabela(u"nfe"_s, u""_s, u"n"_s))
