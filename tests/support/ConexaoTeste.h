#pragma once

#include "BancoTeste.h"

#include "db/Connection.h"

#include <memory>

// A Connection (platform/db) to the test database of one dialect, connected.
std::unique_ptr<Connection> ConexaoDeTeste(const BancoTeste &banco);

// The same, opened where the server's default reading of '...' texts is not the one the
// program writes for: on PostgreSQL the database gets standard_conforming_strings = off (a
// backslash escapes, as on old servers); on MariaDB, which has sql_mode only per server, the
// server's mode holds NO_BACKSLASH_ESCAPES just while the connection opens.
std::unique_ptr<Connection> ConexaoComLeituraAntiga(BancoTeste &banco);
