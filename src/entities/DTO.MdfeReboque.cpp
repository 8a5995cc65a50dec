/*
 * Builds the TMdfeReboque descriptor for link table veiculonomdfe, not register veiculomdfe.
 */
#include "DTO.MdfeReboque.h"

using namespace Qt::StringLiterals;

QX_DESCRITOR(TMdfeReboque, "DTO.MdfeReboque", QX_PROPS_TMdfeReboque, Tabela(u"veiculonomdfe"_s, u"veiculonomdfe"_s, u"vnm"_s))
