// The Chinese path's stroke analysis per character (votes of the four
// orientations through a scripted cross matching), its entry (counters,
// early stop, log lines, through a scripted stroke analysis), the set-up's
// failures and sources, and one run from a drawn picture to the counters.
#include "CanvasKit.h"
#include "ChineseKit.h"
#include "StrokeLog.h"

#include "AllocatorHooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

using aotest::ChineseSet;
using aotest::Corners;
using aotest::HandTable;
using aotest::Seam;

// --- a scripted cross matching ----------------------------------------------

struct CrossMatch {
    int32_t code, angle;
};
std::vector<CrossMatch> g_crossScript;
std::vector<std::array<int32_t, 3>> g_crossCalls;  // code, width, height

int32_t ScriptedCross(const AOStroke*, const AOWord*, int32_t, int32_t lWidth, int32_t lHeight,
                      int32_t lCode, int32_t* pAngle)
{
    g_crossCalls.push_back({lCode, lWidth, lHeight});
    *pAngle = 0;
    for (const CrossMatch& m : g_crossScript)
        if (m.code == lCode) {
            *pAngle = m.angle;
            return 1;
        }
    return 0;
}

// An all-paper window of 10 x 7 cells on a canvas of side 16, as the
// entry hands it over.
struct StrokeWindow {
    static constexpr int32_t s = 16, width = 10, height = 7;
    std::vector<uint8_t> block = std::vector<uint8_t>(size_t(12) * s * s, 255);
    AOWord word{};
    int32_t Run(int32_t* votes)
    {
        return StrokeProc(block.data(), block.data() + s * s, block.data() + 2 * s * s, width - 2,
                          height - 2, s, 3, width, height, s, &word, votes, 0);
    }
};

TEST(ChineseStrokeProc, VotesOfTheFourOrientations)
{
    struct Case {
        std::vector<CrossMatch> matches;  // rotation code, angle
        std::array<int32_t, 4> added;
        int32_t result;
    };
    const Case cases[] = {
        {{{0, 90}}, {0, 0, 0, 3}, 1},   // no turn, 90
        {{{2, 270}}, {0, 0, 0, 3}, 3},  // two turns, 270
        {{{1, 180}}, {0, 0, 0, 3}, 2},  // three turns, 180
        {{{3, 0}}, {0, 0, 0, 3}, 4},    // one turn, 0
        {{{0, 0}}, {3, 0, 0, 0}, 1},
        {{{0, 0}, {1, 0}}, {3, 3, 0, 0}, 2},  // the later match's result
        {{}, {0, 0, 0, 0}, 0},
    };
    Seam<AoCrossMatchFunc> seam(g_aoStrokeCrossMatch, ScriptedCross);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.matches.size() << " matches, result " << c.result);
        g_crossScript = c.matches;
        g_crossCalls.clear();
        StrokeWindow window;
        int32_t votes[4] = {5, 5, 5, 5};
        EXPECT_EQ(window.Run(votes), c.result);
        for (int b = 0; b < 4; ++b)
            EXPECT_EQ(votes[b], 5 + c.added[b]) << b;
        const std::vector<std::array<int32_t, 3>> order = {
            {0, 10, 7}, {3, 7, 10}, {2, 10, 7}, {1, 7, 10}};
        EXPECT_EQ(g_crossCalls, order);
    }
}

TEST_F(StrokeLog, StrokeProcLinesAtLevelTen)
{
    nDebugLevel = 9;
    StrokeWindow window;
    int32_t votes[4] = {};
    window.Run(votes);
    EXPECT_FALSE(Exists("DebugLog.Log"));
    nDebugLevel = 10;
    window.Run(votes);
    const std::string text = Lines();
    EXPECT_EQ(text.rfind("[AOstroke:7912] StrokeProc in \n", 0), 0u) << text;
    const std::string out = "[AOstroke:8027] StrokeProc out\n";
    ASSERT_GE(text.size(), out.size());
    EXPECT_EQ(text.substr(text.size() - out.size()), out);
}

class ChineseAllocation : public FailingAllocator {};

TEST_F(ChineseAllocation, StrokeBufferMissing)
{
    Seam<AoCrossMatchFunc> seam(g_aoStrokeCrossMatch, ScriptedCross);
    g_crossScript = {{0, 0}};
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        StrokeWindow window;
        FailAllocation(n);
        int32_t votes[4] = {5, 5, 5, 5};
        EXPECT_EQ(window.Run(votes), 0);
        EXPECT_EQ(votes[0], 5);
        EXPECT_EQ(LiveBlocks(), 0u);
    }
    FailAllocation(0);
    StrokeWindow window;
    int32_t votes[4] = {5, 5, 5, 5};
    EXPECT_EQ(window.Run(votes), 1);
    EXPECT_EQ(votes[0], 8);
}

// --- a scripted stroke analysis -----------------------------------------------

struct StrokeAnswer {
    int32_t result;
    std::array<int32_t, 4> votes;
};
struct StrokeCall {
    int32_t index, charW, charH, depth, windowW, windowH, stride;
    size_t liveBlocks;
    std::vector<uint8_t> cells;  // the cut-out, charW x charH
};
std::vector<StrokeAnswer> g_strokeScript;
std::vector<StrokeCall> g_strokeCalls;

int32_t ScriptedStroke(uint8_t* pCanvas, uint8_t*, uint8_t*, int32_t lCharW, int32_t lCharH,
                       int32_t, int32_t lDepth, int32_t lWindowW, int32_t lWindowH, int32_t lStride,
                       AOWord*, int32_t* pVotes, int32_t lIndex)
{
    StrokeCall call{lIndex,   lCharW,   lCharH,  lDepth,
                    lWindowW, lWindowH, lStride, lftest::AllocatorHooks::LiveBlocks(),
                    {}};
    for (int32_t i = 0; i < lCharH; ++i)
        for (int32_t j = 0; j < lCharW; ++j)
            call.cells.push_back(pCanvas[size_t(i) * lStride + j]);
    const size_t n = g_strokeCalls.size();
    g_strokeCalls.push_back(call);
    if (n >= g_strokeScript.size())
        return 0;
    for (int b = 0; b < 4; ++b)
        pVotes[b] += g_strokeScript[n].votes[b];
    return g_strokeScript[n].result;
}

std::string EntryLog(const std::vector<int32_t>& cut, const std::array<int32_t, 4>& counters)
{
    std::string text = "[AOChineseProc:54] AOChineseProc in \n";
    for (int32_t index : cut)
        text += "[AOChineseProc:95] #num " + std::to_string(index) + " \n";
    for (int b = 0; b < 4; ++b)
        text += "[AOChineseProc:156] WideAngleArr[" + std::to_string(90 * b) +
                "]=" + std::to_string(counters[b]) + " \n";
    return text + "[AOChineseProc:164] AOChineseProc Out \n";
}

TEST_F(StrokeLog, EntryCountersStopAndLines)
{
    struct Case {
        const char* what;
        std::vector<aotest::Points> contours;
        std::array<int32_t, 4> before;  // entries 0, 90, 180, 270
        std::vector<StrokeAnswer> answers;
        std::vector<int32_t> analysed;
        std::array<int32_t, 4> after;
        int32_t result;
        bool noSource = false;
    };
    const std::vector<aotest::Points> three = {Corners(2, 2, 8, 7), Corners(12, 2, 18, 7),
                                               Corners(22, 2, 28, 7)};
    const std::vector<aotest::Points> thinMiddle = {Corners(2, 2, 8, 7), Corners(12, 2, 30, 3),
                                                    Corners(22, 2, 28, 7)};
    const Case cases[] = {
        {"votes to 0, 270, 180, 90",
         three,
         {0, 0, 0, 0},
         {{1, {1, 2, 3, 4}}, {1, {1, 2, 3, 4}}, {1, {1, 2, 3, 4}}},
         {0, 1, 2},
         {3, 12, 9, 6},
         1},
        {"95 passed at entry 0", three, {95, 7, 7, 7}, {{1, {3, 3, 3, 3}}}, {0}, {98, 7, 7, 7}, 1},
        {"100 and a vote of 0", three, {100, 7, 7, 7}, {{4, {0, 3, 3, 3}}}, {0}, {100, 7, 7, 7}, 4},
        {"no match adds nothing",
         three,
         {1, 2, 3, 4},
         {{2, {0, 0, 0, 0}}, {0, {3, 3, 3, 3}}},
         {0, 1, 2},
         {1, 2, 3, 4},
         0},
        {"a skipped contour",
         thinMiddle,
         {0, 0, 0, 0},
         {{3, {3, 0, 0, 0}}, {0, {}}},
         {0, 2},
         {3, 0, 0, 0},
         0},
        {"empty table", {}, {5, 6, 7, 8}, {}, {}, {5, 6, 7, 8}, 0},
        {"no source", three, {1, 2, 3, 4}, {}, {}, {1, 2, 3, 4}, 0, true},
    };
    Seam<AoStrokeProcFunc> seam(g_aoChineseStrokeProc, ScriptedStroke);
    constexpr int32_t w = 40, h = 40;
    std::vector<uint8_t> gray = aotest::GrayPattern(w, h);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_strokeScript = c.answers;
        g_strokeCalls.clear();
        HandTable table(c.contours);
        std::vector<int32_t> counters(360, -1);
        for (int b = 0; b < 4; ++b)
            counters[90 * b] = c.before[b];
        nDebugLevel = 2;
        EXPECT_EQ(AOChineseProc(c.noSource ? nullptr : gray.data(), 1, 2, 0, table.get(), w, h, 0,
                                8, 0, 0.0, counters.data()),
                  c.result);
        nDebugLevel = 0;
        std::vector<int32_t> analysed;
        for (const StrokeCall& call : g_strokeCalls) {
            analysed.push_back(call.index);
            EXPECT_EQ(call.windowW, call.charW + 2);
            EXPECT_EQ(call.windowH, call.charH + 2);
        }
        EXPECT_EQ(analysed, c.analysed);
        std::array<int32_t, 4> after{};
        for (int b = 0; b < 4; ++b)
            after[b] = counters[90 * b];
        EXPECT_EQ(after, c.after);
        EXPECT_EQ(Lines(), c.noSource ? "" : EntryLog(c.analysed, c.after));
        RemoveLog();
    }
}

// --- set-up failures and sources -------------------------------------------------

struct Sources {
    static constexpr int32_t w = 16, h = 12;
    std::vector<uint8_t> bits = std::vector<uint8_t>(size_t(2) * h, 0x0F);
    std::vector<uint8_t> colour = std::vector<uint8_t>(size_t(3) * w * h);
    std::vector<uint8_t> gray = aotest::GrayPattern(w, h);
    Sources()
    {
        for (size_t i = 0; i < colour.size(); ++i)
            colour[i] = static_cast<uint8_t>(i * 29 % 256);
    }
    uint8_t* For(int32_t mode)
    {
        return mode == AO_CHINESE_MODE_BW    ? bits.data()
               : mode == AO_CHINESE_MODE_RGB ? colour.data()
                                             : gray.data();
    }
};

TEST_F(ChineseAllocation, SetUpFailuresReleaseWhatWasMade)
{
    struct Case {
        int32_t mode, failing, code;
    };
    const Case cases[] = {
        {8, 1, AO_CHINESE_NO_TABLES}, {8, 2, AO_CHINESE_NO_WEIGHTS},
        {8, 3, AO_CHINESE_NO_CANVAS}, {1, 3, AO_CHINESE_NO_BW_COPY},
        {1, 4, AO_CHINESE_NO_CANVAS}, {4, 3, AO_CHINESE_NO_RGB_COPY},
        {4, 4, AO_CHINESE_NO_CANVAS},
    };
    Sources src;
    HandTable table({Corners(2, 2, 8, 7)});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " request " << c.failing);
        FailAllocation(c.failing);
        ChineseSet set(table.get(), src.For(c.mode), Sources::w, Sources::h, c.mode, 0, 0, 0.0, 2);
        EXPECT_EQ(set.code, c.code);
        EXPECT_EQ(set.gray, nullptr);
        EXPECT_EQ(set.canvas, nullptr);
        EXPECT_EQ(set.sine, nullptr);
        EXPECT_EQ(set.weights, nullptr);
        EXPECT_EQ(set.s, 0);
        EXPECT_EQ(LiveBlocks(), 0u);

        // Through the entry: nothing cut out, the counters as they were.
        FailAllocation(c.failing);
        std::vector<int32_t> counters(360, 9);
        EXPECT_EQ(AOChineseProc(src.For(c.mode), 0, 0, 0, table.get(), Sources::w, Sources::h, 2,
                                c.mode, 0, 0.0, counters.data()),
                  0);
        EXPECT_EQ(counters, std::vector<int32_t>(360, 9));
        EXPECT_EQ(LiveBlocks(), 0u);
    }
    FailAllocation(0);

    // An empty table of a tall image: its union box is inverted.
    const int before = Allocations();
    HandTable empty;
    std::vector<uint8_t> tall(size_t(100) * 1000, 255);
    ChineseSet set(empty.get(), tall.data(), 100, 1000, 8, 0, 0, 0.0);
    EXPECT_EQ(set.code, AO_CHINESE_NO_TABLES);
    EXPECT_EQ(Allocations(), before);
}

TEST_F(ChineseAllocation, ColourIsCopiedGrayUsedInPlace)
{
    Sources src;
    HandTable table({Corners(2, 2, 8, 7)});
    {
        ChineseSet colour(table.get(), src.colour.data(), Sources::w, Sources::h, 4, 0, 0, 0.0);
        ASSERT_EQ(colour.code, 0);
        EXPECT_EQ(LiveBlocks(), 4u);
        for (const int32_t p : {0, 17, 191}) {
            const uint8_t* rgb = &src.colour[size_t(3) * p];
            EXPECT_EQ(colour.gray[p], (19595 * rgb[0] + 38470 * rgb[1] + 7471 * rgb[2]) >> 16);
        }
    }
    EXPECT_EQ(LiveBlocks(), 0u);
    {
        ChineseSet gray(table.get(), src.gray.data(), Sources::w, Sources::h, 8, 0, 0, 0.0);
        ASSERT_EQ(gray.code, 0);
        EXPECT_EQ(gray.gray, src.gray.data());
        EXPECT_EQ(LiveBlocks(), 3u);
    }
    EXPECT_EQ(LiveBlocks(), 0u);

    Seam<AoStrokeProcFunc> seam(g_aoChineseStrokeProc, ScriptedStroke);
    for (const int32_t mode : {4, 8}) {
        SCOPED_TRACE(mode);
        g_strokeScript.clear();
        g_strokeCalls.clear();
        std::vector<int32_t> counters(360, 0);
        AOChineseProc(src.For(mode), 0, 0, 0, table.get(), Sources::w, Sources::h, 0, mode, 0, 0.0,
                      counters.data());
        ASSERT_EQ(g_strokeCalls.size(), 1u);
        EXPECT_EQ(g_strokeCalls[0].liveBlocks, mode == 4 ? 4u : 3u);
        EXPECT_EQ(LiveBlocks(), 0u);
    }
}

// A 1-bit source 13 pixels wide becomes a gray copy 8 wide: the cut-out
// reads nothing beyond it (the points at column 12 are outside).
TEST(ChineseSources, BitImageNarrowerThanItsBytes)
{
    constexpr int32_t w = 13, h = 12, bytesPerRow = 2;
    std::vector<uint8_t> bits(size_t(bytesPerRow) * h, 0);
    for (int32_t y = 0; y < h; ++y)
        bits[size_t(y) * bytesPerRow] = y % 2 == 0 ? 0x01 : 0x03;  // column 7; 6 on odd rows
    HandTable table({Corners(6, 3, 12, 6)});
    Seam<AoStrokeProcFunc> seam(g_aoChineseStrokeProc, ScriptedStroke);
    g_strokeScript.clear();
    g_strokeCalls.clear();
    std::vector<int32_t> counters(360, 0);
    // 270: the working angle 0 with the threshold from the points, whose
    // brightest pixel, (6, 3) or (6, 6), is ink or paper as its row says.
    AOChineseProc(bits.data(), 0, 0, 0, table.get(), w, h, bytesPerRow, 1, 0, 270.0,
                  counters.data());
    ASSERT_EQ(g_strokeCalls.size(), 1u);
    const StrokeCall& call = g_strokeCalls[0];
    ASSERT_EQ(call.charW, 6 + 3);
    ASSERT_EQ(call.charH, 3 + 3);
    for (int32_t i = 0; i < call.charH; ++i) {
        const int32_t y = 2 + i;
        // Column 5 is paper; column 6 ink on odd rows; 7 is the copy's last.
        EXPECT_EQ(call.cells[size_t(i) * call.charW + 0], 255) << i;
        EXPECT_EQ(call.cells[size_t(i) * call.charW + 1], y % 2 == 1 ? 0 : 255) << i;
        for (int32_t j = 2; j < call.charW; ++j)
            EXPECT_EQ(call.cells[size_t(i) * call.charW + j], 128) << i << "," << j;
    }
    // Three lone ink cells: every run either way is 1 long, and so is the
    // stroke depth the analysis is given.
    EXPECT_EQ(call.depth, 1);
}

// --- from a drawn picture to the counters -----------------------------------------

// Ink within 1.5 pixels of the segment (x0, y0)-(x1, y1): a stroke about 3
// pixels wide.
void Stroke(aotest::Canvas& ink, double x0, double y0, double x1, double y1)
{
    const double dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
    for (int32_t y = int32_t(std::fmin(y0, y1)) - 2; y <= int32_t(std::fmax(y0, y1)) + 2; ++y)
        for (int32_t x = int32_t(std::fmin(x0, x1)) - 2; x <= int32_t(std::fmax(x0, x1)) + 2; ++x) {
            const double t = std::fmax(0.0, std::fmin(1.0, ((x - x0) * dx + (y - y0) * dy) / len2));
            const double ex = x0 + t * dx - x, ey = y0 + t * dy - y;
            if (ex * ex + ey * ey <= 2.25)
                ink.at(x, y) = aotest::kInk;
        }
}

int g_realStrokeCalls = 0;

int32_t CountedStroke(uint8_t* pCanvas, uint8_t* pSecond, uint8_t* pWork, int32_t lCharW,
                      int32_t lCharH, int32_t lSize, int32_t lDepth, int32_t lWindowW,
                      int32_t lWindowH, int32_t lStride, AOWord* pWord, int32_t* pVotes,
                      int32_t lIndex)
{
    ++g_realStrokeCalls;
    return aoStrokeProc(pCanvas, pSecond, pWork, lCharW, lCharH, lSize, lDepth, lWindowW, lWindowH,
                        lStride, pWord, pVotes, lIndex);
}

TEST_F(ChineseAllocation, DrawnCharactersVoteOnlyAtTheFourAngles)
{
    Seam<AoStrokeProcFunc> seam(g_aoChineseStrokeProc, CountedStroke);
    aotest::Canvas ink;
    Stroke(ink, 80, 100, 120, 100);  // a cross
    Stroke(ink, 100, 80, 100, 120);
    Stroke(ink, 180, 200, 230, 200);  // a bar with a slanted stroke hanging from it
    Stroke(ink, 205, 200, 185, 240);
    Stroke(ink, 330, 80, 300, 130);  // two strokes parting downwards
    Stroke(ink, 330, 80, 362, 130);
    ink.ClearFrame();
    aotest::ContourRun run(AO_POINT_STORE_CAPACITY);
    ASSERT_EQ(run.Find(ink), 0);
    ASSERT_EQ(run.outerTable.count, 3);

    constexpr int32_t side = AO_CANVAS_SIZE;
    std::vector<uint8_t> picture(size_t(3) * side * side, 255);
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x)
            if (ink.at(x, y) == aotest::kInk)
                for (int k = 0; k < 3; ++k)
                    picture[(size_t(y) * side + x) * 3 + k] = 0;

    for (const double angle : {0.0, 12.5}) {
        SCOPED_TRACE(angle);
        std::vector<int32_t> counters(360);
        // The four counters start low so that no character ends the loop.
        const auto guard = [](int32_t i) { return i % 90 == 0 ? i / 90 : 1000 + 7 * i; };
        for (int32_t i = 0; i < 360; ++i)
            counters[i] = guard(i);
        g_realStrokeCalls = 0;
        const int32_t result = AOChineseProc(picture.data(), 0, 0, 0, &run.outerTable, side, side,
                                             0, 4, 0, angle, counters.data());
        EXPECT_EQ(g_realStrokeCalls, 3);  // every character is analysed
        EXPECT_GE(result, 0);
        EXPECT_LE(result, 4);
        for (int32_t i = 0; i < 360; ++i) {
            const int32_t added = counters[i] - guard(i);
            if (i % 90 != 0)
                EXPECT_EQ(added, 0) << i;
            else
                EXPECT_TRUE(added >= 0 && added % 3 == 0) << i << ": " << added;
        }
        EXPECT_EQ(LiveBlocks(), 0u);
    }
}

// A left-falling and a right-falling stroke, 3 pixels thick, parting
// downwards at 45 degrees from (60, 44) over 33 rows, on a 120 x 120 grey
// page turned q quarter turns clockwise. The decomposition traces both edges
// of each stroke, each within a pixel of its chord. Of the four orientations
// the analysis matches, only the upright one passes the pair rule: the
// widest pair's first points lie together, its last points some 66 columns
// apart, nothing is joined and both first points lie in the upper half, so
// the angle is 180, and no veto applies. On its side a pair spans the whole
// box between its ends in rows and columns; upside down its last points
// meet. The analysis turns the strokes anticlockwise, so it meets the
// upright character after q turns: the character adds 3 to
// WideAngleArr[(180 + 90 q) mod 360] alone and the result is that turn's
// rotation code (0, 3, 2, 1) + 1. The window (73 x 40 upright) is far from
// square, so a turn that mixes up width and height misplaces the strokes.
TEST(ChineseStrokeProc, TurnedPageVotesByThePairRule)
{
    constexpr int32_t side = 120;
    aotest::Canvas ink;
    Stroke(ink, 60, 44, 27, 77);
    Stroke(ink, 60, 44, 93, 77);
    struct Turn {
        int32_t quarterTurns, entry, result;
    };
    const Turn turns[] = {{0, 180, 1}, {1, 270, 4}, {2, 0, 3}, {3, 90, 2}};
    for (const Turn& t : turns) {
        SCOPED_TRACE(testing::Message() << t.quarterTurns << " quarter turns");
        std::vector<uint8_t> page(size_t(side) * side, 255);
        int32_t left = side, right = -1, top = side, bottom = -1;
        for (int32_t y = 0; y < side; ++y)
            for (int32_t x = 0; x < side; ++x) {
                if (ink.at(x, y) != aotest::kInk)
                    continue;
                int32_t px = x, py = y;
                for (int32_t k = 0; k < t.quarterTurns; ++k) {  // clockwise
                    const int32_t turnedX = side - 1 - py;
                    py = px;
                    px = turnedX;
                }
                page[size_t(py) * side + px] = 0;
                left = std::min(left, px);
                right = std::max(right, px);
                top = std::min(top, py);
                bottom = std::max(bottom, py);
            }
        HandTable table({Corners(left, top, right, bottom)});
        std::vector<int32_t> counters(360, 0);
        EXPECT_EQ(AOChineseProc(page.data(), 0, 0, 0, table.get(), side, side, 0, 8, 0, 0.0,
                                counters.data()),
                  t.result);
        for (const int32_t entry : {0, 90, 180, 270})
            EXPECT_EQ(counters[entry], entry == t.entry ? 3 : 0) << entry;
    }
}

}  // namespace
