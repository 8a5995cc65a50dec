#pragma once

#include <QString>

// What stands in place of a secret in saved and mailed texts.
inline const QString kSegredoOculto = QStringLiteral("********");

// The text with its secrets hidden, for every CIOT text the program stores, saves, logs or mails.
// Secrets are found by the readers the program reads such texts with: the JSON reader (values of
// keys that name a password, token or secret, "pwd" and "pass" too, any letter case, become
// "***") and libxml2 without network, entity expansion or DTD loading, reading the text as a
// document or, failing that, as the content of an element (the contents of Senha, Token,
// Integrador, Password and SenhaCertificado elements and the values of attributes of those
// names, any prefix and letter case, become kSegredoOculto; empty ones stay). What either
// reader finds is hidden. A comment, processing instruction or CDATA section that names a
// secret is read the same way, or hidden whole when it does not read; an internal DTD subset
// that names a secret or declares an entity is hidden whole. Names are compared as the program's
// XML reader makes them (NomeXml: a leading byte-order mark goes). A text that opens as JSON ("{"
// or "[" after blanks and byte-order marks) is the JSON reader's, which skips one leading mark:
// what it read keeps its secrets hidden and each of its strings whose text opens as JSON or holds
// markup masked as a text of its own, re-escaped (eight strings deep; deeper ones hidden whole);
// what it did not read becomes kSegredoOculto, however it reads as markup (a text it read
// nothing of, as after two marks, is hidden whole). A string whose text is itself one JSON string
// is read through to that string's text. JSON the XML reader decodes from an element's text, a
// CDATA section or an attribute value is masked the same way and written back as it was carried;
// once a piece of an element's text opens as JSON that does not read whole, the rest of that
// element's text is hidden. Any other text that the XML reader does not
// read whole (markup that ends before the text does, as at a NUL after the root, included) keeps
// what it read, its secrets hidden, and the rest (from the start of a secret left open) becomes
// kSegredoOculto. Everything else stays byte for byte.
QString OcultarSegredosCIOT(const QString &texto);
