// blank_page, the legacy blank-page detector, on an A4 page at 300 dpi
// (2480 x 3508), grey and colour: a blank page of paper at 200 with a
// little noise (every quadrant searched and the statistics run) and a
// page with a printed block from the document pattern in its middle.
// Each road reports the median thread CPU time per page (cpu_ms) and the
// most it held at once in blocks of the library's allocator (peak_MiB).
#include "RoadMeasure.h"

#include "blankpage/legacy/BplBlankPage.h"

#include "JpegOracle.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace {

constexpr uint32_t kWidth = 2480, kHeight = 3508;
constexpr uint16_t kDpi = 300;

// Paper at 200 with a deterministic +-3 noise; with text, the document
// pattern over rows h/5..4h/5 and columns w/6..5w/6.
std::vector<uint8_t> GreyPage(bool text)
{
    std::vector<uint8_t> page(size_t(kWidth) * kHeight);
    uint32_t seed = 12345;
    for (uint8_t& p : page) {
        seed = seed * 1103515245u + 12345u;
        p = uint8_t(197 + int((seed >> 16) % 7));
    }
    if (text) {
        const qtxtest::RawImage doc = qtxtest::DocumentPattern(int(kWidth), int(kHeight), 1);
        for (uint32_t y = kHeight / 5; y < 4 * kHeight / 5; ++y)
            for (uint32_t x = kWidth / 6; x < 5 * kWidth / 6; ++x)
                page[size_t(y) * kWidth + x] = doc.pixels[size_t(y) * kWidth + x];
    }
    return page;
}

std::vector<uint8_t> ColourOf(const std::vector<uint8_t>& grey)
{
    std::vector<uint8_t> rgb;
    rgb.reserve(grey.size() * 3);
    for (uint8_t v : grey)
        rgb.insert(rgb.end(), {v, v, v});
    return rgb;
}

const std::vector<uint8_t>& Page(int components, bool text)
{
    static const std::vector<uint8_t> grey[2] = {GreyPage(false), GreyPage(true)};
    static const std::vector<uint8_t> colour[2] = {ColourOf(grey[0]), ColourOf(grey[1])};
    return components == 3 ? colour[text] : grey[text];
}

void JudgePage(benchmark::State& state, int components, bool text)
{
    const std::vector<uint8_t>& page = Page(components, text);
    const uint8_t mode = components == 3 ? 24 : 8;
    const uint8_t expected = text ? 0 : 1;
    ReportRoadMedian(state, [&] {
        const uint8_t verdict = blank_page(page.data(), kWidth * uint32_t(components), kWidth,
                                           kHeight, kDpi, mode, 0.5, 2.2);
        if (verdict != expected)
            throw std::runtime_error("blank_page gave an unexpected answer");
        benchmark::DoNotOptimize(verdict);
    });
}

BENCHMARK_CAPTURE(JudgePage, Blank_Grey, 1, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(JudgePage, Text_Grey, 1, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(JudgePage, Blank_Colour, 3, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(JudgePage, Text_Colour, 3, true)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunMeteredBenchmarks(argc, argv);
}
