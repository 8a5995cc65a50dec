#pragma once

#include "Descritor.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>

// Files and folders the program keeps for the running user alone, read back only while they are
// still its own: nothing another user made, put or linked there is taken as the program's.

struct LeituraPropria
{
    enum class Estado {
        Ausente,  // nothing at the path
        Lido,     // bytes holds the file
        Recusado, // motivo says why it was not read
    };
    Estado estado = Estado::Ausente;
    QByteArray bytes;
    QString motivo;
};

// The file at `caminho` when it is a plain file of the running user of at most `maximo` bytes,
// opened without following a link (and never waiting on a named pipe); what stands there
// otherwise is refused with why, in the user's words ("é um link simbólico", "pertence a outro
// usuário", ...).
LeituraPropria LeArquivoProprio(const QString &caminho, qint64 maximo);

// The folder `caminho` as the running user's own, mode 0700: made so when missing (its parents
// too), and one of the user's that others may read or write is made 0700 (what others may have put
// in it is for its readers to judge, file by file: LeArquivoProprio). Empty when it is so;
// otherwise why it cannot be taken as the user's (a link, not a folder, another user's), and it is
// left as it is.
QString PastaPropria(const QString &caminho);

// Whether the lock (flock) on the open file `arquivo` is held only by running processes of the
// user's own, as /proc/locks names the one that took each (true when it cannot be read). Otherwise
// it is held by another user's, or through a descriptor kept after the process that took it ended:
// a wait on it would last as long as someone else wishes.
bool TravadoPeloProprioUsuario(int arquivo);

// Runs `acao` with the folder open at `pasta` locked (flock, exclusive), taken as the file's lock
// below is (Trava): waiting at most `espera` for another holder of the user's own, not at all for
// any other. False, with `motivo` saying why, when it was not taken and `acao` did not run. The
// program's moves of names inside the folder are made under it, each after a look at what the
// name holds then.
bool NaPastaTravada(int pasta, std::chrono::milliseconds espera, QString &motivo, const std::function<void()> &acao);

// The file `caminho` opened for appending (a log) as the running user's own: its folder walked as
// a write's (GravacaoArquivo), the file made 0600 when missing; taken only as a plain file of the
// user's with no other name, never through a link nor waiting on a named pipe, and closed to 0600.
// Locked (flock, exclusive) waiting at most `esperaTrava` for another holder of the user's own, and
// not at all for any other (TravadoPeloProprioUsuario); a file still held then is given to
// `poeDeLado` (the folder walked and the file's name) under the folder's lock (NaPastaTravada), and
// only while that name still holds the very file found held: when it moved it away, or another
// writer already had, a new file is opened in its place, once. Not open, with `motivo` saying why,
// otherwise.
using PoeDeLado = std::function<bool(int pasta, const QByteArray &nome)>;
Descritor AbreArquivoProprioParaAcrescentar(const QString &caminho, std::chrono::milliseconds esperaTrava,
                                            QString &motivo, const PoeDeLado &poeDeLado = {});
