/*
 * Ties the TCiotConfiguracao property list to the table ciot_configuracao, named alike for both
 * databases.
 */
#include "DTO.CiotConfiguracao.h"

using namespace Qt::StringLiterals;

QX_DESCRITOR(TCiotConfiguracao, "DTO.CiotConfiguracao", QX_PROPS_TCiotConfiguracao,
             Tabela(u"ciot_configuracao"_s, u"ciot_configuracao"_s, u"cc"_s))
