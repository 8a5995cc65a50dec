/*
 * Finds the issuing company for a company identifier; the AddEmpresaID filter has to be set before
 * Find runs the query.
 */
#include "Controller.EmitenteDFe.h"

#include "uControllerBase.h"

using namespace Qt::StringLiterals;

namespace ControllerEmitenteDFe {

std::shared_ptr<iqxDAO<TEmitenteDFe>> DAO()
{
    return ControllerBase::DAO<TEmitenteDFe>();
}

std::unique_ptr<TEmitenteDFe> Obter(qint32 empresaId)
{
    std::shared_ptr<iqxDAO<TEmitenteDFe>> dao = DAO();
    dao->AddEmpresaID(empresaId).Find(1);
    return dao->First();
}

} // namespace ControllerEmitenteDFe
