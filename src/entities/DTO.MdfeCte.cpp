/*
 * Binds the transported CT-e fields to table ctemdfe, alias ctm.
 */
#include "DTO.MdfeCte.h"

using namespace Qt::StringLiterals;

QX_DESCRITOR(TMdfeCte, "DTO.MdfeCte", QX_PROPS_TMdfeCte, Tabela(u"ctemdfe"_s, u"ctemdfe"_s, u"ctm"_s))
