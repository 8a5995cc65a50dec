#pragma once

#include "Exception.h"

#include <QString>

#include <exception>

// The text of any exception: our own keep theirs as QString, others give what().
inline QString TextoDaExcecao(const std::exception &e)
{
    if (const auto *nossa = dynamic_cast<const Exception *>(&e))
        return nossa->Message();
    return QString::fromUtf8(e.what());
}
