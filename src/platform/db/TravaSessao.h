#pragma once

#include <cstdint>

class Connection;

// A named lock the database server keeps for the calling thread's session of a connection,
// seen by every session of the same database: a PostgreSQL advisory lock keyed by (classe, id),
// on MySQL GET_LOCK of a name made of the two and the database. It is not part of a
// transaction: it stays until Liberar, the destructor or the end of the session (a program
// that dies loses it). Unlike the server's, it is held once: a second TravaSessao of the same
// name on the same connection does not get it while the first holds it.
//
// A workstation that loses power or its network leaves its session to the server: PostgreSQL
// sessions end by TCP keepalive (Connection). MySQL has no keepalive of a session's own, so
// while a session holds locks its idle wait (wait_timeout) is EsperaOciosaMySqlS, and the
// session's own wait comes back when it holds none.
//
// Tentar and Liberar throw EDatabaseError on a server failure; the destructor never throws.
class TravaSessao
{
public:
    TravaSessao(Connection &conexao, int classe, int id);
    ~TravaSessao();
    TravaSessao(const TravaSessao &) = delete;
    TravaSessao &operator=(const TravaSessao &) = delete;

    // One try, no wait; true when held (also when it already was).
    [[nodiscard]] bool Tentar();
    bool Obtida() const { return m_obtida; }
    int Id() const { return m_id; }
    void Liberar();

    // Seconds a MySQL session holding a lock may stay idle before the server ends it.
    inline static int EsperaOciosaMySqlS = 300;

private:
    Connection &m_conexao;
    int m_classe;
    int m_id;
    bool m_obtida = false;
};
