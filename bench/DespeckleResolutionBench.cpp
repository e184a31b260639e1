// DoDespeckle and AutoResolution on A4 pages at 300 dpi (2480 x 3508).
//
// Despeckle: the document page packed at 128 (0 for black) with 2000
// seeded specks of 1 to 3 pixels a side, window r 3 and 8 dots. With
// Leptonica installed, pixSelectBySize takes the 8-connected components no
// larger than 3 x 3 from the same page and pixSubtract removes them.
//
// AutoResolution: the colour document page to grey, by length (200 dpi) and
// with the analysis (the dpi it chose is reported); Leptonica's pixScale of
// the same page by 2/3 beside it (the resampling part alone).
// Each road reports the median thread CPU time per page (cpu_ms).
#include "BenchPageRecord.h"
#include "BenchPages.h"
#include "JpegOracle.h"
#include "RoadMeasure.h"
#include "lumenforge.h"

#include <benchmark/benchmark.h>

#if QTX_BENCH_LEPTONICA
#include "LeptonicaPix.h"
#endif

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace {

constexpr uint32_t kWidth = 2480, kHeight = 3508;
using benchpages::SpeckledBits;
using benchpages::SpeckledGrey;

const qtxtest::RawImage& ColourPage()
{
    static const qtxtest::RawImage page = qtxtest::DocumentPattern(kWidth, kHeight, 3, 97);
    return page;
}

void Despeckle(benchmark::State& state)
{
    const std::vector<uint8_t>& bits = SpeckledBits();
    void* out = nullptr;
    ReportRoadMedian(state, [&] {
        NIDATA ni = benchpages::DespeckleRecord();
        LF_STATUS status = 0;
        if (DoDespeckle(const_cast<uint8_t*>(bits.data()), &out, &ni, nullptr, &status) !=
            ERR_SUCCESS)
            throw std::runtime_error("DoDespeckle failed");
        benchmark::DoNotOptimize(out);
    });
    FreeMemory(out);
}

void Resolve(benchmark::State& state, bool analysis)
{
    const qtxtest::RawImage& page = ColourPage();
    LF_STATUS dpi = 0;
    ReportRoadMedian(state, [&] {
        NIDATA ni = BenchPageRecord(3, kWidth, kHeight, 300);
        ni.OutImage.OutMode = 2;
        ni.OutImage.Option = analysis ? 0x8000 : 0;
        void* out = nullptr;
        if (AutoResolution(const_cast<uint8_t*>(page.pixels.data()), &out, &ni, nullptr, &dpi) !=
            ERR_SUCCESS)
            throw std::runtime_error("AutoResolution failed");
        FreeMemory(out);
    });
    state.counters["dpi"] = dpi;
}

BENCHMARK(Despeckle)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Resolve, ColourToGrey_ByLength, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Resolve, ColourToGrey_Analysis, true)->Unit(benchmark::kMillisecond);

#if QTX_BENCH_LEPTONICA
void LeptonicaSelectBySize(benchmark::State& state)
{
    PIX* grey = LeptonicaPixOf(SpeckledGrey());
    PIX* bits = pixThresholdToBinary(grey, 128);  // 1 for black
    ReportRoadMedian(state, [&] {
        PIX* small = pixSelectBySize(bits, 3, 3, 8, L_SELECT_IF_BOTH, L_SELECT_IF_LTE, nullptr);
        PIX* clean = pixSubtract(nullptr, bits, small);
        benchmark::DoNotOptimize(clean);
        pixDestroy(&small);
        pixDestroy(&clean);
    });
    pixDestroy(&bits);
    pixDestroy(&grey);
}

void LeptonicaScale(benchmark::State& state)
{
    PIX* pix = LeptonicaPixOf(ColourPage());
    ReportRoadMedian(state, [&] {
        PIX* out = pixScale(pix, 2.0f / 3, 2.0f / 3);
        benchmark::DoNotOptimize(out);
        pixDestroy(&out);
    });
    pixDestroy(&pix);
}

BENCHMARK(LeptonicaSelectBySize)->Unit(benchmark::kMillisecond);
BENCHMARK(LeptonicaScale)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char** argv)
{
    return RunMeteredBenchmarks(argc, argv);
}
