// ZTCreateObject on a 1-bit A4 page at 300 dpi (2480 x 3508) of text-like
// marks (TextMarksPage.h), as automatic resolution calls it, beside
// Leptonica's pixConnCompBB (8-connectivity) on the same page in the same
// run. Both find every 8-connected object's box; ZTCreateObject also keeps
// every boundary point and the holes, and gives no record for a lone pixel
// (the page's one-pixel dots), which Leptonica counts.
#include "frame/ZTcontour.h"

#include "TextMarksPage.h"

#include <benchmark/benchmark.h>
#include <leptonica/allheaders.h>

#include <cstdint>
#include <vector>

namespace {

constexpr int32_t kPageWidth = 2480, kPageHeight = 3508;  // A4 at 300 dpi
constexpr int32_t kBytesPerLine = (kPageWidth + 7) / 8;

void BM_ZTCreateObject(benchmark::State& state)
{
    const std::vector<uint8_t> marks = TextMarksPage(kPageWidth, kPageHeight);
    std::vector<uint8_t> page(size_t(kBytesPerLine) * kPageHeight, 0);
    for (int32_t y = 0; y < kPageHeight; ++y)
        for (int32_t x = 0; x < kPageWidth; ++x)
            if (marks[size_t(y) * kPageWidth + x] != 0)
                page[size_t(y) * kBytesPerLine + x / 8] |= uint8_t(0x80 >> (x % 8));
    int32_t objects = 0, holes = 0;
    for (auto _ : state) {
        ZTObject* pObjects = nullptr;
        ZTObject* pHoles = nullptr;
        if (ZTCreateObject(page.data(), kBytesPerLine, kPageHeight, &pObjects, &objects, nullptr,
                           &pHoles, &holes, nullptr) != ZT_OK)
            state.SkipWithError("ZTCreateObject failed");
        ZTFreeObject(pObjects, objects);
        ZTFreeObject(pHoles, holes);
    }
    state.counters["objects"] = objects;
    state.counters["holes"] = holes;
}

void BM_LeptonicaConnCompBB(benchmark::State& state)
{
    const std::vector<uint8_t> marks = TextMarksPage(kPageWidth, kPageHeight);
    PIX* pix = PixFromMarks(marks, kPageWidth, kPageHeight);
    int32_t objects = 0;
    for (auto _ : state) {
        BOXA* boxes = pixConnCompBB(pix, 8);
        if (boxes == nullptr)
            state.SkipWithError("pixConnCompBB failed");
        else
            objects = boxaGetCount(boxes);
        boxaDestroy(&boxes);
    }
    state.counters["objects"] = objects;
    pixDestroy(&pix);
}

}  // namespace

BENCHMARK(BM_ZTCreateObject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LeptonicaConnCompBB)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
