// The Chinese path's cut-out of one contour (window, threshold, rejection,
// the canvas left by earlier cut-outs) and the stroke depth with the ink
// thirds of a cut-out. Gray images and contour tables are made here; the
// expected cells come from the image itself.
#include "ChineseKit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using aotest::ChineseSet;
using aotest::Corners;
using aotest::HandTable;
using aotest::Points;

constexpr int32_t kGray = 8;  // any mode but 1 and 4

// What the cut-out at the angle 0.0 shows in cell (i, j) of the box whose
// top left image pixel is (left, top): the pixel one up and one left of
// it, thresholded at 128; the image's last row and column count as
// outside.
uint8_t StraightCell(const std::vector<uint8_t>& g, int32_t w, int32_t h, int32_t left, int32_t top,
                     int32_t i, int32_t j)
{
    const int32_t x = left - 1 + j, y = top - 1 + i;
    if (x < 0 || y < 0 || x >= w - 1 || y >= h - 1)
        return 128;
    return g[size_t(y) * w + x] < 128 ? 0 : 255;
}

TEST(ChineseCut, StraightBoxWithMarginAndStaleCells)
{
    constexpr int32_t w = 30, h = 20;
    std::vector<uint8_t> gray = aotest::GrayPattern(w, h);
    // Offsets 2, 1: box A covers image columns 7..14 and rows 5..9, box B
    // columns 22..28 and rows 14..18, next to the last column and row.
    HandTable table({Corners(5, 4, 12, 8), Corners(20, 13, 26, 17)});
    ChineseSet set(table.get(), gray.data(), w, h, kGray, 2, 1, 0.0);
    ASSERT_EQ(set.code, 0);
    ASSERT_EQ(set.s, 14);
    EXPECT_EQ(set.gray, gray.data());

    int32_t charW = 0, charH = 0;
    ASSERT_EQ(set.Cut(table.get(), 0, charW, charH), 1);
    EXPECT_EQ(charW, 7 + 3);
    EXPECT_EQ(charH, 4 + 3);
    for (int32_t i = 0; i < set.s; ++i)
        for (int32_t j = 0; j < set.s; ++j) {
            const uint8_t want = i < 7 && j < 10 ? StraightCell(gray, w, h, 7, 5, i, j) : 255;
            ASSERT_EQ(set.cell(i, j), want) << i << "," << j;
        }

    ASSERT_EQ(set.Cut(table.get(), 1, charW, charH), 0);
    EXPECT_EQ(charW, 6 + 3);
    EXPECT_EQ(charH, 4 + 3);
    for (int32_t i = 0; i < 7; ++i) {
        for (int32_t j = 0; j < 9; ++j)
            ASSERT_EQ(set.cell(i, j), StraightCell(gray, w, h, 22, 14, i, j)) << i << "," << j;
        // The column beyond the smaller cut-out keeps the first one's cells.
        EXPECT_EQ(set.cell(i, 9), StraightCell(gray, w, h, 7, 5, i, 9)) << i;
    }
    EXPECT_EQ(set.cell(3, 8), 128);  // image column 29, the last
    EXPECT_EQ(set.cell(6, 3), 128);  // image row 19, the last
}

TEST(ChineseCut, ElongatedBoxesAreSkipped)
{
    constexpr int32_t w = 30, h = 20;
    std::vector<uint8_t> gray = aotest::GrayPattern(w, h);
    HandTable table({Corners(0, 0, 8, 2), Corners(0, 10, 9, 12)});
    ChineseSet set(table.get(), gray.data(), w, h, kGray, 0, 0, 0.0);
    ASSERT_EQ(set.code, 0);
    int32_t charW = -7, charH = -7;
    EXPECT_EQ(set.Cut(table.get(), 0, charW, charH), 1);  // 8 by 2: 20 is not above 20
    EXPECT_EQ(charW, 11);
    const std::vector<uint8_t> before(set.canvas, set.canvas + size_t(set.s) * set.s);
    charW = charH = -7;
    EXPECT_EQ(set.Cut(table.get(), 1, charW, charH), AO_CHINESE_REJECTED);
    EXPECT_EQ(charW, -7);
    EXPECT_EQ(charH, -7);
    EXPECT_EQ(std::memcmp(before.data(), set.canvas, before.size()), 0);
}

// A uniform image with the contour's corner pixels set apart: the cell at
// the middle of the turned window samples the uniform area only.
TEST(ChineseCut, ThresholdFromTheBrightestContourPoint)
{
    struct Case {
        double angle;
        uint8_t ground;
        uint8_t firstCorner;  // pixel (10, 10)
        uint8_t otherCorners;
        uint8_t middle;
    };
    const Case cases[] = {
        {30.0, 145, 200, 145, 0},                               // threshold 146
        {30.0, 146, 200, 146, 255}, {30.0, 127, 0, 0, 0},       // all points 0: threshold 128
        {30.0, 128, 0, 0, 255},     {300.0, 145, 200, 145, 0},  // working angle 30
        {0.0, 145, 200, 145, 255},                              // exactly 0.0: threshold 128
    };
    constexpr int32_t w = 40, h = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.angle << " ground " << int(c.ground));
        std::vector<uint8_t> gray(size_t(w) * h, c.ground);
        gray[10 * w + 10] = c.firstCorner;
        gray[10 * w + 20] = gray[18 * w + 20] = gray[18 * w + 10] = c.otherCorners;
        HandTable table({Corners(10, 10, 20, 18)});
        ChineseSet set(table.get(), gray.data(), w, h, kGray, 0, 0, c.angle);
        ASSERT_EQ(set.code, 0);
        int32_t charW = 0, charH = 0;
        ASSERT_EQ(set.Cut(table.get(), 0, charW, charH), 0);
        EXPECT_EQ(set.cell(charH / 2, charW / 2), c.middle);
    }
}

TEST(ChineseCut, AngleTurnedBackToZeroKeepsTheWindowButNotTheThreshold)
{
    constexpr int32_t w = 30, h = 20;
    std::vector<uint8_t> gray(size_t(w) * h, 140);
    gray[5 * w + 5] = 200;
    for (const double angle : {0.0, 270.0}) {
        SCOPED_TRACE(angle);
        HandTable table({Corners(5, 5, 12, 9)});
        ChineseSet set(table.get(), gray.data(), w, h, kGray, 0, 0, angle);
        ASSERT_EQ(set.code, 0);
        int32_t charW = 0, charH = 0;
        ASSERT_EQ(set.Cut(table.get(), 0, charW, charH), 0);
        EXPECT_EQ(charW, 10);
        EXPECT_EQ(charH, 7);
        // At 0.0 the threshold is 128 and every cell paper; at 270 it is
        // (200 >> 2) + 96 = 146 and only the bright pixel's cell is paper.
        for (int32_t i = 0; i < charH; ++i)
            for (int32_t j = 0; j < charW; ++j) {
                const bool bright = i == 1 && j == 1;
                ASSERT_EQ(set.cell(i, j), angle == 0.0 || bright ? 255 : 0) << i << "," << j;
            }
    }
}

// Contours the canvas and tables were not made for.
TEST(ChineseCut, ContoursBeyondTheTablesAreSkipped)
{
    Points square;  // the outline of the square 20..30
    for (int32_t x = 20; x <= 30; ++x)
        square.push_back({x, 20});
    for (int32_t y = 21; y <= 30; ++y)
        square.push_back({30, y});
    for (int32_t x = 29; x >= 20; --x)
        square.push_back({x, 30});
    for (int32_t y = 29; y >= 20; --y)
        square.push_back({20, y});
    constexpr int32_t w = 40, h = 40;
    std::vector<uint8_t> gray = aotest::GrayPattern(w, h);

    struct Case {
        const char* what;
        std::vector<Points> contours;
        double angle;
        int32_t index;
        int32_t result;
    };
    const Case cases[] = {
        // D is 15; turned by 45 degrees the window needs 17 entries more.
        {"square at 45", {square}, 45.0, 0, AO_CHINESE_REJECTED},
        {"square at 0", {square}, 0.0, 0, 0},
        {"no points", {square, {}}, 10.0, 1, AO_CHINESE_REJECTED},
        {"far point", {square, {{14200, 14200}}}, 45.0, 1, AO_CHINESE_REJECTED},
        {"index past the table", {square}, 0.0, 1, AO_CHINESE_REJECTED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HandTable table(c.contours);
        ChineseSet set(table.get(), gray.data(), w, h, kGray, 0, 0, c.angle);
        ASSERT_EQ(set.code, 0);
        int32_t charW = -7, charH = -7;
        EXPECT_EQ(set.Cut(table.get(), c.index, charW, charH), c.result);
        if (c.result == AO_CHINESE_REJECTED) {
            EXPECT_EQ(charW, -7);
        }
    }
}

TEST(ChineseDepth, RunsAndThirds)
{
    struct Ink {
        int32_t x0, y0, x1, y1;
        uint8_t value;
    };
    struct Case {
        const char* what;
        std::vector<Ink> ink;
        int32_t charW, charH;
        int32_t depth;
        std::vector<int32_t> cuts;  // xCut then yCut; empty: not checked
        int32_t stride = 128;       // what the call is told; the canvas's is 128
    };
    const Case cases[] = {
        {"no ink", {}, 10, 3, 30, {0, 1, 0, 1}},
        {"cells outside the image", {{0, 0, 9, 2, 128}}, 10, 3, 30, {0, 1, 0, 1}},
        {"one run of 6", {{2, 1, 7, 1, 0}}, 10, 3, 1, {1, 2, 3, 5}},
        {"3 wide, 7 tall", {{1, 1, 3, 7, 0}}, 5, 9, 7, {3, 5, 1, 2}},
        {"3 wide, 8 tall", {{1, 1, 3, 8, 0}}, 5, 10, 3, {}},
        {"runs of 120", {{1, 1, 120, 120, 0}}, 122, 122, 99, {}},
        // Rows closer than the row read, or before the canvas: refused.
        {"stride below the row", {{2, 1, 7, 1, 0}}, 10, 3, 30, {-1, -1, -1, -1}, 9},
        {"negative stride", {{2, 1, 7, 1, 0}}, 10, 3, 30, {-1, -1, -1, -1}, -128},
    };
    constexpr int32_t stride = 128;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> canvas(size_t(stride) * stride, 255);
        for (const Ink& k : c.ink)
            for (int32_t y = k.y0; y <= k.y1; ++y)
                for (int32_t x = k.x0; x <= k.x1; ++x)
                    canvas[size_t(y) * stride + x] = k.value;
        AOWord word{};
        word.xCut[0] = word.xCut[1] = word.yCut[0] = word.yCut[1] = -1;
        EXPECT_EQ(CalWordDepth(canvas.data(), c.charW, c.charH, c.stride, &word), c.depth);
        if (!c.cuts.empty()) {
            EXPECT_EQ(
                std::vector<int32_t>({word.xCut[0], word.xCut[1], word.yCut[0], word.yCut[1]}),
                c.cuts);
        }
    }
}

}  // namespace
