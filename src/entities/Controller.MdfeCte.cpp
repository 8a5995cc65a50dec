/*
 * Lists the TMdfeCte rows of a manifest, either all of them or those of one city.
 */
#include "Controller.MdfeCte.h"

#include "uControllerBase.h"

using namespace Qt::StringLiterals;

namespace ControllerMdfeCte {

std::shared_ptr<iqxDAO<TMdfeCte>> DAO()
{
    return ControllerBase::DAO<TMdfeCte>();
}

std::unique_ptr<TObjectList<TMdfeCte>> Listar(qint32 codmdfe)
{
    return ControllerBase::ListarPor<TMdfeCte>(u"codmdfe"_s, codmdfe);
}

std::unique_ptr<TObjectList<TMdfeCte>> ListarPorCidade(qint32 codmdfe, qint32 codcidade)
{
    // Both conditions must hold, since the same city can appear in other manifests.
    return ControllerBase::ListarPor<TMdfeCte>({NovoCampoValor(u"codmdfe"_s, codmdfe, twIgual), NovoCampoValor(u"codcidade"_s, codcidade, twIgual)});
}

} // namespace ControllerMdfeCte
