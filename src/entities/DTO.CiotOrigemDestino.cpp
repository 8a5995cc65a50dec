/*
 * Ties the TCiotOrigemDestino property list to the table ciot_origemdestino, named alike for both
 * databases.
 */
#include "DTO.CiotOrigemDestino.h"

using namespace Qt::StringLiterals;

QX_DESCRITOR(TCiotOrigemDestino, "DTO.CiotOrigemDestino", QX_PROPS_TCiotOrigemDestino,
             Tabela(u"ciot_origemdestino"_s, u"ciot_origemdestino"_s, u"cd"_s))
