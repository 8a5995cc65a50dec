/*
 * Looks up one TApoliceSeguro row by matching the codapolice column, leaving the query itself to
 * the ControllerBase templates.
 */
#include "Controller.ApoliceSeguro.h"

#include "uControllerBase.h"

using namespace Qt::StringLiterals;

namespace ControllerApoliceSeguro {

std::shared_ptr<iqxDAO<TApoliceSeguro>> DAO()
{
    return ControllerBase::DAO<TApoliceSeguro>();
}

std::unique_ptr<TApoliceSeguro> Obter(qint32 codapolice)
{
    return ControllerBase::ObterPor<TApoliceSeguro>(u"codapolice"_s, codapolice);
}

} // namespace ControllerApoliceSeguro
