/*
 * Loads a TMdfe row by its codmdfe column and saves one, both through the templates shared in
 * ControllerBase.
 */
#include "Controller.Mdfe.h"

#include "uControllerBase.h"

using namespace Qt::StringLiterals;

namespace ControllerMdfe {

std::shared_ptr<iqxDAO<TMdfe>> DAO()
{
    return ControllerBase::DAO<TMdfe>();
}

std::unique_ptr<TMdfe> Obter(qint32 codmdfe)
{
    return ControllerBase::ObterPor<TMdfe>(u"codmdfe"_s, codmdfe);
}

void Gravar(TMdfe &entidade)
{
    ControllerBase::Gravar(entidade);
}

} // namespace ControllerMdfe
