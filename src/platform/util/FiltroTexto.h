#pragma once

#include <QString>

// Accented Latin letters become their plain letters ("São João" -> "Sao Joao"); every other
// character is kept.
QString RemoverAcentos(const QString &texto);

// The text as the 8-bit Windows code page (1252) carries it: characters it cannot hold
// become "?".
QString FiltrarWindows1252(const QString &texto);

// Text limited to U+0000..U+00FF, the range the fiscal schemas accept: the typographic
// characters of Windows-1252 become their plain forms (quotes, dashes, "..." and so on),
// letters outside the range lose their accents, anything else becomes "?".
QString FiltrarLatin1(const QString &texto);

// Only the digits 0-9 of the text, in order.
QString SomenteNumeros(const QString &texto);

// True when the text is not empty and holds only the digits 0-9.
bool SoDigitos(QStringView texto);

// True for the letters A-Z, a-z and the digits 0-9.
bool EhLetraOuDigitoAscii(QChar c);
// True when the text is not empty and holds only such letters and digits.
bool SoLetrasENumeros(QStringView texto);
// Only the letters A-Z, a-z and the digits 0-9 of the text, in order.
QString SomenteLetrasENumeros(const QString &texto);
