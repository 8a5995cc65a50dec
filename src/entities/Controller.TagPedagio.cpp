/*
 * Fetches a single TTagPedagio by its key through the generic lookup in ControllerBase.
 */
#include "Controller.TagPedagio.h"

#include "uControllerBase.h"

using namespace Qt::StringLiterals;

namespace ControllerTagPedagio {

std::shared_ptr<iqxDAO<TTagPedagio>> DAO()
{
    return ControllerBase::DAO<TTagPedagio>();
}

// Since a miss returns a blank entity instead of a null pointer, check the key of the result to
// know whether the tag exists.
std::unique_ptr<TTagPedagio> Obter(qint32 codtagpedagio)
{
    return ControllerBase::ObterPor<TTagPedagio>(u"codtagpedagio"_s, codtagpedagio);
}

} // namespace ControllerTagPedagio
