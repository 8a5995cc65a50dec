/*
 * Ties TCidade to its table, which is cidade on PostgreSQL and cidades on MySQL; the columns
 * differ too, for example codcidade against id.
 */
#include "DTO.Cidade.h"

using namespace Qt::StringLiterals;

QX_DESCRITOR(TCidade, "DTO.Cidade", QX_PROPS_TCidade, Tabela(u"cidade"_s, u"cidades"_s, u"cid"_s))
