/*
 * Loads and saves the TCiotConfiguracao row; loading searches without conditions, so the company
 * passed in has no effect.
 */
#include "Controller.CiotConfiguracao.h"

#include "uControllerBase.h"

namespace ControllerCiotConfiguracao {

std::shared_ptr<iqxDAO<TCiotConfiguracao>> DAO()
{
    return ControllerBase::DAO<TCiotConfiguracao>();
}

std::unique_ptr<TCiotConfiguracao> Obter(qint32)
{
    const auto dao = ControllerBase::Busca<TCiotConfiguracao>({}, 0);
    if (dao->Itens().IsEmpty())
        return nullptr;
    // Extracting from the copied list gives the caller a row independent of the local dao.
    return dao->ItensCopia()->Extract(0);
}

void Salvar(TCiotConfiguracao &configuracao)
{
    ControllerBase::Gravar(configuracao);
}

} // namespace ControllerCiotConfiguracao
