#include "Controller.MdfeXml.h"

#include "uControllerBase.h"

using namespace Qt::StringLiterals;

namespace ControllerMdfeXml {

std::shared_ptr<iqxDAO<TMdfeXml>> DAO()
{
    return ControllerBase::DAO<TMdfeXml>();
}

std::unique_ptr<TMdfeXml> Obter(qint32 codmdfe)
{
    return ControllerBase::ObterPor<TMdfeXml>(u"codmdfe"_s, codmdfe);
}

void Gravar(TMdfeXml &entidade)
{
    ControllerBase::Gravar(entidade);
}

void AtualizarStatus(qint32 codmdfe, const QString &status)
{
    DAO()->Update({NovoCampoValor(u"status"_s, status, twIgual)}, {NovoCampoValor(u"codmdfe"_s, codmdfe, twIgual)});
}

} // namespace ControllerMdfeXml
