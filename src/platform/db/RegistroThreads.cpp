/*
 * Numbers the threads that ask and keeps a mutex-guarded set of the live ones. A thread_local
 * record enters its number on the thread's first call of Atual or AoTerminar; its destructor runs
 * the thread's clean-ups, then removes the number.
 */
#include "RegistroThreads.h"

#include <atomic>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace RegistroThreads {
namespace {
std::mutex &Trava()
{
    static std::mutex trava;
    return trava;
}

// Deliberately leaked: threads may end after static destruction has begun.
std::unordered_set<IdThread> &Vivas()
{
    static auto *vivas = new std::unordered_set<IdThread>;
    return *vivas;
}

struct RegistroDaThread
{
    IdThread id = 0;
    std::vector<std::function<void()>> aoTerminar;

    RegistroDaThread()
    {
        // Counting starts at 1, so Viva(0) is false.
        static std::atomic<IdThread> proximo{1};
        id = proximo.fetch_add(1);
        std::lock_guard lock(Trava());
        Vivas().insert(id);
    }

    ~RegistroDaThread()
    {
        // Runs before the lock is taken: the mutex is not recursive, so a clean-up calling Viva
        // would otherwise deadlock. Viva still answers true for this thread meanwhile.
        for (auto it = aoTerminar.rbegin(); it != aoTerminar.rend(); ++it) {
            try {
                (*it)();
            } catch (...) {
                // a clean-up at thread exit has no one to report to
            }
        }
        std::lock_guard lock(Trava());
        Vivas().erase(id);
    }
};

RegistroDaThread &DaThread()
{
    thread_local RegistroDaThread registro;
    return registro;
}
} // namespace

IdThread Atual()
{
    return DaThread().id;
}

bool Viva(IdThread id)
{
    std::lock_guard lock(Trava());
    return Vivas().contains(id);
}

void AoTerminar(std::function<void()> chamada)
{
    DaThread().aoTerminar.push_back(std::move(chamada));
}

} // namespace RegistroThreads
