#pragma once

#include <QString>

// Decodes the character and entity references of XML text in one pass: the five XML
// entities, decimal and hexadecimal character references and the named Latin-1 letters and
// signs ("&aacute;", "&ccedil;", "&nbsp;" ...). The content of a CDATA section is taken
// literally, without its markers. A reference that is unknown, unterminated or names no
// valid character is kept as written. "&amp;lt;" gives "&lt;": nothing is decoded twice.
// Linear in the text, whatever it holds.
QString DecodificarEntidadesXml(const QString &texto);
// The same, adding to passos the characters it looked at.
QString DecodificarEntidadesXml(const QString &texto, qint64 &passos);
