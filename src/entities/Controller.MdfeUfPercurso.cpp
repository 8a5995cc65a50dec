/*
 * Reads the route-state rows of one manifest by handing TMdfeUfPercurso and the column codmdfe to
 * the generic helpers in ControllerBase.
 */
#include "Controller.MdfeUfPercurso.h"

#include "uControllerBase.h"

using namespace Qt::StringLiterals;

namespace ControllerMdfeUfPercurso {

std::shared_ptr<iqxDAO<TMdfeUfPercurso>> DAO()
{
    return ControllerBase::DAO<TMdfeUfPercurso>();
}

// The column name is plain text that the compiler cannot check, so it has to change together with
// the column in the entity's property list.
std::unique_ptr<TObjectList<TMdfeUfPercurso>> Listar(qint32 codmdfe)
{
    return ControllerBase::ListarPor<TMdfeUfPercurso>(u"codmdfe"_s, codmdfe);
}

} // namespace ControllerMdfeUfPercurso
