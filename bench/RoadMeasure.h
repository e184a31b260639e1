// RoadMeasure - how the image benchmarks time a road and weigh its memory:
// the calling thread's CPU time (the figure that holds up on a loaded
// machine) and the most the road held at once in blocks of the library's
// allocator (AllocationMeter's hooks must be installed).
#pragma once

#include <cstdint>
#include <ctime>

#include "AllocationMeter.h"

inline double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

struct Run {
    double seconds;
    int64_t peak;
};

template <typename F>
Run Measure(F&& road)
{
    const int64_t start = AllocationMeter::StartPeak();
    const double t0 = ThreadCpuSeconds();
    road();
    return {ThreadCpuSeconds() - t0, AllocationMeter::peak - start};
}
