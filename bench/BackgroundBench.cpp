// BackgroundProcess on an A4 page at 300 dpi (2480 x 3508), colour and
// grey: a grey document on cream paper (the fixture kit's document
// pattern), with BackgroundSmooth / Mask 0x21 / 3 (smoothing, foreground
// by binarisation) and 0xC2 / 0 (removal of every colour padded with the
// dominant one, threshold detected from the page). Each road reports the
// median thread CPU time per page (cpu_ms) and the most it held at once in
// blocks of the library's allocator (peak_MiB).
//
// With Leptonica installed, SideBySide times BackgroundProcess (removal
// 0xC2 / 0) and Leptonica's pixBackgroundNormSimple on the same page in
// interleaved rounds, page blocks kept on the heap for both: the median
// and range of each (ours_ms, lept_ms, *_min_ms, *_max_ms) and the median
// of the per-round ratios (ratio, ratio_min, ratio_max).
#include "BenchPageRecord.h"
#include "BenchPages.h"
#include "RoadMeasure.h"

#include "lumenforge.h"

#include <benchmark/benchmark.h>

#if QTX_BENCH_LEPTONICA
#include "HeapPageBlocks.h"
#include "LeptonicaPix.h"
#endif

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace {

constexpr uint32_t kWidth = 2480, kHeight = 3508;
constexpr int kDpi = 300;

const std::vector<uint8_t>& Page(int components)
{
    return benchpages::CreamDocument(components);
}

NIDATA Record(int components, uint8_t smooth, uint8_t sensitivity)
{
    NIDATA ni = BenchPageRecord(components, kWidth, kHeight, kDpi);
    ni.OutImage.BackgroundSmooth = smooth;
    ni.OutImage.Mask.BackgroundSensitivity = sensitivity;
    ni.OutImage.Gray.BackgroundColor = 255;
    ni.OutImage.Color.BackgroundColorR = ni.OutImage.Color.BackgroundColorG =
        ni.OutImage.Color.BackgroundColorB = 255;
    return ni;
}

// BackgroundProcess into a page it allocates, released after each run.
void Background(benchmark::State& state, int components, uint8_t smooth, uint8_t sensitivity)
{
    const std::vector<uint8_t>& page = Page(components);
    ReportRoadMedian(state, [&] {
        NIDATA ni = Record(components, smooth, sensitivity);
        void* out = nullptr;
        LF_STATUS status = 0;
        if (BackgroundProcess(const_cast<uint8_t*>(page.data()), &out, &ni, nullptr, &status) !=
                ERR_SUCCESS ||
            status != SS_SUCCESS)
            throw std::runtime_error("BackgroundProcess failed");
        benchmark::DoNotOptimize(out);
        FreeMemory(out);
    });
}

BENCHMARK_CAPTURE(Background, Smooth_0x21_3_Colour, 3, 0x21, 3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Background, Remove_0xC2_0_Colour, 3, 0xC2, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Background, Smooth_0x21_3_Grey, 1, 0x21, 3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Background, Remove_0xC2_0_Grey, 1, 0xC2, 0)->Unit(benchmark::kMillisecond);

// After the rows above: the heap setting stays for the rest of the run.
#if QTX_BENCH_LEPTONICA
struct Spread {
    double median, low, high;
};

Spread SpreadOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return {v[v.size() / 2], v.front(), v.back()};
}

void SideBySide(benchmark::State& state, int components)
{
    KeepPageBlocksOnHeap();
    const std::vector<uint8_t>& page = Page(components);
    qtxtest::RawImage raw;
    raw.width = int(kWidth);
    raw.height = int(kHeight);
    raw.components = components;
    raw.pixels = page;
    PIX* pix = LeptonicaPixOf(raw);
    std::vector<double> ours, theirs, ratios;
    for (auto _ : state) {
        const Run a = Measure([&] {
            NIDATA ni = Record(components, 0xC2, 0);
            void* out = nullptr;
            LF_STATUS status = 0;
            if (BackgroundProcess(const_cast<uint8_t*>(page.data()), &out, &ni, nullptr, &status) !=
                ERR_SUCCESS)
                throw std::runtime_error("BackgroundProcess failed");
            benchmark::DoNotOptimize(out);
            FreeMemory(out);
        });
        const Run b = Measure([&] {
            PIX* out = pixBackgroundNormSimple(pix, nullptr, nullptr);
            benchmark::DoNotOptimize(out);
            pixDestroy(&out);
        });
        ours.push_back(a.seconds * 1e3);
        theirs.push_back(b.seconds * 1e3);
        ratios.push_back(a.seconds / b.seconds);
    }
    pixDestroy(&pix);
    const Spread o = SpreadOf(ours), t = SpreadOf(theirs), r = SpreadOf(ratios);
    state.counters["ours_ms"] = o.median;
    state.counters["ours_min_ms"] = o.low;
    state.counters["ours_max_ms"] = o.high;
    state.counters["lept_ms"] = t.median;
    state.counters["lept_min_ms"] = t.low;
    state.counters["lept_max_ms"] = t.high;
    state.counters["ratio"] = r.median;
    state.counters["ratio_min"] = r.low;
    state.counters["ratio_max"] = r.high;
}
BENCHMARK_CAPTURE(SideBySide, Colour, 3)->Iterations(15)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SideBySide, Grey, 1)->Iterations(15)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char** argv)
{
    return RunMeteredBenchmarks(argc, argv);
}
