// DoFilter on an A4 page at 300 dpi (2480 x 3508), grey and colour: blur,
// sharpen and unsharp mask at setting 8 (half-size 4: a 9 x 9 kernel, 81
// taps, of which 69 are non-zero). Each road reports the median thread CPU
// time per page (cpu_ms) and the most it held at once in blocks of the
// library's allocator (peak_MiB). With Leptonica installed, its direct
// convolution with the same 9 x 9 weights (pixConvolve, 8 bpp; for colour
// pixConvolveRGB) and its unsharp masking (halfwidth 4, fract 0.8) run on
// the same page beside it.
#include "background/filters/FilterCore.h"

#include "BenchPageRecord.h"
#include "JpegOracle.h"
#include "RoadMeasure.h"

#include "lumenforge.h"

#include <benchmark/benchmark.h>

#if QTX_BENCH_LEPTONICA
#include "LeptonicaPix.h"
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
    NIDATA ni = BenchPageRecord(components, kWidth, kHeight, kDpi);
    ni.OutImage.Filter = filter;
    ni.OutImage.Mask.FilterMaskSize = kSetting;
    return ni;
}

// DoFilter into a page it allocates, released after each run.
void FilterPage(benchmark::State& state, int components, uint8_t filter)
{
    const qtxtest::RawImage& page = Page(components);
    ReportRoadMedian(state, [&] {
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
    PIX* pix = LeptonicaPixOf(Page(components));
    L_KERNEL* kernel = SmoothingKernel();
    ReportRoadMedian(state, [&] {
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
