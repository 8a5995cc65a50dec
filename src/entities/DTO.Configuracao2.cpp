/*
 * Ties TConfiguracao2 to its table, whose name depends on the database.
 */
#include "DTO.Configuracao2.h"

using namespace Qt::StringLiterals;

QX_DESCRITOR(TConfiguracao2, "DTO.Configuracao2", QX_PROPS_TConfiguracao2, Tabela(u"configuracao2"_s, u"config_empresas"_s))
