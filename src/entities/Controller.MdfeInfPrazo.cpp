/*
 * Lists TMdfeInfPrazo rows by codmdfe_infpag, so a caller needs the key of the payment row, not
 * that of the manifest.
 */
#include "Controller.MdfeInfPrazo.h"

#include "uControllerBase.h"

using namespace Qt::StringLiterals;

namespace ControllerMdfeInfPrazo {

std::shared_ptr<iqxDAO<TMdfeInfPrazo>> DAO()
{
    return ControllerBase::DAO<TMdfeInfPrazo>();
}

std::unique_ptr<TObjectList<TMdfeInfPrazo>> ListarPorInfPag(qint32 codmdfe_infpag)
{
    return ControllerBase::ListarPor<TMdfeInfPrazo>(u"codmdfe_infpag"_s, codmdfe_infpag);
}

} // namespace ControllerMdfeInfPrazo
