// The Chinese stroke path on pages of Simplified Chinese prose: the
// translations of the system's catalogues laid out in WenQuanYi Micro Hei
// (12 pt at 300 dpi, A4, 8-bit gray, one page after the other until the
// text or the page limit ends), each page turned clockwise by 0, 90, 180
// and 270 degrees. Of every turned page the 600 x 600 block about its
// centre (the same text in every turn) is made two-valued and traced as
// the page driver does at 300 dpi (block threshold, two-value canvas with
// its frame cleared, contour search at step 1); its outer contours go to
// AOChineseProc with the block's offsets, the turned page as the gray
// source, angle 0.0 and counters starting at 0.
//
// Prints, per turn, the table of which of the counters 0, 90, 180 and 270
// ended largest (a tie or all zero counted apart), the counters summed over
// the pages, and the contours, analysed characters, early stops and time
// per analysed character (wall clock of the whole entry divided by its
// stroke analyses, and of the stroke analysis alone). A report: nothing
// is asserted and the exit is 0 whatever the figures.
//
//     chinese_stroke_report [pages]     (default: every page of the text)
#include "GlyphRaster.h"
#include "ProsePage.h"
#include "ProseSources.h"
#include "QuarterTurns.h"
#include "Sha256.h"

#include "orientation/preprocess/AOPreprocess.h"
#include "orientation/strokes/AOChineseProc.h"
#include "orientation/strokes/AOstrokeSteps.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kTurns[] = {0, 90, 180, 270};
constexpr int kCounters[] = {0, 90, 180, 270};
constexpr int32_t kResolution = 300;
constexpr int32_t kBlock = AO_CANVAS_SIZE;

// Stroke analyses of the current entry call, and their time.
int32_t g_analysed = 0;
double g_strokeSeconds = 0.0;

int32_t TimedStroke(uint8_t* pCanvas, uint8_t* pSecond, uint8_t* pWork, int32_t lCharW,
                    int32_t lCharH, int32_t lSize, int32_t lDepth, int32_t lWindowW,
                    int32_t lWindowH, int32_t lStride, AOWord* pWord, int32_t* pVotes,
                    int32_t lIndex)
{
    const Clock::time_point start = Clock::now();
    const int32_t r = aoStrokeProc(pCanvas, pSecond, pWork, lCharW, lCharH, lSize, lDepth, lWindowW,
                                   lWindowH, lStride, pWord, pVotes, lIndex);
    g_strokeSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    ++g_analysed;
    return r;
}

// The buffers of one contour search, sized as the page driver sizes them.
struct BlockTrace {
    std::vector<uint8_t> canvas = std::vector<uint8_t>(AOP_CANVAS_BYTES);
    std::vector<uint8_t> mark = std::vector<uint8_t>(AOP_CANVAS_BYTES);
    std::vector<AOPContourPoint> points = std::vector<AOPContourPoint>(AO_POINT_STORE_CAPACITY);
    std::vector<AOPContour> outer = std::vector<AOPContour>(AO_CONTOUR_TABLE_CAPACITY);
    std::vector<AOPContour> inner = std::vector<AOPContour>(AO_CONTOUR_TABLE_CAPACITY);
    AOPContourPointStore store{};
    AOPContourTable outerTable{};
    AOPContourTable innerTable{};

    // The outer contours of the block at (x0, y0) of an 8-bit page; false
    // when the driver would drop the block.
    bool Trace(const qtxtest::RawImage& page, int32_t x0, int32_t y0)
    {
        const int32_t x1 = x0 + kBlock - 1, y1 = y0 + kBlock - 1;
        int32_t inkLow = 0, inkHigh = 0;
        if (AOP_BlockThreshold(page.pixels.data(), page.width, page.height, kResolution, 8,
                               page.width, 1, x0, y0, x1, y1, &inkLow, &inkHigh) != 0)
            return false;
        uint8_t* c = canvas.data();
        if (AOP_LetBlockBeTwoValue(page.pixels.data(), page.width, page.height, 8, page.width, 1,
                                   x0, y0, x1, y1, &c, inkLow, inkHigh, AOP_NORMAL_PASS) != 0)
            return false;
        const int32_t last = kBlock - 1;
        for (int32_t i = 0; i < kBlock; ++i) {
            canvas[size_t(i)] = canvas[size_t(last) * kBlock + i] = 0;
            canvas[size_t(i) * kBlock] = canvas[size_t(i) * kBlock + last] = 0;
        }
        std::fill(mark.begin(), mark.end(), 0);
        store = {points.data(), 0, AO_POINT_STORE_CAPACITY};
        outerTable = {outer.data(), 0, AO_CONTOUR_TABLE_CAPACITY};
        innerTable = {inner.data(), 0, AO_CONTOUR_TABLE_CAPACITY};
        return AOP_FindContour(canvas.data(), kResolution, AOP_NEIGHBOUR_OFFSETS, mark.data(),
                               &store, &outerTable, &innerTable) == 0;
    }
};

struct TurnTally {
    std::array<int32_t, 5> largest{};  // counters 0, 90, 180, 270; tie or none
    std::array<int64_t, 4> summed{};
    int32_t blocks = 0;
    int32_t dropped = 0;
    int64_t contours = 0;
    int64_t analysed = 0;
    int32_t stopped = 0;  // entries that ended at a counter above the stop
    double entrySeconds = 0.0;
    double strokeSeconds = 0.0;
};

// The index of the single largest counter, 4 when the largest is shared or
// all are zero.
int LargestCounter(const std::vector<int32_t>& counters)
{
    int best = 4;
    int32_t value = 0;
    for (int b = 0; b < 4; ++b) {
        const int32_t v = counters[size_t(kCounters[b])];
        if (v > value) {
            value = v;
            best = b;
        } else if (v == value && v > 0) {
            best = 4;
        }
    }
    return best;
}

void Run(int maxPages)
{
    const qtxtest::GlyphFace face(qtxtest::font_files::kWenQuanYiMicroHei, "WenQuanYi Micro Hei",
                                  "Regular");
    const qtxtest::ProseSource prose = qtxtest::LoadProse(qtxtest::ProseScript::ChineseSimplified);
    std::printf("face %s %s, %s (%s) sha256 %s; FreeType %s\n", face.Family().c_str(),
                face.Style().c_str(), face.File().path, face.File().package,
                qtxtest::Sha256OfFile(face.File().path).c_str(),
                qtxtest::FreeTypeVersion().c_str());
    for (const qtxtest::ProseFile& f : prose.files)
        std::printf("text %s sha256 %s\n", f.path.c_str(), f.sha256.c_str());

    qtxtest::ProsePageSpec spec;  // A4, 300 dpi, 12 pt, 25 mm margins, 8-bit
    std::array<TurnTally, 4> tally;
    BlockTrace trace;
    int pages = 0;
    while (spec.offset < prose.text.size() && (maxPages <= 0 || pages < maxPages)) {
        const qtxtest::ProsePage page = qtxtest::LayOutProsePage(face, prose.text, spec);
        if (page.endOffset <= spec.offset)
            break;
        spec.offset = page.endOffset;
        ++pages;
        for (int t = 0; t < 4; ++t) {
            const qtxtest::RawImage turned = qtxtest::TurnClockwise(page.image, kTurns[t]);
            const int32_t x0 = (turned.width - kBlock) / 2, y0 = (turned.height - kBlock) / 2;
            TurnTally& r = tally[size_t(t)];
            if (!trace.Trace(turned, x0, y0)) {
                ++r.dropped;
                continue;
            }
            std::vector<int32_t> counters(360, 0);
            g_analysed = 0;
            g_strokeSeconds = 0.0;
            const Clock::time_point start = Clock::now();
            AOChineseProc(const_cast<uint8_t*>(turned.pixels.data()), y0, x0, 0, &trace.outerTable,
                          turned.width, turned.height, 0, 8, 0, 0.0, counters.data());
            r.entrySeconds += std::chrono::duration<double>(Clock::now() - start).count();
            r.strokeSeconds += g_strokeSeconds;
            ++r.blocks;
            r.contours += trace.outerTable.count;
            r.analysed += g_analysed;
            ++r.largest[size_t(LargestCounter(counters))];
            bool stopped = false;
            for (int b = 0; b < 4; ++b) {
                const int32_t v = counters[size_t(kCounters[b])];
                r.summed[size_t(b)] += v;
                stopped = stopped || v > AO_CHINESE_STOP;
            }
            r.stopped += stopped;
        }
    }
    std::printf("%d pages of %zu characters (12 pt, 300 dpi), the centre block of each\n\n", pages,
                spec.offset);

    std::printf("turn  | largest counter:    0    90   180   270 | tie/none | dropped\n");
    for (int t = 0; t < 4; ++t) {
        const TurnTally& r = tally[size_t(t)];
        std::printf("%4d  |                  %4d  %4d  %4d  %4d | %8d | %7d\n", kTurns[t],
                    r.largest[0], r.largest[1], r.largest[2], r.largest[3], r.largest[4],
                    r.dropped);
    }
    std::printf("\nturn  | counters summed:    0      90     180     270\n");
    for (int t = 0; t < 4; ++t) {
        const TurnTally& r = tally[size_t(t)];
        std::printf("%4d  |             %8lld %7lld %7lld %7lld\n", kTurns[t],
                    static_cast<long long>(r.summed[0]), static_cast<long long>(r.summed[1]),
                    static_cast<long long>(r.summed[2]), static_cast<long long>(r.summed[3]));
    }
    std::printf("\nturn  | contours/block  analysed/block  stops above %d | ms per analysed "
                "character: entry  stroke analysis\n",
                AO_CHINESE_STOP);
    for (int t = 0; t < 4; ++t) {
        const TurnTally& r = tally[size_t(t)];
        const double blocks = r.blocks > 0 ? r.blocks : 1;
        const double analysed = r.analysed > 0 ? double(r.analysed) : 1.0;
        std::printf("%4d  | %14.1f  %14.1f  %14d | %32.2f  %15.2f\n", kTurns[t],
                    double(r.contours) / blocks, double(r.analysed) / blocks, r.stopped,
                    1000.0 * r.entrySeconds / analysed, 1000.0 * r.strokeSeconds / analysed);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const int maxPages = argc > 1 ? std::atoi(argv[1]) : 0;
    g_aoChineseStrokeProc = TimedStroke;
    try {
        Run(maxPages);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
