/*
 * Builds the TMdfeUfPercurso descriptor from its property list, for table ufspercurso.
 */
#include "DTO.MdfeUfPercurso.h"

using namespace Qt::StringLiterals;

QX_DESCRITOR(TMdfeUfPercurso, "DTO.MdfeUfPercurso", QX_PROPS_TMdfeUfPercurso, Tabela(u"ufspercurso"_s, u"ufspercurso"_s, u"up"_s))
