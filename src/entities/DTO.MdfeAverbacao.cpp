/*
 * Binds the endorsement fields to table averbacaoseguro, alias av.
 */
#include "DTO.MdfeAverbacao.h"

using namespace Qt::StringLiterals;

QX_DESCRITOR(TMdfeAverbacao, "DTO.MdfeAverbacao", QX_PROPS_TMdfeAverbacao, Tabela(u"averbacaoseguro"_s, u"averbacaoseguro"_s, u"av"_s))
