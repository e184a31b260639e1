// ZT1DFFT of length 128 with the caller keeping its tables, work area and
// output (the orientation engine's descriptor of one character, run for
// many characters a page), beside ZTDFT, the direct O(n^2) transform, on
// the same values in the same run.
#include "frame/ZTfourier.h"
#include "frame/ZTresources.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

constexpr int kLog2Length = 7;
constexpr int kLength = 1 << kLog2Length;

std::vector<double> Signature()
{
    std::mt19937 random(21);
    std::uniform_real_distribution<double> value(0.0, 128.0);
    std::vector<double> v(kLength);
    for (double& x : v)
        x = value(random);
    return v;
}

void BM_FFT128KeptBlocks(benchmark::State& state)
{
    const std::vector<double> x = Signature();
    std::vector<ZTComplex> out(kLength);
    double* cosines = nullptr;
    double* sines = nullptr;
    ZTComplex* work = nullptr;
    for (auto _ : state) {
        ZTComplex* p = out.data();
        if (ZT1DFFT(x.data(), &p, kLog2Length, ZT_FT_FORWARD, ZT_FT_REAL, &cosines, &sines, &work,
                    ZT_KEY_UNTRACKED) != ZT_OK)
            state.SkipWithError("ZT1DFFT failed");
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    FreeMemory(cosines);
    FreeMemory(sines);
    FreeMemory(work);
}
BENCHMARK(BM_FFT128KeptBlocks)->Unit(benchmark::kMicrosecond);

void BM_DFT128(benchmark::State& state)
{
    const std::vector<double> x = Signature();
    std::vector<ZTComplex> out(kLength);
    for (auto _ : state) {
        ZTComplex* p = out.data();
        if (ZTDFT(x.data(), &p, kLength, ZT_FT_FORWARD, ZT_FT_REAL, ZT_KEY_UNTRACKED) != ZT_OK)
            state.SkipWithError("ZTDFT failed");
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DFT128)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
