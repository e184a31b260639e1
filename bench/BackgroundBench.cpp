// BackgroundProcess on an A4 page at 300 dpi (2480 x 3508), colour and
// grey: a grey document on cream paper (the fixture kit's document
// pattern), with BackgroundSmooth / Mask 0x21 / 3 (smoothing, foreground
// by binarisation) and 0xC2 / 0 (removal of every colour padded with the
// dominant one, threshold detected from the page). Each road reports the
// median thread CPU time per page (cpu_ms) and the most it held at once in
// blocks of the library's allocator (peak_MiB). No outside implementation
// of this operation is measured beside it.
#include "BenchPageRecord.h"
#include "BenchPages.h"
#include "RoadMeasure.h"

#include "lumenforge.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace {

constexpr uint32_t kWidth = 2480, kHeight = 3508;
constexpr int kDpi = 300;

const std::vector<uint8_t>& Page(int components)
{
    return benchpages::CreamDocument(components);
}

NIDATA Record(int components, uint8_t smooth, uint8_t sensitivity)
{
    NIDATA ni = BenchPageRecord(components, kWidth, kHeight, kDpi);
    ni.OutImage.BackgroundSmooth = smooth;
    ni.OutImage.Mask.BackgroundSensitivity = sensitivity;
    ni.OutImage.Gray.BackgroundColor = 255;
    ni.OutImage.Color.BackgroundColorR = ni.OutImage.Color.BackgroundColorG =
        ni.OutImage.Color.BackgroundColorB = 255;
    return ni;
}

// BackgroundProcess into a page it allocates, released after each run.
void Background(benchmark::State& state, int components, uint8_t smooth, uint8_t sensitivity)
{
    const std::vector<uint8_t>& page = Page(components);
    ReportRoadMedian(state, [&] {
        NIDATA ni = Record(components, smooth, sensitivity);
        void* out = nullptr;
        LF_STATUS status = 0;
        if (BackgroundProcess(const_cast<uint8_t*>(page.data()), &out, &ni, nullptr, &status) !=
                ERR_SUCCESS ||
            status != SS_SUCCESS)
            throw std::runtime_error("BackgroundProcess failed");
        benchmark::DoNotOptimize(out);
        FreeMemory(out);
    });
}

BENCHMARK_CAPTURE(Background, Smooth_0x21_3_Colour, 3, 0x21, 3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Background, Remove_0xC2_0_Colour, 3, 0xC2, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Background, Smooth_0x21_3_Grey, 1, 0x21, 3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Background, Remove_0xC2_0_Grey, 1, 0xC2, 0)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunMeteredBenchmarks(argc, argv);
}
