#pragma once

#include "BancoTeste.h"

#include "db/Connection.h"

#include <QProcess>

#include <functional>
#include <memory>

// A Connection (platform/db) to the test database of one dialect, connected; through
// 127.0.0.1:`porta` (a relay in front of the server) when one is given.
std::unique_ptr<Connection> ConexaoDeTeste(const BancoTeste &banco, int porta = 0);

// The same, opened where the server's default reading of '...' texts is not the one the
// program writes for: on PostgreSQL the database gets standard_conforming_strings = off (a
// backslash escapes, as on old servers); on MariaDB, which has sql_mode only per server, the
// server's mode holds NO_BACKSLASH_ESCAPES just while the connection opens.
std::unique_ptr<Connection> ConexaoComLeituraAntiga(BancoTeste &banco);

// The server's number of the calling thread's PostgreSQL session of `conexao`.
QString PidDaSessao(Connection &conexao);

// The server ends the PostgreSQL session `pid`, as an administrator or a restart would, through
// `valor` (a statement run on another session of the test's, its first value returned), and this
// waits, at most 10 s, until the session is gone.
void EncerraSessaoPeloServidor(const QString &pid, const std::function<QString(const QString &)> &valor);

// Another workstation in another process: this test program again, running the child test
// `filtro`, with the settings of a connection to the test database in the environment variable
// `variavel`; its output and errors in one channel. The child takes them with
// ConexaoDaEstacaoFilha.
void IniciaEstacaoFilha(QProcess &filho, const BancoTeste &banco, const char *variavel, const QString &filtro);
// In the child: a connection made, connected, by the settings in `variavel`; none when the process
// is no child (the child test then skips).
std::unique_ptr<Connection> ConexaoDaEstacaoFilha(const char *variavel);
