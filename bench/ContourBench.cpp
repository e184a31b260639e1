// SCSketchContour and SCClassifySubContour on a 200 dpi binary text page
// (1654 x 2339) beside Leptonica's pixGetAllCCBorders on the same page in
// the same run. The store has room for a point per pixel, so the sketch
// takes the fast tracer; the nesting runs on the sketched store. Both
// sides trace outer and hole borders of every 8-connected object; only
// times compare.
#include "lumenforge.h"

#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int32_t kPageWidth = 1654, kPageHeight = 2339;  // A4 at 200 dpi

// Lines of glyph-sized marks: filled bars, rings with a hole, and rings
// with a dot inside, on a white margin.
std::vector<uint8_t> TextPage()
{
    std::vector<uint8_t> p(size_t(kPageWidth) * kPageHeight, 0);
    auto fill = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t v) {
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x)
                p[size_t(y) * kPageWidth + x] = v;
    };
    int glyph = 0;
    for (int32_t y = 120; y + 20 < kPageHeight - 120; y += 36)
        for (int32_t x = 100; x + 14 < kPageWidth - 100; x += 18, ++glyph) {
            const int32_t w = 9 + glyph % 5, h = 12 + glyph % 7;
            fill(x, y, x + w, y + h, 1);
            if (glyph % 3 != 0)
                fill(x + 2, y + 2, x + w - 2, y + h - 3, 0);
            if (glyph % 3 == 2)
                fill(x + w / 2, y + h / 2, x + w / 2, y + h / 2, 1);
        }
    return p;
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
    PIX* pix = pixCreate(kPageWidth, kPageHeight, 1);
    for (int32_t y = 0; y < kPageHeight; ++y)
        for (int32_t x = 0; x < kPageWidth; ++x)
            if (page[size_t(y) * kPageWidth + x] != 0)
                pixSetPixel(pix, x, y, 1);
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
