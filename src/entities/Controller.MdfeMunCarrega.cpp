/*
 * Lists the TMdfeMunCarrega rows of one manifest, matching codmdfe through the list template that
 * ControllerBase supplies for each entity.
 */
#include "Controller.MdfeMunCarrega.h"

#include "uControllerBase.h"

using namespace Qt::StringLiterals;

namespace ControllerMdfeMunCarrega {

std::shared_ptr<iqxDAO<TMdfeMunCarrega>> DAO()
{
    return ControllerBase::DAO<TMdfeMunCarrega>();
}

std::unique_ptr<TObjectList<TMdfeMunCarrega>> Listar(qint32 codmdfe)
{
    return ControllerBase::ListarPor<TMdfeMunCarrega>(u"codmdfe"_s, codmdfe);
}

} // namespace ControllerMdfeMunCarrega
