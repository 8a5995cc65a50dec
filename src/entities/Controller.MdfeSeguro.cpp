/*
 * Reads the insurance rows of one manifest by handing TMdfeSeguro and the column codmdfe to the
 * generic helpers in ControllerBase, which do the database work.
 */
#include "Controller.MdfeSeguro.h"

#include "uControllerBase.h"

using namespace Qt::StringLiterals;

namespace ControllerMdfeSeguro {

std::shared_ptr<iqxDAO<TMdfeSeguro>> DAO()
{
    return ControllerBase::DAO<TMdfeSeguro>();
}

// Filters by the manifest's code, not by the row's own key, so one call can return several rows.
std::unique_ptr<TObjectList<TMdfeSeguro>> Listar(qint32 codmdfe)
{
    return ControllerBase::ListarPor<TMdfeSeguro>(u"codmdfe"_s, codmdfe);
}

} // namespace ControllerMdfeSeguro
