// ZTDilationGray with a 3 x 3 element of ones on an A4 300 dpi gray page
// (2480 x 3508), as the automatic resolution uses it: dark pixels (0..127)
// spread into their neighbours. A page-sized memcpy runs beside it as the
// floor of any one-pass operation on the same machine.
#include "frame/ZTfilters.h"
#include "frame/ZTresources.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int32_t kPageWidth = 2480, kPageHeight = 3508;  // A4 at 300 dpi

// Shaded paper with grain and dark strokes, so the window's early exit
// meets both paper (no pixel decides) and ink (the first pixel decides).
std::vector<uint8_t> Page()
{
    std::vector<uint8_t> p(size_t(kPageWidth) * kPageHeight);
    std::mt19937 random(7);
    for (int32_t y = 0; y < kPageHeight; ++y)
        for (int32_t x = 0; x < kPageWidth; ++x) {
            const bool ink = (x / 9 + y / 23) % 11 == 0;
            p[size_t(y) * kPageWidth + x] =
                static_cast<uint8_t>(ink ? 30 + random() % 40 : 200 + (x + y) % 40 + random() % 8);
        }
    return p;
}

void SetPixelRate(benchmark::State& state)
{
    state.counters["px/s"] = benchmark::Counter(double(kPageWidth) * kPageHeight,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

void BM_DilationGray3x3(benchmark::State& state)
{
    const std::vector<uint8_t> page = Page();
    std::vector<uint8_t> marks(page.size());
    const std::vector<int> element(9, 1);
    for (auto _ : state) {
        uint8_t* p = marks.data();
        if (ZTDilationGray(page.data(), &p, kPageWidth, kPageHeight, 0, 127, 255, element.data(), 3,
                           ZT_KEY_UNTRACKED) != ZT_OK)
            state.SkipWithError("ZTDilationGray failed");
        benchmark::DoNotOptimize(marks.data());
        benchmark::ClobberMemory();
    }
    SetPixelRate(state);
}
BENCHMARK(BM_DilationGray3x3)->Unit(benchmark::kMillisecond);

void BM_PageMemcpy(benchmark::State& state)
{
    const std::vector<uint8_t> page = Page();
    std::vector<uint8_t> copy(page.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), page.data(), page.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    SetPixelRate(state);
}
BENCHMARK(BM_PageMemcpy)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
