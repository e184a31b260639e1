// DoFilter on an A4 page at 300 dpi (2480 x 3508), grey and colour: blur,
// sharpen and unsharp mask at setting 8 (half-size 4: a 9 x 9 kernel, 81
// taps, of which 69 are non-zero). Each road reports the median thread CPU
// time per page (cpu_ms) and the most it held at once in blocks of the
// library's allocator (peak_MiB). With Leptonica installed, its direct
// convolution with the same 9 x 9 weights (pixConvolve, 8 bpp; for colour
// pixConvolveRGB) and its unsharp masking (halfwidth 4, fract 0.8) run on
// the same page beside it.
#include "background/FilterCore.h"

#include "JpegOracle.h"
#include "RoadMeasure.h"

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
constexpr uint8_t kSetting = 8;
constexpr int32_t kHalf = 4;  // at 300 dpi

const qtxtest::RawImage& Page(int components)
{
    static const qtxtest::RawImage grey = qtxtest::DocumentPattern(kWidth, kHeight, 1);
    static const qtxtest::RawImage colour = qtxtest::DocumentPattern(kWidth, kHeight, 3);
    return components == 1 ? grey : colour;
}

NIDATA Record(int components, uint8_t filter)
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
    ni.OutImage.Filter = filter;
    ni.OutImage.Mask.FilterMaskSize = kSetting;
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

// DoFilter into a page it allocates, released after each run.
void FilterPage(benchmark::State& state, int components, uint8_t filter)
{
    const qtxtest::RawImage& page = Page(components);
    ReportRoad(state, [&] {
        NIDATA ni = Record(components, filter);
        void* out = nullptr;
        LF_STATUS status = 0;
        if (DoFilter(const_cast<uint8_t*>(page.pixels.data()), &out, &ni, nullptr, &status) !=
            ERR_SUCCESS)
            throw std::runtime_error("DoFilter failed");
        benchmark::DoNotOptimize(out);
        FreeMemory(out);
    });
}

BENCHMARK_CAPTURE(FilterPage, Blur_Grey, 1, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FilterPage, Sharpen_Grey, 1, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FilterPage, Unsharp_Grey, 1, 3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FilterPage, Blur_Colour, 3, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FilterPage, Sharpen_Colour, 3, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FilterPage, Unsharp_Colour, 3, 3)->Unit(benchmark::kMillisecond);

#if QTX_BENCH_LEPTONICA
PIX* LeptonicaPage(int components)
{
    const qtxtest::RawImage& page = Page(components);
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

// The filters' 9 x 9 smoothing weights.
L_KERNEL* SmoothingKernel()
{
    int32_t weight[kFilterMaxWeights];
    int32_t width = 0, height = 0, count = 0;
    if (fGetFixedFilter(weight, &width, &height, &count, kFilterSmoothingKernel, kHalf,
                        kFilterShift) != kFilterOk)
        throw std::runtime_error("no kernel");
    L_KERNEL* kernel = kernelCreate(height, width);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            kernelSetElement(kernel, y, x, static_cast<l_float32>(weight[y * width + x]));
    kernelSetOrigin(kernel, height / 2, width / 2);
    return kernel;
}

void LeptonicaRoad(benchmark::State& state, int components, bool unsharp)
{
    PIX* pix = LeptonicaPage(components);
    L_KERNEL* kernel = SmoothingKernel();
    ReportRoad(state, [&] {
        PIX* out = unsharp           ? pixUnsharpMasking(pix, kHalf, 0.8f)
                   : components == 1 ? pixConvolve(pix, kernel, 8, 1)
                                     : pixConvolveRGB(pix, kernel);
        benchmark::DoNotOptimize(out);
        pixDestroy(&out);
    });
    kernelDestroy(&kernel);
    pixDestroy(&pix);
}

BENCHMARK_CAPTURE(LeptonicaRoad, Convolve_Grey, 1, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LeptonicaRoad, Unsharp_Grey, 1, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LeptonicaRoad, Convolve_Colour, 3, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(LeptonicaRoad, Unsharp_Colour, 3, true)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char** argv)
{
    return RunMeteredBenchmarks(argc, argv);
}
