/*
 * Lends prepared queries and takes them back, so that a repeated statement on the same connection
 * and thread reuses its query. Adquirir looks for an idle entry by key or builds one, and Devolver
 * resets the query and marks its entry idle, or frees it. Ownership stays here all the while:
 * callers hold plain pointers, backed by an entry or by Avulsas. One mutex guards this shared
 * state, and the private helpers that change it expect the lock to be held already.
 */
#include "qxPoolQuery.h"

#include "db/Connection.h"
#include "db/Query.h"

#include <algorithm>
#include <mutex>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
// Conn is only compared, not dereferenced, so an entry may outlast its connection. Uso is the
// value of Contador at the last borrow; the lowest is the least recently used.
struct TEntrada
{
    QString Chave;
    const Connection *Conn = nullptr;
    std::unique_ptr<::Query> Query;
    bool EmUso = false;
    std::int64_t Uso = 0;
    RegistroThreads::IdThread Thread = 0;
};

struct Estado
{
    std::mutex Trava;
    // Null once finalised.
    std::unique_ptr<std::vector<std::unique_ptr<TEntrada>>> Entradas =
        std::make_unique<std::vector<std::unique_ptr<TEntrada>>>();
    // Queries handed out that no entry holds: standalone ones and those whose entry went.
    std::vector<std::unique_ptr<Query>> Avulsas;
    std::int64_t Contador = 0;
};

// Never freed: threads may give queries back while the process ends.
Estado &Pool()
{
    static auto *estado = new Estado;
    return *estado;
}

std::unique_ptr<Query> NovaQuery(Connection *conexao, const QString &sql, bool preparada)
{
    std::unique_ptr<Query> query = CriaQuery(conexao);
    query->SetAutoPrepare(preparada);
    query->SetSQL(sql);
    return query;
}

// Takes ownership into Avulsas, where Devolver finds the query by address and frees it.
Query *Avulsa(Estado &pool, Connection *conexao, const QString &sql)
{
    std::unique_ptr<Query> query = NovaQuery(conexao, sql, false);
    Query *q = query.get();
    pool.Avulsas.push_back(std::move(query));
    return q;
}

// With the lock held: the entry leaves the list; a query in use goes on with its holder.
void Remove(Estado &pool, std::vector<std::unique_ptr<TEntrada>>::iterator it)
{
    // Moving the unique_ptr leaves the query at its address, so the holder's pointer stays valid
    // after the entry is erased.
    if ((*it)->EmUso)
        pool.Avulsas.push_back(std::move((*it)->Query));
    pool.Entradas->erase(it);
}

// Drops idle entries of ended threads, then this thread's least recently used idle entries
// above the limit.
void Limpar(Estado &pool)
{
    auto &entradas = *pool.Entradas;
    const auto atual = RegistroThreads::Atual();
    // Each thread is looked up once per pass; the two lists remember the answer for its other
    // entries.
    std::vector<RegistroThreads::IdThread> vivas;
    std::vector<RegistroThreads::IdThread> mortas;
    // Going backwards, an erase shifts only entries already visited, so the index stays right.
    for (auto i = std::ptrdiff_t(entradas.size()) - 1; i >= 0; --i) {
        const TEntrada &e = *entradas[std::size_t(i)];
        if (e.Thread == atual || std::ranges::count(vivas, e.Thread))
            continue;
        if (!std::ranges::count(mortas, e.Thread)) {
            if (TqxPoolQuery::ThreadViva(e.Thread)) {
                vivas.push_back(e.Thread);
                continue;
            }
            mortas.push_back(e.Thread);
        }
        // A borrowed entry of an ended thread stays; a later pass can drop it once it is given
        // back.
        if (!e.EmUso)
            entradas.erase(entradas.begin() + i);
    }

    // Borrowed entries count towards the total but are not evicted: with 130 entries and one idle,
    // that one goes, 129 remain and the loop stops for lack of a candidate.
    auto daThread = std::ranges::count_if(entradas, [&](const auto &e) { return e->Thread == atual; });
    while (daThread > TqxPoolQuery::kLimitePorThread) {
        auto menor = entradas.end();
        for (auto it = entradas.begin(); it != entradas.end(); ++it)
            if ((*it)->Thread == atual && !(*it)->EmUso && (menor == entradas.end() || (*it)->Uso < (*menor)->Uso))
                menor = it;
        if (menor == entradas.end())
            break;
        entradas.erase(menor);
        --daThread;
    }
}

// Outside the lock: the query is still the caller's alone. False when it could not be reset.
bool Reinicia(Query &query)
{
    try {
        // Pending updates are cancelled before closing, and the parameter values go too, so the
        // next borrower of the same statement inherits neither.
        if (query.Active()) {
            if (query.UpdatesPending())
                query.CancelUpdates();
            query.Close();
        }
        query.GetParams().ClearValues();
        return true;
    } catch (...) {
        return false;
    }
}
} // namespace

QString TqxPoolQuery::MontaChave(const Connection *aConnection, const QString &aSQL)
{
    // The SQL goes in last, so a "%1" within it is not taken for a placeholder. Serial 26 appears
    // as 0000001A, and a null connection as 00000000.
    return u"%1|%2|%3"_s.arg(QString::number(aConnection ? aConnection->Serial() : 0, 16).toUpper(), 8, u'0')
        .arg(QString::number(RegistroThreads::Atual(), 16).toUpper(), 8, u'0')
        .arg(aSQL);
}

bool TqxPoolQuery::ThreadViva(RegistroThreads::IdThread aThread)
{
    return RegistroThreads::Viva(aThread);
}

Query *TqxPoolQuery::Adquirir(Connection *aConnection, const QString &aSQL, bool aNaoPoolar)
{
    Estado &pool = Pool();
    if (aNaoPoolar) {
        std::lock_guard lock(pool.Trava);
        return Avulsa(pool, aConnection, aSQL);
    }
    const QString chave = MontaChave(aConnection, aSQL);
    std::lock_guard lock(pool.Trava);
    if (!pool.Entradas)
        return Avulsa(pool, aConnection, aSQL);
    for (auto &e : *pool.Entradas) {
        // A query whose connection went (without LiberarConexao) is never handed out again.
        if (!e->EmUso && e->Chave == chave && e->Query->GetConnection() == aConnection) {
            e->EmUso = true;
            e->Uso = ++pool.Contador;
            return e->Query.get();
        }
    }
    auto entrada = std::make_unique<TEntrada>();
    // Nothing has entered the list yet, so a failure here leaves the pool as it was. The lock is
    // held while the query is built.
    entrada->Query = NovaQuery(aConnection, aSQL, true);
    entrada->Chave = chave;
    entrada->Conn = aConnection;
    entrada->EmUso = true;
    entrada->Uso = ++pool.Contador;
    entrada->Thread = RegistroThreads::Atual();
    Query *q = entrada->Query.get();
    pool.Entradas->push_back(std::move(entrada));
    // Runs only when an entry was added. The new one is marked in use, so it cannot be the one
    // evicted.
    Limpar(pool);
    return q;
}

void TqxPoolQuery::Devolver(Query *aQuery)
{
    if (!aQuery)
        return;
    const bool ok = Reinicia(*aQuery);
    Estado &pool = Pool();
    std::unique_ptr<Query> liberar;
    {
        std::lock_guard lock(pool.Trava);
        if (pool.Entradas) {
            auto &entradas = *pool.Entradas;
            auto it = std::ranges::find_if(entradas, [&](const auto &e) { return e->Query.get() == aQuery; });
            if (it != entradas.end()) {
                if (ok) {
                    (*it)->EmUso = false;
                    return;
                }
                liberar = std::move((*it)->Query);
                entradas.erase(it);
            }
        }
        // Reached for standalone queries, for those whose entry was removed meanwhile, and after
        // Finalizar.
        auto it = std::ranges::find_if(pool.Avulsas, [&](const auto &q) { return q.get() == aQuery; });
        if (it != pool.Avulsas.end()) {
            liberar = std::move(*it);
            pool.Avulsas.erase(it);
        }
    }
    // Freed outside the lock: it may still talk to the server.
    try {
        liberar.reset();
    } catch (...) {
        // nothing is left to do with it
    }
}

void TqxPoolQuery::LiberarConexao(const Connection *aConnection)
{
    Estado &pool = Pool();
    std::lock_guard lock(pool.Trava);
    if (!pool.Entradas)
        return;
    auto &entradas = *pool.Entradas;
    for (auto i = std::ptrdiff_t(entradas.size()) - 1; i >= 0; --i)
        if (entradas[std::size_t(i)]->Conn == aConnection)
            Remove(pool, entradas.begin() + i);
}

void TqxPoolQuery::Finalizar()
{
    Estado &pool = Pool();
    std::lock_guard lock(pool.Trava);
    if (!pool.Entradas)
        return;
    auto &entradas = *pool.Entradas;
    while (!entradas.empty())
        Remove(pool, entradas.end() - 1);
    // A null list, unlike an empty one, tells Adquirir to hand out standalone queries from now on.
    pool.Entradas.reset();
}

int TqxPoolQuery::QuantidadeDeEntradas()
{
    Estado &pool = Pool();
    std::lock_guard lock(pool.Trava);
    return pool.Entradas ? int(pool.Entradas->size()) : 0;
}

int TqxPoolQuery::QuantidadeDaConexao(const Connection *aConnection)
{
    Estado &pool = Pool();
    std::lock_guard lock(pool.Trava);
    return pool.Entradas ? int(std::ranges::count_if(*pool.Entradas, [&](const auto &e) { return e->Conn == aConnection; }))
                         : 0;
}

int TqxPoolQuery::QuantidadeDaThreadAtual()
{
    const auto atual = RegistroThreads::Atual();
    Estado &pool = Pool();
    std::lock_guard lock(pool.Trava);
    return pool.Entradas ? int(std::ranges::count_if(*pool.Entradas, [&](const auto &e) { return e->Thread == atual; }))
                         : 0;
}

bool TqxPoolQuery::ExisteEntrada(const Connection *aConnection, const QString &aSQL)
{
    // The key carries the calling thread, so another thread's entry for the same statement does
    // not count.
    const QString chave = MontaChave(aConnection, aSQL);
    Estado &pool = Pool();
    std::lock_guard lock(pool.Trava);
    return pool.Entradas && std::ranges::any_of(*pool.Entradas, [&](const auto &e) { return e->Chave == chave; });
}
