/*
 * Fetches one TMdfeCondutor by codcondutor; the rows tied to a manifest are handled separately,
 * through TMdfeCondutorRel.
 */
#include "Controller.MdfeCondutor.h"

#include "uControllerBase.h"

using namespace Qt::StringLiterals;

namespace ControllerMdfeCondutor {

std::shared_ptr<iqxDAO<TMdfeCondutor>> DAO()
{
    return ControllerBase::DAO<TMdfeCondutor>();
}

std::unique_ptr<TMdfeCondutor> Obter(qint32 codcondutor)
{
    return ControllerBase::ObterPor<TMdfeCondutor>(u"codcondutor"_s, codcondutor);
}

} // namespace ControllerMdfeCondutor
