/*
 * Builds the TMdfeVeiculo descriptor from its property list, for table veiculomdfe.
 */
#include "DTO.MdfeVeiculo.h"

using namespace Qt::StringLiterals;

QX_DESCRITOR(TMdfeVeiculo, "DTO.MdfeVeiculo", QX_PROPS_TMdfeVeiculo, Tabela(u"veiculomdfe"_s, u"veiculomdfe"_s, u"vm"_s))
