#pragma once

#include <cstdint>
#include <functional>

// Our own thread identifiers: every thread that asks gets a number that is never given to
// another thread, and is recorded as alive until it ends. In place of operating-system
// thread handles, which may be reused once a thread is gone.
namespace RegistroThreads {

using IdThread = std::uint64_t;

// The calling thread's identifier (registers the thread on first use).
IdThread Atual();

// True while the thread is running; a thread that was never registered, or has ended, is not.
bool Viva(IdThread id);

// Runs the call on the calling thread when that thread ends (in the reverse order of
// registration). Calls registered on the main thread run when the process ends.
void AoTerminar(std::function<void()> chamada);

} // namespace RegistroThreads
