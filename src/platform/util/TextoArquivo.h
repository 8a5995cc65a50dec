#pragma once

#include <QByteArray>
#include <QString>

// Text files the program reads may be UTF-8 (with or without a BOM) or Windows-1252.
// Bytes that are not valid UTF-8 are read as Windows-1252.
QString DecodificaTextoArquivo(const QByteArray &bytes);

QString Cp1252ParaTexto(const QByteArray &bytes);
bool EhUtf8Valido(const QByteArray &bytes);
