/*
 * Fetches the NF-e row of a sale, looking it up by the sale's code rather than by the NF-e's own
 * key.
 */
#include "Controller.Nfe.h"

#include "uControllerBase.h"

using namespace Qt::StringLiterals;

namespace ControllerNfe {

std::shared_ptr<iqxDAO<TNfe>> DAO()
{
    return ControllerBase::DAO<TNfe>();
}

std::unique_ptr<TNfe> Obter(qint32 codvenda)
{
    std::unique_ptr<TNfe> nfe = ControllerBase::ObterPor<TNfe>(u"codvenda"_s, codvenda, 1);
    // For a row that was found this repeats the value it was filtered by; for a blank entity it
    // supplies the link to the sale. With codvenda 42 and no row, the result has Codvenda 42 and
    // Codnfe 0, so test Codnfe, not Codvenda, to learn whether an NF-e exists.
    nfe->Codvenda = codvenda;
    return nfe;
}

} // namespace ControllerNfe
