/*
 * Fetches one TMdfeInstituicaoPagamento by its codinstituicaopagamento column; a caller tells a
 * missing row by the blank entity's key, not by a null pointer.
 */
#include "Controller.MdfeInstituicaoPagamento.h"

#include "uControllerBase.h"

using namespace Qt::StringLiterals;

namespace ControllerMdfeInstituicaoPagamento {

std::shared_ptr<iqxDAO<TMdfeInstituicaoPagamento>> DAO()
{
    return ControllerBase::DAO<TMdfeInstituicaoPagamento>();
}

std::unique_ptr<TMdfeInstituicaoPagamento> Obter(qint32 codinstituicaopagamento)
{
    return ControllerBase::ObterPor<TMdfeInstituicaoPagamento>(u"codinstituicaopagamento"_s, codinstituicaopagamento);
}

} // namespace ControllerMdfeInstituicaoPagamento
