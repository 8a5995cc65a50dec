/*
 * Lists the TMdfeAutXml rows belonging to one manifest by an equality search on codmdfe, delegated
 * to the ControllerBase templates.
 */
#include "Controller.MdfeAutXml.h"

#include "uControllerBase.h"

using namespace Qt::StringLiterals;

namespace ControllerMdfeAutXml {

std::shared_ptr<iqxDAO<TMdfeAutXml>> DAO()
{
    return ControllerBase::DAO<TMdfeAutXml>();
}

std::unique_ptr<TObjectList<TMdfeAutXml>> Listar(qint32 codmdfe)
{
    return ControllerBase::ListarPor<TMdfeAutXml>(u"codmdfe"_s, codmdfe);
}

} // namespace ControllerMdfeAutXml
