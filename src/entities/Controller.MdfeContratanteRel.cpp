/*
 * Lists the TMdfeContratanteRel rows of one manifest, selecting them by codmdfe through the list
 * template that ControllerBase provides.
 */
#include "Controller.MdfeContratanteRel.h"

#include "uControllerBase.h"

using namespace Qt::StringLiterals;

namespace ControllerMdfeContratanteRel {

std::shared_ptr<iqxDAO<TMdfeContratanteRel>> DAO()
{
    return ControllerBase::DAO<TMdfeContratanteRel>();
}

std::unique_ptr<TObjectList<TMdfeContratanteRel>> Listar(qint32 codmdfe)
{
    return ControllerBase::ListarPor<TMdfeContratanteRel>(u"codmdfe"_s, codmdfe);
}

} // namespace ControllerMdfeContratanteRel
