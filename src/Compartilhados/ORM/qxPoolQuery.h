#pragma once

#include "db/RegistroThreads.h"

#include <QString>

#include <cstdint>
#include <memory>

class Connection;
class Query;

// Process-wide pool of prepared queries, keyed by connection, thread and statement text.
// A pooled query belongs to the thread that made it; each thread keeps at most
// LimitePorThread idle queries beyond those in use, and the queries of ended threads are
// dropped. Every operation may be called from any thread.
class TqxPoolQuery
{
public:
    TqxPoolQuery() = delete;

    static constexpr int kLimitePorThread = 128;

    // A closed query on aConnection whose statement is aSQL, for the caller alone until it is
    // given back with Devolver (exactly once, also after a failure). Pooled queries stay
    // prepared on the server between uses; with aNaoPoolar (or after Finalizar) the query is
    // a standalone one, neither kept nor prepared. Failures to build the query propagate and
    // leave the pool unchanged.
    static Query *Adquirir(Connection *aConnection, const QString &aSQL, bool aNaoPoolar = false);
    // Takes the query back: closed, its pending changes cancelled and its parameters emptied.
    // A query that fails to reset, a standalone one, or one whose entry was dropped meanwhile
    // is freed. nullptr does nothing.
    static void Devolver(Query *aQuery);
    // Drops every entry of the connection; call it before the connection goes. Queries in use
    // stay with their holders and are freed when given back.
    static void LiberarConexao(const Connection *aConnection);
    // At program end: frees the idle queries; later borrows get standalone queries.
    static void Finalizar();

    // The entry key: connection number and thread in hexadecimal (at least 8 digits), then
    // the statement text, separated by "|".
    static QString MontaChave(const Connection *aConnection, const QString &aSQL);
    static bool ThreadViva(RegistroThreads::IdThread aThread);

    // For diagnostics: entries of the pool, of one connection and of the calling thread.
    static int QuantidadeDeEntradas();
    static int QuantidadeDaConexao(const Connection *aConnection);
    static int QuantidadeDaThreadAtual();
    // True when the calling thread has an entry (idle or not) for the connection and statement.
    static bool ExisteEntrada(const Connection *aConnection, const QString &aSQL);
};
