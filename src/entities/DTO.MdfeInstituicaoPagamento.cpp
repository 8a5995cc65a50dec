/*
 * Binds the payment institution register's fields to table instituicao_pagamento, alias ip.
 */
#include "DTO.MdfeInstituicaoPagamento.h"

using namespace Qt::StringLiterals;

QX_DESCRITOR(TMdfeInstituicaoPagamento, "DTO.MdfeInstituicaoPagamento", QX_PROPS_TMdfeInstituicaoPagamento, Tabela(u"instituicao_pagamento"_s, u"instituicao_pagamento"_s, u"ip"_s))
