#pragma once

#include <QByteArray>
#include <QString>

// Validation of XML texts against the XSD files of a folder (libxml2, no network). Parsed
// schemas are kept for the rest of the test program.

// The validator's messages for the document; empty when it is valid (or the parser's
// message when the text is not well-formed XML).
QString ErrosXsd(const QByteArray &xml, const QString &arquivoSchema);

// The same for a document already parsed by libxml2 (an xmlDoc *).
QString ErrosXsdDoDocumento(void *documentoLibxml, const QString &arquivoSchema);

// The same for the first element of that local name, validated as the root of a document of
// its own (e.g. the modal group inside infModal, which the main schema skips). Says so when
// the element is missing.
QString ErrosXsdDoElemento(const QByteArray &xml, const QString &elemento, const QString &arquivoSchema);

// The canonical form (C14N 1.0, blanks between elements dropped) of an XML text, for comparing
// documents whatever their layout; empty when the text is not well-formed.
QByteArray CanonicoXml(const QByteArray &xml);
