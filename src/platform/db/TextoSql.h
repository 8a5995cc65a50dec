#pragma once

#include <QString>

// Throws Exception when the text holds a NUL character: no server keeps one in a text, and
// on its way there it would cut the statement short.
void RecusaCaractereNulo(const QString &texto);

// The QPSQL connect option that makes a session read '...' texts as standard strings (a
// backslash is a plain character) whatever the server, database or role set; a startup
// option outranks those settings. Every PostgreSQL handle of the program opens with it.
QString OpcaoTextosPadraoPg();
