#pragma once

#include <QString>

// The application title: the login's caption and the start of the main window's caption.
// It is not set as Qt's display name, which the window system would append to every caption.
inline QString TituloAplicacao()
{
    return QStringLiteral("Pandrivel MDF-e");
}
