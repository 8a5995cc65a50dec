#pragma once

#include <QByteArray>
#include <QString>

// Canonical XML 1.0 of a document, whitespace-only text dropped; empty when it does not parse.
QByteArray Canonico(const QByteArray &xml);

// Empty when the libxml2 document validates against the schema file, else the errors.
QString ErrosDeSchema(void *documentoLibxml, const QString &arquivoSchema);
