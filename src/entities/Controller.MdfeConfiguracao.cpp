/*
 * Reads the TMdfeConfiguracao row, filtered by company only on request.
 */
#include "Controller.MdfeConfiguracao.h"

#include "uControllerBase.h"

using namespace Qt::StringLiterals;

namespace ControllerMdfeConfiguracao {

std::shared_ptr<iqxDAO<TMdfeConfiguracao>> DAO()
{
    return ControllerBase::DAO<TMdfeConfiguracao>();
}

std::unique_ptr<TMdfeConfiguracao> Obter(qint32 empresaId)
{
    TCamposValor condicoes;
    // An identifier of 0 or less leaves the conditions empty, so the first row of any company is
    // taken.
    if (empresaId > 0)
        condicoes.append(NovoCampoValor(u"empresa_id"_s, empresaId, twIgual));
    return ControllerBase::Busca<TMdfeConfiguracao>(condicoes, 0)->First();
}

} // namespace ControllerMdfeConfiguracao
