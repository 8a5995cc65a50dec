/*
 * Fetches a single TMdfeVeiculo by its key, leaving the query and the building of the entity to
 * ControllerBase.
 */
#include "Controller.MdfeVeiculo.h"

#include "uControllerBase.h"

using namespace Qt::StringLiterals;

namespace ControllerMdfeVeiculo {

std::shared_ptr<iqxDAO<TMdfeVeiculo>> DAO()
{
    return ControllerBase::DAO<TMdfeVeiculo>();
}

// Callers tell a missing vehicle from a stored one by the key of the result, since a miss also
// yields an object.
std::unique_ptr<TMdfeVeiculo> Obter(qint32 codveiculomdfe)
{
    return ControllerBase::ObterPor<TMdfeVeiculo>(u"codveiculomdfe"_s, codveiculomdfe);
}

} // namespace ControllerMdfeVeiculo
