#include "TravaSessao.h"

#include "Connection.h"
#include "Query.h"

#include <mutex>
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

int ConsultaTrava(Connection &conexao, const QString &sql, int classe, int id)
{
    Query q(&conexao);
    q.SetSQL(sql);
    q.ParamByName(u"classe"_s).SetAsInteger(classe);
    q.ParamByName(u"id"_s).SetAsInteger(id);
    q.Open();
    return q.IsEmpty() ? 0 : q.FieldAt(0).AsInteger();
}

} // namespace

TravaSessao::TravaSessao(Connection &conexao, int classe, int id) : m_conexao(conexao), m_classe(classe), m_id(id)
{ }

TravaSessao::~TravaSessao()
{
    try {
        Liberar();
    } catch (...) {
        // The session's end frees it on the server.
    }
}

bool TravaSessao::Tentar()
{
    if (m_obtida)
        return true;
    const TNomeTrava nome{m_conexao.Serial(), m_classe, m_id};
    {
        std::lock_guard trava(MutexTravas());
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
        std::lock_guard trava(MutexTravas());
        TravasDoProcesso().erase(nome);
        throw;
    }
    if (obtida != 1) {
        std::lock_guard trava(MutexTravas());
        TravasDoProcesso().erase(nome);
        return false;
    }
    m_obtida = true;
    return true;
}

void TravaSessao::Liberar()
{
    if (!m_obtida)
        return;
    m_obtida = false;
    const auto esquecer = [this] {
        std::lock_guard trava(MutexTravas());
        TravasDoProcesso().erase(TNomeTrava{m_conexao.Serial(), m_classe, m_id});
    };
    try {
        ConsultaTrava(m_conexao,
                      m_conexao.IsMySQL() ? u"SELECT COALESCE(RELEASE_LOCK(%1), 0) AS liberada"_s.arg(kNomeMySql)
                                          : u"SELECT CASE WHEN pg_advisory_unlock(CAST(:classe AS integer),"
                                            " CAST(:id AS integer)) THEN 1 ELSE 0 END AS liberada"_s,
                      m_classe, m_id);
    } catch (...) {
        esquecer();
        throw;
    }
    esquecer();
}
