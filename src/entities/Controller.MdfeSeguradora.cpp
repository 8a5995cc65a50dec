/*
 * Fetches one TMdfeSeguradora row by its codseguradora column, handing both the data-access object
 * and the search to ControllerBase.
 */
#include "Controller.MdfeSeguradora.h"

#include "uControllerBase.h"

using namespace Qt::StringLiterals;

namespace ControllerMdfeSeguradora {

std::shared_ptr<iqxDAO<TMdfeSeguradora>> DAO()
{
    return ControllerBase::DAO<TMdfeSeguradora>();
}

std::unique_ptr<TMdfeSeguradora> Obter(qint32 codseguradora)
{
    return ControllerBase::ObterPor<TMdfeSeguradora>(u"codseguradora"_s, codseguradora);
}

} // namespace ControllerMdfeSeguradora
