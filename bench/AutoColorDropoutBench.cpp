// Automatic colour dropout in fast mode on an A4 colour form at 300 dpi
// (2481 x 3507, drawn by the fixture kit, after a JPEG round trip): the
// red palette dropped into grey and into black and white, beside
// Color2Gray of the same page (one plain pass over it).
#include "colour/Colour.h"

#include "ColourPage.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

const qtxtest::ColourPage& Form()
{
    static const qtxtest::ColourPage form = [] {
        qtxtest::ColourFormSpec spec;
        spec.widthInch = 8.27;
        spec.heightInch = 11.69;
        spec.dpi = 300;
        spec.jpegRoundTrip = true;
        return qtxtest::MakeColourForm(spec);
    }();
    return form;
}

NIDATA Record(uint16_t outMode)
{
    const qtxtest::RawImage& page = Form().image;
    NIDATA ni{};
    ni.Size = sizeof ni;
    ni.InImage.ScanMode = 4;
    ni.InImage.BitsPerPixel = 24;
    ni.InImage.SamplePerPixel = 3;
    ni.InImage.Pixel = uint32_t(page.width);
    ni.InImage.Line = uint32_t(page.height);
    ni.InImage.XRes = ni.InImage.YRes = 300;
    ni.InImage.BytesPerLine = uint32_t(3 * page.width);
    ni.OutImage.OutMode = outMode;
    ni.OutImage.Gray.ColorFilter = ni.OutImage.BW.ColorFilter = 1;
    ni.OutImage.Gray.DropThreshold = ni.OutImage.BW.DropThreshold = 10;
    return ni;
}

void SetPixelRate(benchmark::State& state)
{
    const qtxtest::RawImage& page = Form().image;
    state.counters["px/s"] = benchmark::Counter(double(page.width) * page.height,
                                                benchmark::Counter::kIsIterationInvariantRate);
}

void DropRed(benchmark::State& state, uint16_t outMode)
{
    const qtxtest::RawImage& page = Form().image;
    const size_t size =
        outMode == 2 ? size_t(page.width) * page.height : size_t(page.width >> 3) * page.height;
    std::vector<uint8_t> out(size);
    for (auto _ : state) {
        NIDATA ni = Record(outMode);
        uint8_t* block = out.data();
        uint32_t w = 0, h = 0;
        LF_STATUS status = 0;
        if (AutoColorDropout(page.pixels.data(), page.width, page.height, 300, 1, 2, nullptr,
                             &block, &w, &h, &ni, &status) != 0)
            state.SkipWithError("AutoColorDropout failed");
        benchmark::DoNotOptimize(block);
        benchmark::ClobberMemory();
    }
    SetPixelRate(state);
}

void BM_AutoColorDropout_FastRedToGray(benchmark::State& state)
{
    DropRed(state, 2);
}
BENCHMARK(BM_AutoColorDropout_FastRedToGray)->Unit(benchmark::kMillisecond);

void BM_AutoColorDropout_FastRedToBW(benchmark::State& state)
{
    DropRed(state, 1);
}
BENCHMARK(BM_AutoColorDropout_FastRedToBW)->Unit(benchmark::kMillisecond);

void BM_Color2Gray(benchmark::State& state)
{
    const qtxtest::RawImage& page = Form().image;
    std::vector<uint8_t> out(size_t(page.width) * page.height);
    for (auto _ : state) {
        NIDATA ni = Record(2);
        ni.OutImage.Gray.ColorFilter = 0;
        Color2Gray(out.data(), page.pixels.data(), &ni);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SetPixelRate(state);
}
BENCHMARK(BM_Color2Gray)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
