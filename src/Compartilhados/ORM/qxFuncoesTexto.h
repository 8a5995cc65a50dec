#pragma once

#include <QString>

// A text made safe inside an SQL literal between single quotes: every quote is doubled; on
// MySQL every backslash is doubled too, on PostgreSQL (standard strings) it stays single.
QString EscapaTextoSQL(const QString &texto, bool pg);
// The whole SQL literal of the text, read the same whatever the session's
// standard_conforming_strings: a PostgreSQL text holding a backslash is written as E'...' with
// its backslashes doubled. Throws Exception for a text holding a NUL character.
QString LiteralTextoSQL(const QString &texto, bool pg);
// The text as a LIKE pattern that matches only itself: "\", "%" and "_" get a backslash (the
// default escape character of both servers) in front.
QString EscapaLike(const QString &texto);
// The LIKE pattern "%text%" that finds the text as it stands, as its SQL literal followed by
// " escape '!' ": "!" escapes "%", "_" and itself under an explicit ESCAPE clause that both
// servers read alike, whatever they make of backslashes.
QString LiteralContemSQL(const QString &texto, bool pg);

// True when the text has nothing but blanks and control characters (code points up to 32).
bool EmBranco(const QString &texto);
// The text without the blanks and control characters (code points up to 32) at either end.
QString AparaBrancos(const QString &texto);
// Only the letters A to Z become lower case; every other character stays as it is.
QString MinusculasAZ(QString texto);

// The first n characters; the whole text when n reaches its length, "" when n <= 0.
QString TextoEsquerda(const QString &texto, int n);

// 1-based position of the last occurrence of subTexto in texto, ignoring the case of A to Z;
// 0 when there is none or subTexto is empty.
int UltimaPosicao(const QString &subTexto, const QString &texto);

// Base64 (one line) of the gzip stream, level 9, of the text's UTF-8 bytes. Raises
// EZLibException on failure.
QString CompactarTexto(const QString &texto);
// The inverse; any failure gives the input back unchanged.
QString DescompactarTexto(const QString &texto);
