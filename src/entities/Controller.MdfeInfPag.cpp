/*
 * Lists the TMdfeInfPag rows of a manifest by codmdfe, using the list template that ControllerBase
 * shares between entities.
 */
#include "Controller.MdfeInfPag.h"

#include "uControllerBase.h"

using namespace Qt::StringLiterals;

namespace ControllerMdfeInfPag {

std::shared_ptr<iqxDAO<TMdfeInfPag>> DAO()
{
    return ControllerBase::DAO<TMdfeInfPag>();
}

std::unique_ptr<TObjectList<TMdfeInfPag>> Listar(qint32 codmdfe)
{
    return ControllerBase::ListarPor<TMdfeInfPag>(u"codmdfe"_s, codmdfe);
}

} // namespace ControllerMdfeInfPag
