// FormLinesRemoval on a 1-bit A4 form at 300 dpi (2480 x 3508): a grid of
// ruled lines 1 to 3 pixels thick with the text of the fixture's document
// pattern in its cells. The road reports the median thread CPU time per
// page (cpu_ms) and the most it held at once in blocks of the library's
// allocator (peak_MiB). With Leptonica installed, the usual morphological
// line extraction runs on the same page beside it: openings with 141 x 1
// and 1 x 141 bricks, the two line images subtracted from the page.
#include "BenchPageRecord.h"
#include "JpegOracle.h"
#include "RoadMeasure.h"

#include "lumenforge.h"

#include <benchmark/benchmark.h>

#if QTX_BENCH_LEPTONICA
#include <leptonica/allheaders.h>
#endif

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace {

constexpr uint32_t kWidth = 2480, kHeight = 3508, kRowBytes = kWidth / 8;
constexpr int kDpi = 300;

bool Black(const std::vector<uint8_t>& grey, uint32_t x, uint32_t y)
{
    if (grey[size_t(y) * kWidth + x] < 128)
        return true;
    // Rules: a column every 400 pixels and a row every 300, 1 to 3 thick.
    const uint32_t column = x % 400, row = y % 300;
    const bool inside = x >= 100 && x < 2300 && y >= 150 && y < 3450;
    return inside && (column < 1 + (x / 400) % 3 || row < 1 + (y / 300) % 3);
}

// The form packed with bit 1 for white.
const std::vector<uint8_t>& Form()
{
    static const std::vector<uint8_t> form = [] {
        const qtxtest::RawImage grey = qtxtest::DocumentPattern(kWidth, kHeight, 1);
        std::vector<uint8_t> bits(size_t(kRowBytes) * kHeight, 0xFF);
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x)
                if (Black(grey.pixels, x, y))
                    bits[size_t(y) * kRowBytes + x / 8] &=
                        static_cast<uint8_t>(~(0x80u >> (x % 8)));
        return bits;
    }();
    return form;
}

void RemoveFormLines(benchmark::State& state)
{
    const std::vector<uint8_t>& form = Form();
    ReportRoadMedian(state, [&] {
        NIDATA ni = BenchPageRecord(1, kWidth, kHeight, kDpi);
        ni.InImage.ScanMode = 1;
        ni.InImage.BitsPerPixel = 1;
        ni.InImage.BytesPerLine = kRowBytes;
        ni.InImage.CurPages = 1;
        void* out = nullptr;
        LF_STATUS status = 0;
        if (FormLinesRemoval(const_cast<uint8_t*>(form.data()), &out, &ni, nullptr, &status) !=
            ERR_SUCCESS)
            throw std::runtime_error("FormLinesRemoval failed");
        benchmark::DoNotOptimize(out);
        FreeMemory(out);
    });
}
BENCHMARK(RemoveFormLines)->Unit(benchmark::kMillisecond);

#if QTX_BENCH_LEPTONICA
// Leptonica's 1-bit images have 1 for black.
PIX* LeptonicaForm()
{
    const std::vector<uint8_t>& form = Form();
    PIX* pix = pixCreate(kWidth, kHeight, 1);
    for (uint32_t y = 0; y < kHeight; ++y) {
        l_uint32* line = pixGetData(pix) + size_t(y) * pixGetWpl(pix);
        for (uint32_t x = 0; x < kWidth; ++x)
            if ((form[size_t(y) * kRowBytes + x / 8] & (0x80u >> (x % 8))) == 0)
                SET_DATA_BIT(line, x);
    }
    return pix;
}

void LeptonicaLineExtraction(benchmark::State& state)
{
    PIX* pix = LeptonicaForm();
    ReportRoadMedian(state, [&] {
        PIX* horizontal = pixOpenBrick(nullptr, pix, 141, 1);
        PIX* vertical = pixOpenBrick(nullptr, pix, 1, 141);
        PIX* out = pixSubtract(nullptr, pix, horizontal);
        pixSubtract(out, out, vertical);
        benchmark::DoNotOptimize(out);
        pixDestroy(&out);
        pixDestroy(&vertical);
        pixDestroy(&horizontal);
    });
    pixDestroy(&pix);
}
BENCHMARK(LeptonicaLineExtraction)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char** argv)
{
    return RunMeteredBenchmarks(argc, argv);
}
