// The calling thread's CPU time, the figure the benchmarks compare: it
// holds up on a loaded machine where wall time does not.
#pragma once

#include <ctime>

inline double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}
