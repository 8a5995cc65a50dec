/*
 * Lists TMdfeAverbacao rows through their codseguromdfe column, so they are reached from an
 * insurance row and not directly from the manifest.
 */
#include "Controller.MdfeAverbacao.h"

#include "uControllerBase.h"

using namespace Qt::StringLiterals;

namespace ControllerMdfeAverbacao {

std::shared_ptr<iqxDAO<TMdfeAverbacao>> DAO()
{
    return ControllerBase::DAO<TMdfeAverbacao>();
}

std::unique_ptr<TObjectList<TMdfeAverbacao>> ListarPorSeguro(qint32 codseguromdfe)
{
    return ControllerBase::ListarPor<TMdfeAverbacao>(u"codseguromdfe"_s, codseguromdfe);
}

} // namespace ControllerMdfeAverbacao
