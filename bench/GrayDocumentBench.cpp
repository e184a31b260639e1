// GrayDocument on an A4 page at 300 dpi (2480 x 3508), grey and colour,
// into a separate block, beside a plain copy of the same page (the floor
// of any pass over it) and Color2Gray of the colour page (the plain
// conversion the document tone replaces).
#include "colour/Colour.h"

#include "BenchPageRecord.h"
#include "JpegOracle.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// At 300 dpi this gives 2480 x 3508 = 8,699,840 pixels a page, the figure every output block and
// pixel-rate counter uses.
constexpr uint32_t kWidth = 2480, kHeight = 3508;

// Both static pages are built together on the first call, so the first benchmark to run pays for
// generating both. Any count other than 1 gets the colour page.
const qtxtest::RawImage& Page(int components)
{
    static const qtxtest::RawImage gray = qtxtest::DocumentPattern(kWidth, kHeight, 1);
    static const qtxtest::RawImage colour = qtxtest::DocumentPattern(kWidth, kHeight, 3);
    return components == 1 ? gray : colour;
}

// Built anew in each iteration, so every call starts from the same record.
NIDATA Record(int components)
{
    NIDATA ni = BenchPageRecord(components, kWidth, kHeight, 300);
    ni.OutImage.OutMode = 2;
    ni.OutImage.Gray.BackgroundLevel = 230;
    return ni;
}

void SetPixelRate(benchmark::State& state)
{
    // With an iteration-invariant rate, the library multiplies the pixel count by the iterations
    // and divides by the elapsed time, giving pixels per second.
    state.counters["px/s"] =
        benchmark::Counter(double(kWidth) * kHeight, benchmark::Counter::kIsIterationInvariantRate);
}

void ToneDocument(benchmark::State& state, int components)
{
    const qtxtest::RawImage& page = Page(components);
    // One byte per pixel, for grey and colour input alike.
    std::vector<uint8_t> out(size_t(kWidth) * kHeight);
    for (auto _ : state) {
        NIDATA ni = Record(components);
        if (GrayDocument(page.pixels.data(), out.data(), &ni, 100, 100, 100, 100) != ERR_SUCCESS)
            state.SkipWithError("GrayDocument failed");
        // These two calls keep the compiler from dropping writes to the output that are never
        // read.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SetPixelRate(state);
}

void CopyPage(benchmark::State& state, int components)
{
    const qtxtest::RawImage& page = Page(components);
    // Sized like the input, so the colour copy moves three bytes a pixel while px/s still counts
    // pixels.
    std::vector<uint8_t> out(page.pixels.size());
    for (auto _ : state) {
        std::memcpy(out.data(), page.pixels.data(), out.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SetPixelRate(state);
}

void BM_GrayDocument_Gray(benchmark::State& state)
{
    ToneDocument(state, 1);
}
void BM_GrayDocument_Colour(benchmark::State& state)
{
    ToneDocument(state, 3);
}
void BM_PageCopy_Gray(benchmark::State& state)
{
    CopyPage(state, 1);
}
void BM_PageCopy_Colour(benchmark::State& state)
{
    CopyPage(state, 3);
}

void BM_Color2Gray_Colour(benchmark::State& state)
{
    const qtxtest::RawImage& page = Page(3);
    std::vector<uint8_t> out(size_t(kWidth) * kHeight);
    for (auto _ : state) {
        NIDATA ni = Record(3);
        Color2Gray(out.data(), page.pixels.data(), &ni);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SetPixelRate(state);
}

// The registration order puts each document tone next to its baselines in the report.
BENCHMARK(BM_GrayDocument_Gray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageCopy_Gray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GrayDocument_Colour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Color2Gray_Colour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageCopy_Colour)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
