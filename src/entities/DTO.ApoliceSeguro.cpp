/*
 * Ties the TApoliceSeguro property list to the table apolice_seguro, named alike for both
 * databases.
 */
#include "DTO.ApoliceSeguro.h"

using namespace Qt::StringLiterals;

QX_DESCRITOR(TApoliceSeguro, "DTO.ApoliceSeguro", QX_PROPS_TApoliceSeguro, Tabela(u"apolice_seguro"_s, u"apolice_seguro"_s, u"ap"_s))
