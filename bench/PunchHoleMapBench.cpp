// FPHRMain, the map-based punch-hole remover, on an A4 300-dpi page
// (2480 x 3508) of paper at level 230 with four round holes 6 mm across,
// 10 mm from the left edge, showing a black backing; grey and colour. The
// road reports the median thread CPU time per page (cpu_ms) and the most
// it held at once in blocks of the library's allocator (peak_MiB).
#include "RoadMeasure.h"

#include "punchhole/PunchHole.h"

#include "lumenforge.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace {

constexpr int32_t kWidth = 2480, kHeight = 3508, kDpi = 300;

std::vector<uint8_t> HolePage(int32_t channels)
{
    const uint8_t paper[3] = {230, 225, 215};
    std::vector<uint8_t> page(size_t(kWidth) * kHeight * channels);
    for (size_t i = 0; i < page.size(); ++i)
        page[i] = channels == 1 ? 230 : paper[i % 3];
    const double radius = 6.0 / 25.4 * kDpi / 2, cx = 10.0 / 25.4 * kDpi;
    for (double cy : {500.0, 1400.0, 2100.0, 3000.0})
        for (int32_t y = int32_t(cy - radius); y <= int32_t(cy + radius) + 1; ++y)
            for (int32_t x = int32_t(cx - radius); x <= int32_t(cx + radius) + 1; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) < radius * radius)
                    for (int32_t ch = 0; ch < channels; ++ch)
                        page[(size_t(y) * kWidth + x) * channels + ch] = 20;
    return page;
}

void RemoveHoles(benchmark::State& state)
{
    const int32_t channels = static_cast<int32_t>(state.range(0));
    const std::vector<uint8_t> page = HolePage(channels);
    ReportRoadMedian(state, [&] {
        uint8_t* out = nullptr;
        if (FPHRMain(page.data(), kWidth, kHeight, kDpi, kDpi, channels == 1 ? 2 : 4, 0, &out) != 0)
            throw std::runtime_error("FPHRMain failed");
        benchmark::DoNotOptimize(out);
        FreeMemory(out);
    });
}
BENCHMARK(RemoveHoles)->Arg(1)->Arg(3)->ArgName("channels")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunMeteredBenchmarks(argc, argv);
}
