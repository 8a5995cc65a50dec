/*
 * Fetches a single TModeloSerie by its key through the generic lookup in ControllerBase.
 */
#include "Controller.ModeloSerie.h"

#include "uControllerBase.h"

using namespace Qt::StringLiterals;

namespace ControllerModeloSerie {

std::shared_ptr<iqxDAO<TModeloSerie>> DAO()
{
    return ControllerBase::DAO<TModeloSerie>();
}

// A miss is not an error here: the caller gets an object either way and has to check its key
// before relying on the other fields.
std::unique_ptr<TModeloSerie> Obter(qint32 codmodeloserie)
{
    return ControllerBase::ObterPor<TModeloSerie>(u"codmodeloserie"_s, codmodeloserie, 1);
}

} // namespace ControllerModeloSerie
