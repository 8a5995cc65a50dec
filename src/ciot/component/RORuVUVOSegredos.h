#pragma once

#include <QString>

#include <optional>

// What stands in place of a secret in saved and mailed texts.
inline const QString kSegredoOculto = QStringLiteral("********");

// The text with the contents of every Senha, Token, Integrador, Password and SenhaCertificado
// element (any namespace prefix, any letter case, with or without attributes; up to its own end
// tag, elements of the same name inside counted) and the values of attributes of those names,
// quoted or not, replaced by kSegredoOculto; empty elements stay as they are. Names are read with
// every XML name character; a tag ends after its quoted values; CDATA sections, comments and
// processing instructions hold no markup wherever they stand (what looks like a secret in one
// outside a secret is hidden too, or its whole text when it cannot be told apart).
// For every text the CIOT component saves or mails. Work is linear in the text. Throws
// Exception naming the reason when a secret cannot be told apart from the rest (an element
// without its end tag, a tag or attribute without its end): such a text must not be kept.
QString OcultarSegredosCIOT(const QString &texto);

// The text with its secrets hidden, to be kept as `destino` ("O arquivo x.xml"); when they
// cannot be hidden, nullopt after the error log says that it was left out and why.
std::optional<QString> TextoSemSegredosParaGravar(const QString &texto, const QString &destino);
