/*
 * Lists the TMdfeReboque rows attached to one manifest, selected by codmdfe through the list
 * template in ControllerBase.
 */
#include "Controller.MdfeReboque.h"

#include "uControllerBase.h"

using namespace Qt::StringLiterals;

namespace ControllerMdfeReboque {

std::shared_ptr<iqxDAO<TMdfeReboque>> DAO()
{
    return ControllerBase::DAO<TMdfeReboque>();
}

std::unique_ptr<TObjectList<TMdfeReboque>> Listar(qint32 codmdfe)
{
    return ControllerBase::ListarPor<TMdfeReboque>(u"codmdfe"_s, codmdfe);
}

} // namespace ControllerMdfeReboque
