/*
 * Binds the manifest-to-contractor link to table mdfecontratante, alias mc.
 */
#include "DTO.MdfeContratanteRel.h"

using namespace Qt::StringLiterals;

QX_DESCRITOR(TMdfeContratanteRel, "DTO.MdfeContratanteRel", QX_PROPS_TMdfeContratanteRel, Tabela(u"mdfecontratante"_s, u"mdfecontratante"_s, u"mc"_s))
