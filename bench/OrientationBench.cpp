// KWDetectAngle on A4 300 dpi pages of Latin prose (Liberation Sans and
// Serif at 10 and 12 pt) in grey, one bit and colour (dark blue ink on
// tinted paper), each turned clockwise by 0, 90, 180 and 270 degrees: the
// whole engine with its character tables, as the library's callers run
// it. Each benchmark is one depth and one turn over the four pages and
// reports the median and the largest thread CPU time per page (cpu_ms,
// cpu_max_ms), the share of pages answered with their turn (right) and
// the most the detection held at once in the library's blocks
// (peak_MiB). Run it pinned to one core (taskset -c N).
#include "GlyphRaster.h"
#include "ProsePage.h"
#include "ProseSources.h"
#include "QuarterTurns.h"
#include "RoadMeasure.h"
#include "lumenforge.h"
#include "orientation/AOMain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kDpi = 300;
constexpr int32_t kQuarters = 0;  // angle type: quarter turns
constexpr int32_t kUnitsPerDegree = 128;

struct Page {
    int bits;
    qtxtest::RawImage image;  // 8 and 24 bits
    qtxtest::Bitmap bitmap;   // 1 bit
    const uint8_t* Data() const { return bits == 1 ? bitmap.bits.data() : image.pixels.data(); }
    int Width() const { return bits == 1 ? bitmap.width : image.width; }
    int Height() const { return bits == 1 ? bitmap.height : image.height; }
    int BytesPerLine() const
    {
        return bits == 1 ? bitmap.bytesPerLine : image.width * image.components;
    }
};

std::vector<Page> Pages(int bits, int turn)
{
    static const qtxtest::ProseSource latin = qtxtest::LoadProse(qtxtest::ProseScript::Latin);
    static const qtxtest::GlyphFace sans(qtxtest::font_files::kLiberationSans);
    static const qtxtest::GlyphFace serif(qtxtest::font_files::kLiberationSerif);
    std::vector<Page> pages;
    for (const qtxtest::GlyphFace* face : {&sans, &serif})
        for (double pt : {10.0, 12.0}) {
            qtxtest::ProsePageSpec spec;
            spec.dpi = kDpi;
            spec.bodyPt = pt;
            spec.bitsPerPixel = bits;
            spec.paperTint = {245, 238, 215};
            spec.inkColour = {20, 30, 110};
            const qtxtest::ProsePage laid = qtxtest::LayOutProsePage(*face, latin.text, spec);
            Page page{bits, {}, {}};
            if (bits == 1)
                page.bitmap = qtxtest::TurnClockwise(laid.bitmap, turn);
            else
                page.image = qtxtest::TurnClockwise(laid.image, turn);
            pages.push_back(std::move(page));
        }
    return pages;
}

int32_t Detect(const Page& page)
{
    int32_t angle = -1;
    if (KWDetectAngle(const_cast<uint8_t*>(page.Data()), &angle, page.bits, page.Width(),
                      page.Height(), page.BytesPerLine(), kDpi, nullptr, nullptr, kQuarters, 0, 0,
                      0, 0, 0) != ERR_SUCCESS)
        throw std::runtime_error("KWDetectAngle failed");
    return angle;
}

void DetectPages(benchmark::State& state, int bits, int turn)
{
    const std::vector<Page> pages = Pages(bits, turn);
    Detect(pages.front());  // the engine's tables are built by the first page of the process
    std::vector<double> seconds;
    int64_t peak = 0;
    int right = 0, answers = 0;
    for (auto _ : state) {
        for (const Page& page : pages) {
            int32_t angle = 0;
            const Run run = Measure([&] { angle = Detect(page); });
            seconds.push_back(run.seconds);
            peak = std::max(peak, run.peak);
            right += angle == turn * kUnitsPerDegree ? 1 : 0;
            ++answers;
        }
    }
    std::sort(seconds.begin(), seconds.end());
    state.counters["cpu_ms"] = seconds[seconds.size() / 2] * 1e3;
    state.counters["cpu_max_ms"] = seconds.back() * 1e3;
    state.counters["right"] = static_cast<double>(right) / answers;
    state.counters["peak_MiB"] = static_cast<double>(peak) / (1 << 20);
}

#define AO_BENCH_TURNS(name, bits)                                                                 \
    BENCHMARK_CAPTURE(DetectPages, name##_0, bits, 0)->Unit(benchmark::kMillisecond);              \
    BENCHMARK_CAPTURE(DetectPages, name##_90, bits, 90)->Unit(benchmark::kMillisecond);            \
    BENCHMARK_CAPTURE(DetectPages, name##_180, bits, 180)->Unit(benchmark::kMillisecond);          \
    BENCHMARK_CAPTURE(DetectPages, name##_270, bits, 270)->Unit(benchmark::kMillisecond)

AO_BENCH_TURNS(Grey, 8);
AO_BENCH_TURNS(OneBit, 1);
AO_BENCH_TURNS(Colour, 24);

}  // namespace

int main(int argc, char** argv)
{
    return RunMeteredBenchmarks(argc, argv);
}
