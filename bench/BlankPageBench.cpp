// BlankPageDetection on an A4 page at 300 dpi (2480 x 3508), grey and
// colour, blank and with text: scanner-like paper at 230 with noise, the
// text page with twelve lines of 12-pt text. Each road reports the median
// thread CPU time per page (cpu_ms) and the most it held at once in blocks
// of the library's allocator (peak_MiB). With Leptonica installed, its
// reduction by sampling to 50 dpi runs on the same page beside it: a floor,
// since the test's own reduction is only its first step.
#include "BenchPageRecord.h"
#include "RoadMeasure.h"
#include "ScannerPage.h"
#include "TextBlock.h"
#include "lumenforge.h"

#include <benchmark/benchmark.h>

#if QTX_BENCH_LEPTONICA
#include "LeptonicaPix.h"
#endif

#include <cstdint>
#include <stdexcept>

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

void DetectPage(benchmark::State& state, int components, bool text)
{
    const qtxtest::RawImage& page = Page(components, text);
    const LF_STATUS expected = text ? SS_SUCCESS : SS_BLANKPAGE;
    ReportRoadMedian(state, [&] {
        NIDATA ni = BenchPageRecord(components, kWidth, kHeight, kDpi);
        ni.OutImage.BlankThreshold = 50;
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
// pixScaleBySampling to 50 dpi.
void LeptonicaSampling(benchmark::State& state, int components)
{
    PIX* pix = LeptonicaPixOf(Page(components, true));
    const l_float32 factor = 50.0f / kDpi;
    ReportRoadMedian(state, [&] {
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
