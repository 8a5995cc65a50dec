/*
 * Lists the TMdfeMunDescarga rows of one manifest, found by an equality match on codmdfe that
 * ControllerBase turns into a query.
 */
#include "Controller.MdfeMunDescarga.h"

#include "uControllerBase.h"

using namespace Qt::StringLiterals;

namespace ControllerMdfeMunDescarga {

std::shared_ptr<iqxDAO<TMdfeMunDescarga>> DAO()
{
    return ControllerBase::DAO<TMdfeMunDescarga>();
}

std::unique_ptr<TObjectList<TMdfeMunDescarga>> Listar(qint32 codmdfe)
{
    return ControllerBase::ListarPor<TMdfeMunDescarga>(u"codmdfe"_s, codmdfe);
}

} // namespace ControllerMdfeMunDescarga
