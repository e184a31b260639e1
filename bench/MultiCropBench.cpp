// MultiCropDeskew on the fixture kit's mixed A4 layout at 300 dpi (two
// cards, a receipt and a photo on black backing), grey and colour:
// option 2 (the analysis, then each document's bounding box copied),
// option 0 (the analysis, then each document straightened) and the set-up
// alone (option 20 has no output path: the analysis runs whole, then the
// page itself is handed back, one copy of it). Each road reports the
// median thread CPU time per page (cpu_ms) and the most it held at once in
// blocks of the library's allocator (peak_MiB).
#include "MultiDocPage.h"
#include "RoadMeasure.h"

#include "lumenforge.h"
#include "multicrop/MultiCrop.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace {

const qtxtest::MultiDocPage& Page(int components)
{
    static const qtxtest::MultiDocPage grey =
        qtxtest::MakeMultiDocPage(qtxtest::MixedLayout(300, 1, 15, 0, 7));
    static const qtxtest::MultiDocPage colour =
        qtxtest::MakeMultiDocPage(qtxtest::MixedLayout(300, 3, 15, 0, 7));
    return components == 1 ? grey : colour;
}

void Crop(benchmark::State& state, int components, int32_t option, int32_t expected)
{
    const qtxtest::MultiDocPage& page = Page(components);
    ReportRoadMedian(state, [&] {
        uint8_t** image = nullptr;
        uint32_t* width = nullptr;
        uint32_t* height = nullptr;
        int32_t count = 0, serial = 0;
        float* angle = nullptr;
        const int32_t r = MultiCropDeskew(
            page.image.width, page.image.height, const_cast<uint8_t*>(page.image.pixels.data()),
            components == 1 ? 2 : 4, 300, 300, option, 255, 255, 255, 255, &image, &width, &height,
            3, 0, 2.0, 2.0, 2.0, 2.0, 12.7, 0, &image, &width, &height, &count, &serial, &angle, 0,
            0, 0, 0);
        if (r != expected || count < 1)
            throw std::runtime_error("MultiCropDeskew failed");
        benchmark::DoNotOptimize(image[0]);
        MCDFreeMemoryUnsignedChar2D(&image, count);
        MCDFreeMemoryUnsignedLong(&width);
        MCDFreeMemoryUnsignedLong(&height);
        MCDFreeMemoryFloat(&angle);
    });
}

BENCHMARK_CAPTURE(Crop, Boxes_Grey, 1, 2, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Crop, Straightened_Grey, 1, 0, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Crop, SetUp_Grey, 1, 20, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Crop, Boxes_Colour, 3, 2, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Crop, Straightened_Colour, 3, 0, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Crop, SetUp_Colour, 3, 20, 1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunMeteredBenchmarks(argc, argv);
}
