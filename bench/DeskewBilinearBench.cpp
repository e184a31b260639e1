// DeskewBilinear on an A4 page at 300 dpi (2480 x 3508), grey and colour,
// turned 2.5 degrees into a window of the page's own size: a reference
// figure per page for callers of the rotation; there is no goal.
#include "orientation/strokes/Mrotation.h"

#include "JpegOracle.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int32_t kWidth = 2480, kHeight = 3508;
constexpr double kAngle = 2.5;

const qtxtest::RawImage& Page(int components)
{
    static const qtxtest::RawImage gray = qtxtest::DocumentPattern(kWidth, kHeight, 1);
    static const qtxtest::RawImage colour = qtxtest::DocumentPattern(kWidth, kHeight, 3);
    return components == 1 ? gray : colour;
}

void SetPixelRate(benchmark::State& state)
{
    state.counters["px/s"] =
        benchmark::Counter(double(kWidth) * kHeight, benchmark::Counter::kIsIterationInvariantRate);
}

void Rotate(benchmark::State& state, int components)
{
    const qtxtest::RawImage& page = Page(components);
    std::vector<uint8_t> out(page.pixels.size());
    const int32_t depth = components == 1 ? 8 : 24;
    for (auto _ : state) {
        if (DeskewBilinear(page.pixels.data(), out.data(), depth, kWidth, kHeight, kAngle, 0,
                           kHeight, 0, kWidth, 255) != 0)
            state.SkipWithError("DeskewBilinear failed");
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SetPixelRate(state);
}

void BM_DeskewBilinear_Gray(benchmark::State& state)
{
    Rotate(state, 1);
}
void BM_DeskewBilinear_Colour(benchmark::State& state)
{
    Rotate(state, 3);
}

BENCHMARK(BM_DeskewBilinear_Gray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeskewBilinear_Colour)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
