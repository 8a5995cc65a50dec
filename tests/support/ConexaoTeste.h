#pragma once

#include "BancoTeste.h"

#include "db/Connection.h"

#include <memory>

// A Connection (platform/db) to the test database of one dialect, connected.
std::unique_ptr<Connection> ConexaoDeTeste(const BancoTeste &banco);
