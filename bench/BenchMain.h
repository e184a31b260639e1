// RunBenchmarks - the end of a benchmark program's main: the benchmarks
// the command line names, run and reported.
#pragma once

#include <benchmark/benchmark.h>

// 1 for a flag the benchmark library does not know, else 0.
inline int RunBenchmarks(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
