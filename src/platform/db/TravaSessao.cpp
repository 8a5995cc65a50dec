/*
 * Takes named locks on the database server and gives them back, with bookkeeping in this process
 * next to the server's own. Tentar enters the name in a process-wide set, asks the server,
 * shortens the MySQL idle wait and then retains the session; Liberar undoes these steps. The
 * session number noted at the grant ties a lock to its session: once the connection shows another
 * number, Obtida is false and Esquece clears the bookkeeping without a query. One mutex guards the
 * set and the per-session counts, and no query runs while it is held. A lock is released on the
 * thread that took it, because the counts are keyed by thread.
 */
#include "TravaSessao.h"

#include "Connection.h"
#include "Query.h"
#include "RegistroThreads.h"
#include "http/HttpCliente.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <tuple>

using namespace Qt::StringLiterals;

namespace {

using TNomeTrava = std::tuple<std::uint64_t, int, int>;

// The names this process holds, per connection: the server would give a session's lock to
// the same session again.
std::mutex &MutexTravas()
{
    static std::mutex m;
    return m;
}

std::set<TNomeTrava> &TravasDoProcesso()
{
    static std::set<TNomeTrava> travas;
    return travas;
}

// GET_LOCK names are server-wide: the database goes in, and the whole stays within 64 characters.
const QString kNomeMySql = u"LEFT(CONCAT('pandrivel/', CAST(:classe AS CHAR), '/', CAST(:id AS CHAR), '/',"
                           " COALESCE(DATABASE(), '')), 64)"_s;

// Runs a lock query, which must name both :classe and :id, and returns its first column as a
// number. No row counts as 0, so callers read it as not granted or not held.
int ConsultaTrava(Connection &conexao, const QString &sql, int classe, int id)
{
    Query q(&conexao);
    q.SetSQL(sql);
    q.ParamByName(u"classe"_s).SetAsInteger(classe);
    q.ParamByName(u"id"_s).SetAsInteger(id);
    q.Open();
    return q.IsEmpty() ? 0 : q.FieldAt(0).AsInteger();
}

QString SqlLiberaTrava(bool mysql)
{
    // RELEASE_LOCK gives NULL for a name that does not exist; COALESCE turns that into 0, so both
    // servers answer 1 or 0.
    return mysql ? u"SELECT COALESCE(RELEASE_LOCK(%1), 0) AS liberada"_s.arg(kNomeMySql)
                 : u"SELECT CASE WHEN pg_advisory_unlock(CAST(:classe AS integer), CAST(:id AS integer)) THEN 1"
                   " ELSE 0 END AS liberada"_s;
}

// MySQL sessions (connection, thread, session) holding locks: how many, and the idle wait the
// session had before the first when it was longer than a holder's (empty: it was kept).
using TSessaoMySql = std::tuple<std::uint64_t, RegistroThreads::IdThread, std::uint64_t>;
// travas counts the locks of one session; anterior is filled only when the wait was really
// changed, so an empty one means there is nothing to restore.
struct TEsperaDaSessao
{
    int travas = 0;
    std::optional<int> anterior;
};

std::map<TSessaoMySql, TEsperaDaSessao> &SessoesComTravas()
{
    static std::map<TSessaoMySql, TEsperaDaSessao> sessoes;
    return sessoes;
}

// The calling thread's session of the connection gets the short idle wait with its first lock,
// unless its own is shorter.
void EncurtaEsperaOciosa(Connection &conexao, std::uint64_t numeroSessao)
{
    const TSessaoMySql sessao{conexao.Serial(), RegistroThreads::Atual(), numeroSessao};
    {
        std::lock_guard trava(MutexTravas());
        // A session already counted had its wait settled by its first lock, so only the count goes
        // up. The mutex is let go before the queries below; the key holds the calling thread, so
        // no other thread can add the same entry meanwhile.
        if (auto it = SessoesComTravas().find(sessao); it != SessoesComTravas().end()) {
            ++it->second.travas;
            return;
        }
    }
    Query q(&conexao);
    q.SetSQL(u"SELECT @@SESSION.wait_timeout AS espera"_s);
    q.Open();
    const int propria = q.FieldAt(0).AsInteger();
    q.Close();
    // A setting of 0 or less becomes 1, the smallest wait_timeout MySQL takes.
    const int curta = std::max(1, TravaSessao::EsperaOciosaMySqlS);
    std::optional<int> anterior;
    // With 300 configured, a session at 28800 is set to 300 and 28800 is remembered; a session at
    // 120 is left alone and anterior stays empty.
    if (propria > curta) {
        conexao.ExecSQL(u"SET SESSION wait_timeout = %1"_s.arg(curta));
        anterior = propria;
    }
    std::lock_guard trava(MutexTravas());
    SessoesComTravas()[sessao] = {1, anterior};
}

// One lock fewer on the session; the wait to give back when it was the last and was shortened.
std::optional<int> SoltaEsperaOciosa(const Connection &conexao, std::uint64_t numeroSessao)
{
    std::lock_guard trava(MutexTravas());
    const auto it = SessoesComTravas().find({conexao.Serial(), RegistroThreads::Atual(), numeroSessao});
    // The count goes down only when the entry exists. From 2 locks it drops to 1 and nothing is
    // given back; from 1 it drops to 0 and the entry is removed below.
    if (it == SessoesComTravas().end() || --it->second.travas > 0)
        return std::nullopt;
    const std::optional<int> anterior = it->second.anterior;
    SessoesComTravas().erase(it);
    return anterior;
}

} // namespace

TravaSessao::TravaSessao(Connection &conexao, int classe, int id) : m_conexao(conexao), m_classe(classe), m_id(id)
{ }

TravaSessao::~TravaSessao()
{
    // Liberar throws when the server fails, and an exception leaving a destructor would end the
    // program.
    try {
        Liberar();
    } catch (...) {
        // The session's end frees it on the server.
    }
}

bool TravaSessao::Tentar()
{
    if (Obtida())
        return true;
    // Taken earlier, but the session has been replaced since. The old name must leave the set
    // first, or the insert below would find it and refuse this object its own lock.
    if (m_obtida)
        Esquece();
    const TNomeTrava nome{m_conexao.Serial(), m_classe, m_id};
    {
        std::lock_guard trava(MutexTravas());
        // The name is reserved before the server is asked. If another object of this connection
        // has it, the answer is false without a query, since the server would grant it again to
        // the same session.
        if (!TravasDoProcesso().insert(nome).second)
            return false;
    }
    int obtida = 0;
    try {
        obtida = ConsultaTrava(m_conexao,
                               m_conexao.IsMySQL() ? u"SELECT COALESCE(GET_LOCK(%1, 0), 0) AS obtida"_s.arg(kNomeMySql)
                                                   : u"SELECT CASE WHEN pg_try_advisory_lock(CAST(:classe AS integer),"
                                                     " CAST(:id AS integer)) THEN 1 ELSE 0 END AS obtida"_s,
                               m_classe, m_id);
    } catch (...) {
        // The reservation goes back on failure; left in the set, it would refuse later tries for
        // this name.
        std::lock_guard trava(MutexTravas());
        TravasDoProcesso().erase(nome);
        throw;
    }
    if (obtida != 1) {
        std::lock_guard trava(MutexTravas());
        TravasDoProcesso().erase(nome);
        return false;
    }
    // Noted after the grant; Obtida compares the connection's current number with this one.
    m_sessao = m_conexao.Sessao();
    if (m_conexao.IsMySQL()) {
        try {
            EncurtaEsperaOciosa(m_conexao, m_sessao);
        } catch (...) {
            // A lock whose idle wait could not be shortened is not kept. It is released as far as
            // the server allows, and the throw below passes on the first error, not one from this
            // release.
            try {
                ConsultaTrava(m_conexao, SqlLiberaTrava(true), m_classe, m_id);
            } catch (...) {
                // The session's end frees it on the server.
            }
            std::lock_guard trava(MutexTravas());
            TravasDoProcesso().erase(nome);
            throw;
        }
    }
    // Reached only with the lock granted and its wait settled; Liberar pairs it with SoltaSessao.
    m_conexao.RetemSessao();
    m_obtida = true;
    return true;
}

bool TravaSessao::Obtida() const
{
    // A local comparison with no query, so a session that ended unnoticed can still look held;
    // Confirmar covers that case.
    return m_obtida && m_conexao.Sessao() == m_sessao;
}

void TravaSessao::Confirmar()
{
    if (Obtida()) {
        // IS_USED_LOCK gives the holder's connection id, or NULL when the lock is free, hence the
        // COALESCE. In pg_locks, objsubid 2 marks advisory locks keyed by two integers.
        const int mantida = ConsultaTrava(
            m_conexao,
            m_conexao.IsMySQL()
                ? u"SELECT COALESCE(IS_USED_LOCK(%1) = CONNECTION_ID(), 0) AS mantida"_s.arg(kNomeMySql)
                : u"SELECT COUNT(*) AS mantida FROM pg_locks WHERE locktype = 'advisory' AND granted"
                  " AND pid = pg_backend_pid() AND classid = CAST(CAST(:classe AS bigint) AS oid)"
                  " AND objid = CAST(CAST(:id AS bigint) AS oid) AND objsubid = 2"_s,
            m_classe, m_id);
        // Obtida is asked again because the session may have been replaced while the query ran.
        if (mantida > 0 && Obtida())
            return;
    }
    throw EDatabaseError(kTravaPerdida);
}

void TravaSessao::ConfirmarParaEnvio(const QString &acao, const QList<TPedidoSaido> &saidos)
{
    // An EPedidoRetido thrown here passes unchanged through TCondicaoDoEnvio::VerificarTodas,
    // which stops the transfer before the request's first byte.
    try {
        Confirmar();
    } catch (...) {
        // Not confirmed is not held: the session may have ended, and another workstation holds it.
        throw EPedidoRetido(saidos.isEmpty() ? TextoPerdidaAntesDoEnvio(acao)
                                             : TextoPerdidaDepoisDoEnvio(acao, saidos.last()));
    }
}

QString TravaSessao::TextoPerdidaAntesDoEnvio(const QString &acao)
{
    return u"A reserva deste registro para esta estação se perdeu: a conexão com o banco de dados foi encerrada pelo "
           "servidor antes de sair o pedido para %1. Nada foi enviado; tente de novo: a próxima ação reserva o "
           "registro outra vez e consulta a situação antes de enviar."_s.arg(acao);
}

QString TravaSessao::TextoPerdidaDepoisDoEnvio(const QString &acao, const TPedidoSaido &saido)
{
    // The three texts go in with a single arg call: a "%2" inside the first one is then kept as
    // text and not taken for a placeholder.
    return u"A reserva deste registro para esta estação se perdeu: a conexão com o banco de dados foi encerrada pelo "
           "servidor depois que saiu %1; o pedido seguinte para %2 não foi enviado. %3"_s.arg(saido.OQueSaiu, acao,
                                                                                                saido.OQueResolve);
}

// Forgets a lock whose session the server ended (the server freed it with the session).
void TravaSessao::Esquece()
{
    m_obtida = false;
    // The wait it returns is dropped, because the session it belonged to is gone. m_sessao still
    // holds the old number, which finds the old entry.
    if (m_conexao.IsMySQL())
        SoltaEsperaOciosa(m_conexao, m_sessao);
    // Locked only after SoltaEsperaOciosa has returned: that function takes the same mutex, which
    // is not recursive.
    std::lock_guard trava(MutexTravas());
    TravasDoProcesso().erase(TNomeTrava{m_conexao.Serial(), m_classe, m_id});
}

void TravaSessao::Liberar()
{
    if (!m_obtida)
        return;
    // The server freed the lock with its session, so no release is sent.
    if (!Obtida()) {
        Esquece();
        return;
    }
    // Cleared before the query, so that if it fails neither a second Liberar nor the destructor
    // tries again.
    m_obtida = false;
    m_conexao.SoltaSessao();
    std::optional<int> esperaAnterior;
    // Run whether the release works or throws, so the name can be tried again in this process.
    const auto esquecer = [this, &esperaAnterior] {
        if (m_conexao.IsMySQL())
            esperaAnterior = SoltaEsperaOciosa(m_conexao, m_sessao);
        std::lock_guard trava(MutexTravas());
        TravasDoProcesso().erase(TNomeTrava{m_conexao.Serial(), m_classe, m_id});
    };
    try {
        ConsultaTrava(m_conexao, SqlLiberaTrava(m_conexao.IsMySQL()), m_classe, m_id);
    } catch (...) {
        esquecer();
        throw;
    }
    esquecer();
    // Filled only by the session's last lock: with two held on a session that had 28800, the first
    // Liberar changes nothing and the second sets 28800 again.
    if (esperaAnterior)
        m_conexao.ExecSQL(u"SET SESSION wait_timeout = %1"_s.arg(*esperaAnterior));
}
