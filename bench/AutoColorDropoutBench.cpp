// Automatic colour dropout on an A4 colour form at 300 dpi (2481 x 3507,
// drawn by the fixture kit, after a JPEG round trip): the red palette
// dropped in fast mode into grey and into black and white, the red filter
// in quality mode into grey (the colour detection, then two drops merged),
// the colour detection alone with the dropout's arguments, beside
// Color2Gray of the same page (one plain pass over it).
#include "background/Background.h"
#include "colour/Colour.h"

#include "ColourPage.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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

void DropRed(benchmark::State& state, uint16_t outMode, int32_t fastMode = 2)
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
        if (AutoColorDropout(page.pixels.data(), page.width, page.height, 300, 1, fastMode, nullptr,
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

void BM_AutoColorDropout_QualityRedToGray(benchmark::State& state)
{
    DropRed(state, 2, 0);
}
BENCHMARK(BM_AutoColorDropout_QualityRedToGray)->Unit(benchmark::kMillisecond);

// The detection as the dropout's quality mode calls it: five colours at
// 100 dpi, ink only by binarisation, near-black dropped, into a mask.
void BM_ColourDetection(benchmark::State& state)
{
    const qtxtest::RawImage& page = Form().image;
    std::vector<uint8_t> mask(size_t(page.width) * page.height);
    for (auto _ : state) {
        std::fill(mask.begin(), mask.end(), uint8_t{0});
        BGPColorOfInterest colours[16];
        int32_t count = 0;
        LF_STATUS status = 0;
        if (bgpColorDetection(&count, 5, colours, page.pixels.data(), 24, page.width, page.height,
                              3 * page.width, 300, 300, 100, 5, 1, 0, 128, 10, 20, 0, mask.data(),
                              page.width, &status) != 0)
            state.SkipWithError("bgpColorDetection failed");
        benchmark::DoNotOptimize(colours);
        benchmark::ClobberMemory();
    }
    SetPixelRate(state);
}
BENCHMARK(BM_ColourDetection)->Unit(benchmark::kMillisecond);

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
