// Colour keep and drop-out and automatic colour detection on an A4 page at
// 300 dpi (2480 x 3508): the grey drop-out of red and the black-and-white
// keep of red (the reference-colour judgement on every pixel), the
// detection's whole walk over a page without colour, beside Color2Gray of
// the same page (one plain pass over it).
#include "colour/Colour.h"

#include "JpegOracle.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

constexpr uint32_t kWidth = 2480, kHeight = 3508;

// The document pattern in colour, and the same page made grey (every
// channel the first one), which the detection walks to its end.
const qtxtest::RawImage& Page(bool grey)
{
    static const qtxtest::RawImage colour = qtxtest::DocumentPattern(kWidth, kHeight, 3);
    static const qtxtest::RawImage greyPage = [] {
        qtxtest::RawImage page = colour;
        for (size_t i = 0; i < page.pixels.size(); i += 3)
            page.pixels[i + 1] = page.pixels[i + 2] = page.pixels[i];
        return page;
    }();
    return grey ? greyPage : colour;
}

NIDATA Record()
{
    NIDATA ni{};
    ni.Size = sizeof ni;
    ni.InImage.ScanMode = 4;
    ni.InImage.BitsPerPixel = 24;
    ni.InImage.SamplePerPixel = 3;
    ni.InImage.Pixel = kWidth;
    ni.InImage.Line = kHeight;
    ni.InImage.XRes = ni.InImage.YRes = 300;
    ni.InImage.BytesPerLine = 3 * kWidth;
    return ni;
}

void SetPixelRate(benchmark::State& state)
{
    state.counters["px/s"] =
        benchmark::Counter(double(kWidth) * kHeight, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_DropOutGray_Red(benchmark::State& state)
{
    // The page is drawn before the timed loop: its first draw is not timed.
    const uint8_t* page = Page(false).pixels.data();
    std::vector<uint8_t> out(size_t(kWidth) * kHeight);
    for (auto _ : state) {
        NIDATA ni = Record();
        ni.OutImage.OutMode = 2;
        ni.OutImage.Gray.AdvDrop = 1;
        ni.OutImage.Gray.Mode = 2;  // no tone step: the converter alone
        ni.OutImage.Gray.ColorFilter = 4;
        ni.OutImage.Gray.RDropValue = 255;
        ni.OutImage.Gray.DropTolerance = 20;
        ni.OutImage.Gray.BackgroundLevel = 230;
        ni.OutImage.Gray.BackgroundColor = 255;
        LF_STATUS status = 0;
        if (DoAdvColorDrop(page, out.data(), &ni, &status) != ERR_SUCCESS)
            state.SkipWithError("DoAdvColorDrop failed");
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SetPixelRate(state);
}
BENCHMARK(BM_DropOutGray_Red)->Unit(benchmark::kMillisecond);

void BM_KeepOnBW_Red(benchmark::State& state)
{
    const uint8_t* page = Page(false).pixels.data();
    std::vector<uint8_t> out(size_t(kWidth / 8) * kHeight);
    for (auto _ : state) {
        NIDATA ni = Record();
        ni.OutImage.OutMode = 1;
        ni.OutImage.BW.BytesPerLine = kWidth / 8;
        ni.OutImage.BW.BWThreshold = 128;
        ni.OutImage.BW.ColorFilter = 4;
        ni.OutImage.BW.RDropValue = 255;
        ni.OutImage.BW.DropTolerance = 20;
        LF_STATUS status = 0;
        if (DoAdvColorKeep(page, out.data(), &ni, &status) != ERR_SUCCESS)
            state.SkipWithError("DoAdvColorKeep failed");
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SetPixelRate(state);
}
BENCHMARK(BM_KeepOnBW_Red)->Unit(benchmark::kMillisecond);

void BM_AutoColor_GreyPageDetectionOnly(benchmark::State& state)
{
    std::vector<uint8_t> source = Page(true).pixels;
    for (auto _ : state) {
        NIDATA ni = Record();
        LF_STATUS status = 0;
        if (AutoColor(source.data(), nullptr, &ni, 37, &status) != ERR_SUCCESS ||
            status != SS_NOTCOLORPAGE)
            state.SkipWithError("AutoColor did not walk the whole page");
        benchmark::ClobberMemory();
    }
    SetPixelRate(state);
}
BENCHMARK(BM_AutoColor_GreyPageDetectionOnly)->Unit(benchmark::kMillisecond);

void BM_Color2Gray(benchmark::State& state)
{
    const uint8_t* page = Page(false).pixels.data();
    std::vector<uint8_t> out(size_t(kWidth) * kHeight);
    for (auto _ : state) {
        NIDATA ni = Record();
        Color2Gray(out.data(), page, &ni);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    SetPixelRate(state);
}
BENCHMARK(BM_Color2Gray)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
