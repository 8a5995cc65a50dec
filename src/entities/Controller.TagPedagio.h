#pragma once

#include "DTO.TagPedagio.h"
#include "qxInterface.h"

#include <memory>

// TTagPedagio through the main connection: each operation uses a data-access object of its own.
// Results are new objects the caller owns; database failures are thrown.
namespace ControllerTagPedagio {

std::shared_ptr<iqxDAO<TTagPedagio>> DAO();
// The row whose codtagpedagio is the value; a blank entity (key 0) when there is none.
std::unique_ptr<TTagPedagio> Obter(qint32 codtagpedagio);

} // namespace ControllerTagPedagio
