/*
 * Reads a single display flag from TConfiguracao2, treating it as optional: a missing row and a
 * thrown error both end as false.
 */
#include "Controller.Configuracao2.h"

#include "uControllerBase.h"

using namespace Qt::StringLiterals;

namespace ControllerConfiguracao2 {

std::shared_ptr<iqxDAO<TConfiguracao2>> DAO()
{
    return ControllerBase::DAO<TConfiguracao2>();
}

bool ObterAlertaTelaCheia()
{
    try {
        std::shared_ptr<iqxDAO<TConfiguracao2>> dao = DAO();
        // Limits the query to the one column needed.
        dao->Campos({u"pdv_alerta_tela_cheia"_s}).Find(1);
        if (dao->Itens().IsEmpty())
            return false;
        return dao->First()->Pdv_Alerta_Tela_Cheia;
    } catch (...) {
        return false;
    }
}

} // namespace ControllerConfiguracao2
