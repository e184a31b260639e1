// SCSketchContour and SCClassifySubContour on a 200 dpi binary text page
// (1654 x 2339) beside Leptonica's pixGetAllCCBorders on the same page in
// the same run. The store has room for a point per pixel, so the sketch
// takes the fast tracer; the nesting runs on the sketched store. Both
// sides trace outer and hole borders of every 8-connected object; only
// times compare.
#include "TextMarksPage.h"
#include "lumenforge.h"

#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int32_t kPageWidth = 1654, kPageHeight = 2339;  // A4 at 200 dpi

std::vector<uint8_t> TextPage()
{
    return TextMarksPage(kPageWidth, kPageHeight);
}

void BM_SketchContour(benchmark::State& state)
{
    std::vector<uint8_t> page = TextPage();
    CONTOURGROUP g;
    if (SCInitContourGroup(&g, kPageWidth * kPageHeight, 1000, 1000) != 0) {
        state.SkipWithError("store");
        return;
    }
    for (auto _ : state) {
        SCResetContourGroup(&g);
        if (SCSketchContour(page.data(), kPageWidth, kPageHeight, 1, &g) != 0)
            state.SkipWithError("SCSketchContour failed");
        benchmark::ClobberMemory();
    }
    state.counters["contours"] = g.OuterCount + g.InnerCount;
    SCReleaseContourGroup(&g);
}

void BM_ClassifySubContour(benchmark::State& state)
{
    std::vector<uint8_t> page = TextPage();
    CONTOURGROUP g;
    if (SCInitContourGroup(&g, kPageWidth * kPageHeight, 1000, 1000) != 0 ||
        SCSketchContour(page.data(), kPageWidth, kPageHeight, 1, &g) != 0) {
        state.SkipWithError("sketch");
        return;
    }
    for (auto _ : state) {
        if (SCClassifySubContour(&g) != 0)
            state.SkipWithError("SCClassifySubContour failed");
        benchmark::ClobberMemory();
    }
    state.counters["nested"] = g.NestingCount;
    SCReleaseContourGroup(&g);
}

void BM_LeptonicaGetAllCCBorders(benchmark::State& state)
{
    const std::vector<uint8_t> page = TextPage();
    PIX* pix = PixFromMarks(page, kPageWidth, kPageHeight);
    int32_t borders = 0;
    for (auto _ : state) {
        CCBORDA* all = pixGetAllCCBorders(pix);
        if (all == nullptr)
            state.SkipWithError("pixGetAllCCBorders failed");
        else
            borders = ccbaGetCount(all);
        ccbaDestroy(&all);
    }
    state.counters["objects"] = borders;
    pixDestroy(&pix);
}

}  // namespace

BENCHMARK(BM_SketchContour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClassifySubContour)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LeptonicaGetAllCCBorders)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
