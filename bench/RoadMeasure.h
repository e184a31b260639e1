// RoadMeasure - how the image benchmarks time a road and weigh its memory:
// the calling thread's CPU time (the figure that holds up on a loaded
// machine) and the most the road held at once in blocks of the library's
// allocator (AllocationMeter's hooks, which RunMeteredBenchmarks installs).
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <vector>

#include "AllocationMeter.h"
#include "BenchMain.h"
#include "HeapPageBlocks.h"
#include "ThreadCpu.h"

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

// A road (returning its Run) again and again; the largest peak is reported
// as peak_MiB.
template <typename Road>
void ReportRoadPeak(benchmark::State& state, Road&& road)
{
    int64_t peak = 0;
    for (auto _ : state)
        peak = std::max(peak, road().peak);
    state.counters["peak_MiB"] = static_cast<double>(peak) / (1 << 20);
}

// Measures the road each iteration; reports the median CPU time (cpu_ms)
// and the largest peak (peak_MiB).
template <typename Road>
void ReportRoadMedian(benchmark::State& state, Road&& road)
{
    std::vector<double> seconds;
    int64_t peak = 0;
    for (auto _ : state) {
        const Run run = Measure(road);
        seconds.push_back(run.seconds);
        peak = std::max(peak, run.peak);
    }
    std::sort(seconds.begin(), seconds.end());
    state.counters["cpu_ms"] = seconds[seconds.size() / 2] * 1e3;
    state.counters["peak_MiB"] = static_cast<double>(peak) / (1 << 20);
}

// main of a program whose roads are metered: page blocks kept on the heap,
// the allocator hooks installed, the benchmarks run.
inline int RunMeteredBenchmarks(int argc, char** argv)
{
    KeepPageBlocksOnHeap();
    if (!AllocationMeter::Install())
        return 1;
    return RunBenchmarks(argc, argv);
}
