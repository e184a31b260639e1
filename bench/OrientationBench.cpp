// KWDetectAngle on A4 300 dpi pages of Latin prose (Liberation Sans and
// Serif at 10 and 12 pt) in grey, one bit and colour (dark blue ink on
// tinted paper), each turned clockwise by 0, 90, 180 and 270 degrees: the
// whole engine with its character tables, as the library's callers run
// it. Each benchmark is one depth and one turn over the four pages and
// reports the median and the largest thread CPU time per page (cpu_ms,
// cpu_max_ms), the share of pages answered with their turn (right) and
// the most the detection held at once in the library's blocks
// (peak_MiB).
//
// Then the 64 held-out pages (sixteen faces no table was measured from,
// four scripts, four turns; tests/imagelib/orientation/HeldOutPages.h):
// one benchmark per script and turn, and one per script over its four
// turns, each reporting the mean, median and largest thread CPU time per
// page (cpu_mean_ms, cpu_ms, cpu_max_ms) and the share answered right.
// Run it pinned to one core (taskset -c N).
//
// --write-pages=DIR writes, instead of timing, the pages the comparison
// with another detector reads (bench/orientation-vs-osd.sh) into DIR as
// PBM, PGM or PPM: the 64 pages, the same at 200 dpi and skewed (after
// their quarter turn, nearest-neighbour) by 1.5 and 3 degrees either way,
// and, per script, its first face's page at 600 dpi, in one bit and in
// colour, three lines long, in light
// letters on dark bands and (Chinese, Japanese, Korean) with Latin words
// mixed in, each in the four turns; and DIR/pages.txt, one line per page:
// file, script, face, set, turn, dpi, this detector's answer in degrees
// (or "none" when it fails), its thread CPU milliseconds and its answer
// in whole degrees (asked again with that angle type).
#include "GlyphRaster.h"
#include "HeldOutPages.h"
#include "PnmWriter.h"
#include "ProsePage.h"
#include "ProseSources.h"
#include "QuarterTurns.h"
#include "RoadMeasure.h"
#include "lumenforge.h"
#include "orientation/AOMain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kDpi = 300;
constexpr int32_t kQuarters = 0;      // angle type: quarter turns
constexpr int32_t kWholeDegrees = 1;  // angle type: degrees x 128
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

int32_t Detect(const Page& page, int dpi = kDpi, int32_t angleType = kQuarters)
{
    int32_t angle = -1;
    if (KWDetectAngle(const_cast<uint8_t*>(page.Data()), &angle, page.bits, page.Width(),
                      page.Height(), page.BytesPerLine(), dpi, nullptr, nullptr, angleType, 0, 0, 0,
                      0, 0) != ERR_SUCCESS)
        throw std::runtime_error("KWDetectAngle failed");
    return angle;
}

Page Turned(const qtxtest::ProsePage& laid, int turn)
{
    Page page{laid.bitsPerPixel, {}, {}};
    if (page.bits == 1)
        page.bitmap = qtxtest::TurnClockwise(laid.bitmap, turn);
    else
        page.image = qtxtest::TurnClockwise(laid.image, turn);
    return page;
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

// The upright held-out pages, laid out once.
const qtxtest::ProsePage& HeldOutUpright(size_t face)
{
    static std::map<size_t, qtxtest::ProsePage> pages;
    auto found = pages.find(face);
    if (found == pages.end())
        found = pages.emplace(face, aoheldout::LayOutHeldOutPage(aoheldout::HeldOutFaces()[face]))
                    .first;
    return found->second;
}

// turn < 0: all four turns.
void HeldOutPages(benchmark::State& state, aoheldout::Script script, int turn)
{
    std::vector<std::pair<Page, int>> pages;
    const auto& faces = aoheldout::HeldOutFaces();
    for (size_t f = 0; f < faces.size(); ++f)
        if (faces[f].script == script)
            for (int t : {0, 90, 180, 270})
                if (turn < 0 || t == turn)
                    pages.emplace_back(Turned(HeldOutUpright(f), t), t);
    Detect(pages.front().first);  // the tables are built by the first page of the process
    std::vector<double> seconds;
    int right = 0;
    for (auto _ : state)
        for (const auto& [page, t] : pages) {
            int32_t angle = 0;
            seconds.push_back(Measure([&] { angle = Detect(page); }).seconds);
            right += angle == t * kUnitsPerDegree ? 1 : 0;
        }
    std::sort(seconds.begin(), seconds.end());
    state.counters["cpu_mean_ms"] =
        std::accumulate(seconds.begin(), seconds.end(), 0.0) / seconds.size() * 1e3;
    state.counters["cpu_ms"] = seconds[seconds.size() / 2] * 1e3;
    state.counters["cpu_max_ms"] = seconds.back() * 1e3;
    state.counters["right"] = static_cast<double>(right) / seconds.size();
}

#define AO_HELD_OUT(name, script)                                                                  \
    BENCHMARK_CAPTURE(HeldOutPages, name##_0, script, 0)->Unit(benchmark::kMillisecond);           \
    BENCHMARK_CAPTURE(HeldOutPages, name##_90, script, 90)->Unit(benchmark::kMillisecond);         \
    BENCHMARK_CAPTURE(HeldOutPages, name##_180, script, 180)->Unit(benchmark::kMillisecond);       \
    BENCHMARK_CAPTURE(HeldOutPages, name##_270, script, 270)->Unit(benchmark::kMillisecond);       \
    BENCHMARK_CAPTURE(HeldOutPages, name##_all, script, -1)->Unit(benchmark::kMillisecond)

AO_HELD_OUT(Latin, aoheldout::Script::Latin);
AO_HELD_OUT(Chinese, aoheldout::Script::Chinese);
AO_HELD_OUT(Japanese, aoheldout::Script::Japanese);
AO_HELD_OUT(Korean, aoheldout::Script::Korean);

// ---- the pages for the comparison ----

// The CJK passage with a Latin word after every 24 characters (spaced).
std::u32string WithLatinWords(const std::u32string& passage)
{
    static const std::u32string latin = aoheldout::LoadHeldOutText("latin");
    std::u32string mixed;
    size_t word = 0;
    for (size_t i = 0; i < passage.size(); ++i) {
        mixed += passage[i];
        if (i % 24 == 23) {
            const size_t end = std::min(latin.find(U' ', word), latin.size());
            mixed += U' ' + latin.substr(word, end - word) + U' ';
            word = end + 1 < latin.size() ? end + 1 : 0;
        }
    }
    return mixed;
}

struct PageSet {
    const char* name;
    aoheldout::PageLook look;
    bool mixed;
    double skew = 0.0;  // degrees clockwise, after the quarter turn
};

void WritePages(const std::string& dir)
{
    const aoheldout::PageLook grey;
    aoheldout::PageLook dpi200 = grey, dpi600 = grey, oneBit = grey, colour = grey;
    aoheldout::PageLook threeLines = grey, bands = grey;
    dpi200.dpi = 200;
    dpi600.dpi = 600;
    oneBit.bits = 1;
    colour.bits = 24;
    colour.paperTint = {245, 238, 215};
    colour.inkColour = {20, 30, 110};
    threeLines.maxLines = 3;
    bands.darkBands = true;
    const PageSet everyFace[] = {{"grey", grey, false},          {"grey200", dpi200, false},
                                 {"skew+1.5", grey, false, 1.5}, {"skew-1.5", grey, false, -1.5},
                                 {"skew+3", grey, false, 3.0},   {"skew-3", grey, false, -3.0}};
    const PageSet firstFace[] = {{"grey600", dpi600, false}, {"bw", oneBit, false},
                                 {"colour", colour, false},  {"threelines", threeLines, false},
                                 {"bands", bands, false},    {"mixed", grey, true}};

    FILE* manifest = std::fopen((dir + "/pages.txt").c_str(), "w");
    if (manifest == nullptr)
        throw std::runtime_error("cannot write " + dir + "/pages.txt");
    const auto& faces = aoheldout::HeldOutFaces();
    auto write = [&](size_t f, const PageSet& set) {
        const aoheldout::HeldOutFace& face = faces[f];
        const qtxtest::ProsePage laid =
            set.mixed ? aoheldout::LayOutHeldOutText(
                            face, WithLatinWords(aoheldout::HeldOutPassage(face).text), set.look)
                      : aoheldout::LayOutHeldOutPage(face, set.look);
        for (int turn : {0, 90, 180, 270}) {
            Page page = Turned(laid, turn);
            if (set.skew != 0.0)
                page.image = aoheldout::Skewed(page.image, set.skew, set.look.paper);
            std::string file = std::string(aoheldout::ScriptName(face.script)) + "-" +
                               std::to_string(f) + "-" + set.name + "-" + std::to_string(turn);
            file += page.bits == 1 ? ".pbm" : page.bits == 8 ? ".pgm" : ".ppm";
            if (page.bits == 1)
                qtxtest::WritePbm(dir + "/" + file, page.bitmap);
            else
                qtxtest::WritePnm(dir + "/" + file, page.image);
            int32_t angle = -1;
            bool found = true;
            const Run run = Measure([&] {
                try {
                    angle = Detect(page, set.look.dpi);
                } catch (const std::runtime_error&) {
                    found = false;
                }
            });
            int32_t degrees = -1;
            if (found)
                degrees = Detect(page, set.look.dpi, kWholeDegrees) / kUnitsPerDegree;
            std::string label = face.label;
            std::replace(label.begin(), label.end(), ' ', '_');
            std::fprintf(manifest, "%s %s %s %s %d %d %s %.3f %d\n", file.c_str(),
                         aoheldout::ScriptName(face.script), label.c_str(), set.name, turn,
                         set.look.dpi,
                         found ? std::to_string(angle / kUnitsPerDegree).c_str() : "none",
                         run.seconds * 1e3, degrees);
            std::fflush(manifest);
        }
    };
    for (const PageSet& set : everyFace)
        for (size_t f = 0; f < faces.size(); ++f)
            write(f, set);
    std::map<aoheldout::Script, bool> done;
    for (size_t f = 0; f < faces.size(); ++f) {
        if (done[faces[f].script])
            continue;
        done[faces[f].script] = true;
        for (const PageSet& set : firstFace)
            if (!set.mixed || faces[f].script != aoheldout::Script::Latin)
                write(f, set);
    }
    std::fclose(manifest);
}

}  // namespace

int main(int argc, char** argv)
{
    constexpr const char* kWriteOption = "--write-pages=";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], kWriteOption, std::strlen(kWriteOption)) == 0) {
            KeepPageBlocksOnHeap();
            if (!AllocationMeter::Install())
                return 1;
            try {
                WritePages(argv[i] + std::strlen(kWriteOption));
            } catch (const std::exception& e) {
                std::fprintf(stderr, "orientation_bench: %s\n", e.what());
                return 1;
            }
            return 0;
        }
    return RunMeteredBenchmarks(argc, argv);
}
