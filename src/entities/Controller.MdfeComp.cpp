/*
 * Lists TMdfeComp rows by codmdfe_infpag, which ties them to a payment row instead of to the
 * manifest itself.
 */
#include "Controller.MdfeComp.h"

#include "uControllerBase.h"

using namespace Qt::StringLiterals;

namespace ControllerMdfeComp {

std::shared_ptr<iqxDAO<TMdfeComp>> DAO()
{
    return ControllerBase::DAO<TMdfeComp>();
}

std::unique_ptr<TObjectList<TMdfeComp>> ListarPorInfPag(qint32 codmdfe_infpag)
{
    return ControllerBase::ListarPor<TMdfeComp>(u"codmdfe_infpag"_s, codmdfe_infpag);
}

} // namespace ControllerMdfeComp
