/*
 * Lists the TMdfeCondutorRel rows of a manifest by codmdfe and saves single rows, with both the
 * search and the write delegated to ControllerBase.
 */
#include "Controller.MdfeCondutorRel.h"

#include "uControllerBase.h"

using namespace Qt::StringLiterals;

namespace ControllerMdfeCondutorRel {

std::shared_ptr<iqxDAO<TMdfeCondutorRel>> DAO()
{
    return ControllerBase::DAO<TMdfeCondutorRel>();
}

std::unique_ptr<TObjectList<TMdfeCondutorRel>> Listar(qint32 codmdfe)
{
    return ControllerBase::ListarPor<TMdfeCondutorRel>(u"codmdfe"_s, codmdfe);
}

void Gravar(TMdfeCondutorRel &entidade)
{
    ControllerBase::Gravar(entidade);
}

} // namespace ControllerMdfeCondutorRel
