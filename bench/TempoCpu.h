#pragma once

#include <ctime>

// Seconds of CPU the calling thread has used: steadier than wall time on a shared machine, and
// the work itself when nothing waits.
inline double SegundosDeCpu()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}
