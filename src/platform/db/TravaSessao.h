#pragma once

#include "http/HttpCliente.h"

#include <QList>
#include <QString>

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
// while a session holds locks its idle wait (wait_timeout) is at most EsperaOciosaMySqlS (a
// shorter one of the session's own stays), and the session's own wait comes back when it
// holds none.
//
// A session the server ended took its locks with it: the lock is then no longer Obtida, the
// connection's next statement on that thread fails once (Connection::kSessaoPerdida), and
// Confirmar, which asks the server, throws kTravaPerdida.
//
// Tentar, Confirmar and Liberar throw EDatabaseError on a server failure; the destructor never
// throws.
class TravaSessao
{
public:
    TravaSessao(Connection &conexao, int classe, int id);
    ~TravaSessao();
    TravaSessao(const TravaSessao &) = delete;
    TravaSessao &operator=(const TravaSessao &) = delete;

    // One try, no wait; true when held (also when it already was).
    [[nodiscard]] bool Tentar();
    // Held, as far as this process knows: taken and its session not replaced since.
    bool Obtida() const;
    int Id() const { return m_id; }
    // Asks the server whether the lock is still this session's; throws kTravaPerdida when not.
    // For the guarded work before it writes what the lock protects.
    void Confirmar();
    // Right before a request the lock protects leaves (a TCondicaoDoEnvio of the work under the
    // lock calls it, with what already left under it): Confirmar, and when the lock is not held
    // or the server cannot say, throws EPedidoRetido, so the request is not sent, with
    // TextoPerdidaAntesDoEnvio(acao) when nothing that changes the peer left before it, else
    // TextoPerdidaDepoisDoEnvio(acao, the last of saidos).
    void ConfirmarParaEnvio(const QString &acao, const QList<TPedidoSaido> &saidos = {});
    void Liberar();

    // What a clerk whose request was held back by a lost lock reads; acao names the request
    // ("cancelar", "gerar o CIOT"...).
    static QString TextoPerdidaAntesDoEnvio(const QString &acao);
    // The same when an earlier request of the action, one that changes the peer's state, left:
    // what left and what the next action settles.
    static QString TextoPerdidaDepoisDoEnvio(const QString &acao, const TPedidoSaido &saido);

    inline static const QString kTravaPerdida =
        QStringLiteral("A reserva deste registro para esta estação se perdeu: a conexão com o banco de dados foi "
                       "encerrada pelo servidor. Nada foi gravado; tente de novo.");

    // Seconds a MySQL session holding a lock may stay idle before the server ends it.
    inline static int EsperaOciosaMySqlS = 300;

private:
    void Esquece();

    Connection &m_conexao;
    int m_classe;
    int m_id;
    bool m_obtida = false;
    std::uint64_t m_sessao = 0;
};
