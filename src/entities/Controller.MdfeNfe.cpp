/*
 * Lists the TMdfeNfe rows of a manifest, as a whole or narrowed to one city.
 */
#include "Controller.MdfeNfe.h"

#include "uControllerBase.h"

using namespace Qt::StringLiterals;

namespace ControllerMdfeNfe {

std::shared_ptr<iqxDAO<TMdfeNfe>> DAO()
{
    return ControllerBase::DAO<TMdfeNfe>();
}

std::unique_ptr<TObjectList<TMdfeNfe>> Listar(qint32 codmdfe)
{
    return ControllerBase::ListarPor<TMdfeNfe>(u"codmdfe"_s, codmdfe);
}

std::unique_ptr<TObjectList<TMdfeNfe>> ListarPorCidade(qint32 codmdfe, qint32 codcidade)
{
    // The city alone would also match rows of other manifests, hence the second condition on
    // codmdfe.
    return ControllerBase::ListarPor<TMdfeNfe>({NovoCampoValor(u"codmdfe"_s, codmdfe, twIgual), NovoCampoValor(u"codcidade"_s, codcidade, twIgual)});
}

} // namespace ControllerMdfeNfe
