#pragma once

#include <QApplication>

// The mouse cursor shown while a database statement runs on the main thread (the database
// components' own wait cursor until the main window makes it the hourglass). Installed for
// the whole program; a statement on another thread leaves the cursor alone.
void DefineCursorComandos(Qt::CursorShape forma);

// The program's application object. Before anything else it writes the carried libraries to
// disk (ExtrairDLLs with the prefix "DLL"). An exception that escapes an event handler or a
// slot run from the event loop is caught here: its message goes to the error log and is shown
// through the responder, and the loop goes on with the next event.
class TAplicacao : public QApplication
{
    Q_OBJECT

public:
    TAplicacao(int &argc, char **argv);

    bool notify(QObject *receptor, QEvent *evento) override;
};
