/*
 * Fetches one TMdfeContratante by codcontratante; rows tied to a manifest are handled apart from
 * it, through TMdfeContratanteRel.
 */
#include "Controller.MdfeContratante.h"

#include "uControllerBase.h"

using namespace Qt::StringLiterals;

namespace ControllerMdfeContratante {

std::shared_ptr<iqxDAO<TMdfeContratante>> DAO()
{
    return ControllerBase::DAO<TMdfeContratante>();
}

std::unique_ptr<TMdfeContratante> Obter(qint32 codcontratante)
{
    return ControllerBase::ObterPor<TMdfeContratante>(u"codcontratante"_s, codcontratante);
}

} // namespace ControllerMdfeContratante
