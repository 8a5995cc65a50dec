/*
 * Fetches a TCidade row by its codcidade column, with connection and query handling left to
 * ControllerBase.
 */
#include "Controller.Cidade.h"

#include "uControllerBase.h"

using namespace Qt::StringLiterals;

namespace ControllerCidade {

std::shared_ptr<iqxDAO<TCidade>> DAO()
{
    return ControllerBase::DAO<TCidade>();
}

std::unique_ptr<TCidade> Obter(qint32 codcidade)
{
    return ControllerBase::ObterPor<TCidade>(u"codcidade"_s, codcidade);
}

} // namespace ControllerCidade
