#pragma once

#include <QString>

// What stands in place of a secret in saved and mailed texts.
inline const QString kSegredoOculto = QStringLiteral("********");

// The text with the contents of every Senha, Token and Integrador element (any namespace
// prefix, any letter case, with or without attributes) replaced by kSegredoOculto; empty
// elements stay as they are. For every text the CIOT component saves or mails.
QString OcultarSegredosCIOT(const QString &texto);
