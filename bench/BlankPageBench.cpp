// BlankPageDetection on an A4 page at 300 dpi (2480 x 3508), grey and
// colour, blank and with text: scanner-like paper at 230 with noise, the
// text page with twelve lines of 12-pt text. Each road reports the median
// thread CPU time per page (cpu_ms) and the most it held at once in blocks
// of the library's allocator (peak_MiB). With Leptonica installed, its
// reduction by sampling to 50 dpi runs on the same page beside it: a floor,
// since the test's own reduction is only its first step.
#include "RoadMeasure.h"
#include "ScannerPage.h"
#include "TextBlock.h"
#include "lumenforge.h"

#include <benchmark/benchmark.h>

#if QTX_BENCH_LEPTONICA
#include <leptonica/allheaders.h>
#endif

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace {

constexpr uint32_t kWidth = 2480, kHeight = 3508;
constexpr int kDpi = 300;

qtxtest::RawImage Draw(int components, bool text)
{
    qtxtest::ScannerPageSpec spec;
    spec.xDpi = spec.yDpi = kDpi;
    spec.pageWidthInch = kWidth / double(kDpi);
    spec.pageHeightInch = kHeight / double(kDpi);
    spec.components = components;
    spec.content = false;
    spec.paperLevel = 230;
    spec.noiseSigma = 2.0;
    spec.seed = 96;
    if (text) {
        qtxtest::TextBlockSpec block;
        block.pointSize = 12;
        block.dpi = kDpi;
        block.left = 300;
        block.top = 400;
        block.lines = qtxtest::PseudoTextLines(12, 70, 96);
        spec.text.push_back(block);
    }
    qtxtest::PlaceDocumentInside(spec, {});
    return qtxtest::MakeScannerPage(spec).image;
}

const qtxtest::RawImage& Page(int components, bool text)
{
    static const qtxtest::RawImage pages[2][2] = {{Draw(1, false), Draw(1, true)},
                                                  {Draw(3, false), Draw(3, true)}};
    return pages[components == 3][text];
}

NIDATA Record(int components)
{
    NIDATA ni{};
    ni.Size = sizeof ni;
    ni.InImage.ScanMode = components == 1 ? 2 : 4;
    ni.InImage.BitsPerPixel = static_cast<uint8_t>(8 * components);
    ni.InImage.SamplePerPixel = static_cast<uint8_t>(components);
    ni.InImage.Pixel = kWidth;
    ni.InImage.Line = kHeight;
    ni.InImage.XRes = ni.InImage.YRes = kDpi;
    ni.InImage.BytesPerLine = kWidth * components;
    ni.OutImage.BlankThreshold = 50;
    return ni;
}

// Runs the road each iteration; reports the median CPU time and the peak.
template <typename Road>
void ReportRoad(benchmark::State& state, Road&& road)
{
    std::vector<double> seconds;
    int64_t peak = 0;
    for (auto _ : state) {
        const Run run = Measure(road);
        seconds.push_back(run.seconds);
        peak = std::max(peak, run.peak);
    }
    std::sort(seconds.begin(), seconds.end());
    state.counters["cpu_ms"] = seconds[seconds.size() / 2] * 1e3;
    state.counters["peak_MiB"] = static_cast<double>(peak) / (1 << 20);
}

void DetectPage(benchmark::State& state, int components, bool text)
{
    const qtxtest::RawImage& page = Page(components, text);
    const LF_STATUS expected = text ? SS_SUCCESS : SS_BLANKPAGE;
    ReportRoad(state, [&] {
        NIDATA ni = Record(components);
        LF_STATUS status = 0;
        if (BlankPageDetection(const_cast<uint8_t*>(page.pixels.data()), nullptr, &ni, nullptr,
                               &status) != ERR_SUCCESS ||
            status != expected)
            throw std::runtime_error("BlankPageDetection gave an unexpected answer");
        benchmark::DoNotOptimize(status);
    });
}

BENCHMARK_CAPTURE(DetectPage, Blank_Grey, 1, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DetectPage, Text_Grey, 1, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DetectPage, Blank_Colour, 3, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(DetectPage, Text_Colour, 3, true)->Unit(benchmark::kMillisecond);

#if QTX_BENCH_LEPTONICA
PIX* LeptonicaPage(int components)
{
    const qtxtest::RawImage& page = Page(components, true);
    PIX* pix = pixCreate(kWidth, kHeight, components == 1 ? 8 : 32);
    for (uint32_t y = 0; y < kHeight; ++y) {
        l_uint32* line = pixGetData(pix) + size_t(y) * pixGetWpl(pix);
        for (uint32_t x = 0; x < kWidth; ++x) {
            const uint8_t* p = &page.pixels[(size_t(y) * kWidth + x) * components];
            if (components == 1)
                SET_DATA_BYTE(line, x, p[0]);
            else
                composeRGBPixel(p[0], p[1], p[2], &line[x]);
        }
    }
    return pix;
}

// pixScaleBySampling to 50 dpi.
void LeptonicaSampling(benchmark::State& state, int components)
{
    PIX* pix = LeptonicaPage(components);
    const l_float32 factor = 50.0f / kDpi;
    ReportRoad(state, [&] {
        PIX* out = pixScaleBySampling(pix, factor, factor);
        benchmark::DoNotOptimize(out);
        pixDestroy(&out);
    });
    pixDestroy(&pix);
}

BENCHMARK_CAPTURE(LeptonicaSampling, Grey, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LeptonicaSampling, Colour, 3)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char** argv)
{
    return RunMeteredBenchmarks(argc, argv);
}
