/*
 * Binds the payment group fields to table mdfe_infpag, alias ip.
 */
#include "DTO.MdfeInfPag.h"

using namespace Qt::StringLiterals;

QX_DESCRITOR(TMdfeInfPag, "DTO.MdfeInfPag", QX_PROPS_TMdfeInfPag, Tabela(u"mdfe_infpag"_s, u"mdfe_infpag"_s, u"ip"_s))
