/*
 * Lists the TMdfePedagio rows of one manifest by its codmdfe, with the search itself carried out
 * by ControllerBase.
 */
#include "Controller.MdfePedagio.h"

#include "uControllerBase.h"

using namespace Qt::StringLiterals;

namespace ControllerMdfePedagio {

std::shared_ptr<iqxDAO<TMdfePedagio>> DAO()
{
    return ControllerBase::DAO<TMdfePedagio>();
}

std::unique_ptr<TObjectList<TMdfePedagio>> Listar(qint32 codmdfe)
{
    return ControllerBase::ListarPor<TMdfePedagio>(u"codmdfe"_s, codmdfe);
}

} // namespace ControllerMdfePedagio
