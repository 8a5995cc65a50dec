/*
 * Binds the manifest-to-driver link to table condutornomdfe, alias cnm.
 */
#include "DTO.MdfeCondutorRel.h"

using namespace Qt::StringLiterals;

QX_DESCRITOR(TMdfeCondutorRel, "DTO.MdfeCondutorRel", QX_PROPS_TMdfeCondutorRel, Tabela(u"condutornomdfe"_s, u"condutornomdfe"_s, u"cnm"_s))
