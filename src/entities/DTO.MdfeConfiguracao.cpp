/*
 * Binds the issuing configuration to table configuracaomdfe, alias cm.
 */
#include "DTO.MdfeConfiguracao.h"

using namespace Qt::StringLiterals;

QX_DESCRITOR(TMdfeConfiguracao, "DTO.MdfeConfiguracao", QX_PROPS_TMdfeConfiguracao, Tabela(u"configuracaomdfe"_s, u"configuracaomdfe"_s, u"cm"_s))
