// FormLinesRemoval on a 1-bit A4 form at 150, 300 and 600 dpi (2480 x 3508
// at 300): a grid of ruled lines 1 to 3 pixels thick at 300 dpi, spacing
// and thickness scaled with the resolution, with the text of the fixture's
// document pattern in its cells. The pattern's glyphs keep their width in
// pixels at every size, so a larger page also holds more of them to a row;
// the second argument 1 draws the 300-dpi text scaled instead, so that each
// resolution scans the same document. The road reports the median thread CPU
// time per page (cpu_ms), per million pixels (cpu_ms_per_Mpx, the same at
// every resolution when the work is linear in pixels) and the most it held
// at once in blocks of the library's allocator (peak_MiB). With Leptonica
// installed, the usual morphological line extraction runs on the 300-dpi
// page beside it: openings with 141 x 1 and 1 x 141 bricks, the two line
// images subtracted from the page.
#include "BenchPageRecord.h"
#include "JpegOracle.h"
#include "RoadMeasure.h"

#include "lumenforge.h"

#include <benchmark/benchmark.h>

#if QTX_BENCH_LEPTONICA
#include <leptonica/allheaders.h>
#endif

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <vector>

namespace {

// The A4 page at 300 dpi; other resolutions scale it.
constexpr uint32_t kWidth300 = 2480, kHeight300 = 3508;

struct Form {
    uint32_t width, height, rowBytes;
    int dpi;
    bool scaledText;
    std::vector<uint8_t> bits;  // bit 1 for white
};

// Rules at 300 dpi: a column every 400 pixels and a row every 300, 1 to 3
// thick, between x 100 and 2300 and y 150 and 3450; all of it scaled to dpi.
bool Black(const qtxtest::RawImage& grey, const Form& f, uint32_t x, uint32_t y)
{
    const uint32_t dpi = uint32_t(f.dpi), thickness = dpi / 300 > 0 ? dpi / 300 : 1;
    const size_t textX = f.scaledText ? size_t(x) * 300 / dpi : x;
    const size_t textY = f.scaledText ? size_t(y) * 300 / dpi : y;
    if (grey.pixels[textY * size_t(grey.width) + textX] < 128)
        return true;
    const uint32_t columns = 400 * dpi / 300, rows = dpi;
    const bool inside = x >= 100 * dpi / 300 && x < 2300 * dpi / 300 && y >= 150 * dpi / 300 &&
                        y < 3450 * dpi / 300;
    return inside && (x % columns < (1 + (x / columns) % 3) * thickness ||
                      y % rows < (1 + (y / rows) % 3) * thickness);
}

const Form& FormAt(int dpi, bool scaledText = false)
{
    static std::deque<Form> forms;  // references stay valid as it grows
    for (const Form& f : forms)
        if (f.dpi == dpi && f.scaledText == scaledText)
            return f;
    Form f;
    f.dpi = dpi;
    f.scaledText = scaledText;
    f.width = kWidth300 * uint32_t(dpi) / 300;
    f.height = kHeight300 * uint32_t(dpi) / 300;
    f.rowBytes = (f.width + 7) / 8;
    const qtxtest::RawImage grey =
        scaledText ? qtxtest::DocumentPattern(int(kWidth300), int(kHeight300), 1)
                   : qtxtest::DocumentPattern(int(f.width), int(f.height), 1);
    f.bits.assign(size_t(f.rowBytes) * f.height, 0xFF);
    for (uint32_t y = 0; y < f.height; ++y)
        for (uint32_t x = 0; x < f.width; ++x)
            if (Black(grey, f, x, y))
                f.bits[size_t(y) * f.rowBytes + x / 8] &= static_cast<uint8_t>(~(0x80u >> (x % 8)));
    forms.push_back(std::move(f));
    return forms.back();
}

void RemoveFormLines(benchmark::State& state)
{
    const Form& form = FormAt(int(state.range(0)), state.range(1) != 0);
    ReportRoadMedian(state, [&] {
        NIDATA ni = BenchPageRecord(1, form.width, form.height, uint16_t(form.dpi));
        ni.InImage.ScanMode = 1;
        ni.InImage.BitsPerPixel = 1;
        ni.InImage.BytesPerLine = form.rowBytes;
        ni.InImage.CurPages = 1;
        void* out = nullptr;
        LF_STATUS status = 0;
        if (FormLinesRemoval(const_cast<uint8_t*>(form.bits.data()), &out, &ni, nullptr, &status) !=
            ERR_SUCCESS)
            throw std::runtime_error("FormLinesRemoval failed");
        benchmark::DoNotOptimize(out);
        FreeMemory(out);
    });
    state.counters["cpu_ms_per_Mpx"] =
        state.counters["cpu_ms"] / (double(form.width) * form.height / 1e6);
}
BENCHMARK(RemoveFormLines)
    ->ArgsProduct({{150, 300, 600}, {0, 1}})
    ->ArgNames({"dpi", "scaled_text"})
    ->Unit(benchmark::kMillisecond);

#if QTX_BENCH_LEPTONICA
// Leptonica's 1-bit images have 1 for black.
PIX* LeptonicaForm()
{
    const Form& form = FormAt(300);
    PIX* pix = pixCreate(form.width, form.height, 1);
    for (uint32_t y = 0; y < form.height; ++y) {
        l_uint32* line = pixGetData(pix) + size_t(y) * pixGetWpl(pix);
        for (uint32_t x = 0; x < form.width; ++x)
            if ((form.bits[size_t(y) * form.rowBytes + x / 8] & (0x80u >> (x % 8))) == 0)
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
