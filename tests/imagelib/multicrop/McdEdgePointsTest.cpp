// The edge detector's first steps in the region map: the extreme points
// and the early end when one is missing, the arc each side is fitted to,
// the samples of an arc, and the four fitted lines of boxes and turned
// rectangles.
#include "DebugFixture.h"
#include "McdEdgeBench.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>

using mcdtest::EdgeBench;
using mcdtest::kRegion;
using mcdtest::kSentinel;

namespace {

constexpr double kPi = 3.14159265358979323846;

// The state after the points, widths and arc choice.
MCDEdgeState ChosenArcs(EdgeBench& bench)
{
    MCDEdgeState s = bench.Begin();
    EXPECT_EQ(mcdFindExtremePoints(s), kMcdAllPointsFound);
    mcdMeasureEdgeWidths(s);
    mcdChooseArcs(s);
    return s;
}

const char* SamplingName(McdSampling sampling)
{
    switch (sampling) {
    case McdSampling::NoArc:
        return "no arc";
    case McdSampling::NoSamples:
        return "no samples";
    case McdSampling::Rows:
        return "rows";
    default:
        return "columns";
    }
}

}  // namespace

class McdEdgeEarlyEnd : public DebugFolderTest {};

TEST_F(McdEdgeEarlyEnd, ARegionTooThinEndsAtTheFirstMissingPoint)
{
    struct Case {
        const char* name;
        int32_t x0, y0, x1, y1;
        const char* message;
    };
    const Case cases[] = {
        // No row lies above the centre row.
        {"one row high", 10, 20, 60, 20, "Didn't find out pt_x[0] point!"},
        {"two rows high", 10, 20, 60, 21, "Didn't find out pt_x[0] point!"},
        // The centre column is the left one: no column left of it.
        {"two columns wide", 10, 10, 11, 60, "Didn't find out pt_x[3] point!"},
        // Nor right of it.
        {"one column wide", 10, 10, 10, 60, "Didn't find out pt_x[1] point!"},
    };
    nDebugLevel = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EdgeBench bench(80, 80);
        bench.DrawBox(c.x0, c.y0, c.x1, c.y1);
        const std::string before = Text("DebugLog.Log");
        EXPECT_EQ(bench.Detect(), -1);
        EXPECT_EQ(bench.str_x[kRegion], -1000);
        EXPECT_EQ(bench.str_y[kRegion], -1000);
        EXPECT_EQ(bench.end_x[kRegion], -10000);
        EXPECT_EQ(bench.end_y[kRegion], -10000);
        // The map bounds stay; nothing else is written.
        EXPECT_EQ(bench.min_x[kRegion], c.x0);
        EXPECT_EQ(bench.max_x[kRegion], c.x1);
        EXPECT_EQ(bench.min_y[kRegion], c.y0);
        EXPECT_EQ(bench.max_y[kRegion], c.y1);
        EXPECT_EQ(bench.theta[kRegion], 4.5);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(bench.slope[4 * kRegion + k], 4.5);
            EXPECT_EQ(bench.point_x[4 * kRegion + k], 4.5);
        }
        for (int32_t other : {0, 2})
            EXPECT_EQ(bench.str_x[other], kSentinel);

        const std::string log = Text("DebugLog.Log").substr(before.size());
        mcdtest::ExpectInOrder(
            log, {"\t\t\n  =>In MCDDetectEdgePartition <MCDDetect> \n  [MCDDetectEdgePartition:",
                  "]  \n  (serial_num) : 1\n", std::string("]  \n  ") + c.message + "\n",
                  "\t\t\n  <=Out MCDDetectEdgePartition <MCDDetect> \n [MCDDetectEdgePartition:",
                  "\t\t\n[MCDDetectEdgePartition:", "] Time="});
    }
}

TEST(McdEdgeArcs, EachSideTakesTheArcItsShapeOffers)
{
    using S = McdSampling;
    struct Case {
        const char* name;
        std::function<void(EdgeBench&)> draw;
        int codes[4];
        S sampling[4];
    };
    // The region where inside(x, y) holds.
    const auto region = [](std::function<bool(int32_t, int32_t)> inside) {
        return [inside](EdgeBench& b) { b.Draw(inside); };
    };
    // A box whose top-right corner is cut by a 45-degree line reaching the
    // right column 80 rows down; the top run is 20 or 70 pixels.
    const auto cutCorner = [&](int32_t topRun) {
        return region([topRun](int32_t x, int32_t y) {
            return y >= 10 && y <= 159 && x >= 10 &&
                   x <= std::min(10 + topRun + 80, 10 + topRun + (y - 10));
        });
    };
    // A box of rows 10 to yc + 80 whose bottom-right corner is cut by a
    // 45-degree line from row yc of the right column 160 down to the bottom
    // row, which ends at column 80: 80 across, 80 down.
    const auto cutBottomRight = [&](int32_t yc) {
        return region([yc](int32_t x, int32_t y) {
            return y >= 10 && y <= yc + 80 && x >= 10 && x <= std::min(160, 160 - (y - yc));
        });
    };
    // A box of rows 10 to 159 and columns 10 to right whose bottom-left
    // corner is cut from row 79 of the left column 10 down to the bottom
    // row, which starts at column 90: 80 across, 80 down.
    const auto cutBottomLeft = [&](int32_t right) {
        return region([right](int32_t x, int32_t y) {
            return y >= 10 && y <= 159 && x <= right && x >= std::max(10, 10 + (y - 79));
        });
    };
    const Case cases[] = {
        // Each side has its own long run.
        {"box",
         [](EdgeBench& b) { b.DrawBox(10, 8, 109, 87); },
         {2, 4, 7, 9},
         {S::Columns, S::Rows, S::Columns, S::Rows}},
        // Turned counter-clockwise: the top edge runs from the leftmost
        // corner up to the topmost, 197 columns across but 35 rows up, so
        // side 0 samples it by columns; each side takes the corner arc
        // ahead of it, the longer way across.
        {"turned +10",
         [](EdgeBench& b) { b.DrawTurned(150, 120, 200, 120, 10.0); },
         {1, 3, 6, 8},
         {S::Columns, S::Rows, S::Columns, S::Rows}},
        // Turned clockwise: the arc before the top run is the left edge,
        // 118 rows down and 21 across: side 0 samples it by rows.
        {"turned -10",
         [](EdgeBench& b) { b.DrawTurned(150, 120, 200, 120, -10.0); },
         {0, 3, 5, 8},
         {S::Rows, S::Columns, S::Rows, S::Columns}},
        // A top run of 40 is not long: side 0 has nothing; the bottom run is
        // as short, and side 2 has no arc at all.
        {"runs of 40",
         [](EdgeBench& b) { b.DrawBox(10, 8, 50, 87); },
         {0, 4, 0, 9},
         {S::NoSamples, S::Rows, S::NoArc, S::Rows}},
        {"runs of 41",
         [](EdgeBench& b) { b.DrawBox(10, 8, 51, 87); },
         {2, 4, 7, 9},
         {S::Columns, S::Rows, S::Columns, S::Rows}},
        // Top run 20: side 0 takes the corner arc (80 across, 80 down: by
        // rows on the tie) and side 1 passes it over for the right run.
        {"corner arc on the top side",
         cutCorner(20),
         {3, 4, 7, 9},
         {S::Rows, S::Rows, S::Columns, S::Rows}},
        // Top run 70: side 1 takes the corner arc, by columns on the tie.
        {"corner arc on the right side",
         cutCorner(70),
         {2, 3, 7, 9},
         {S::Columns, S::Columns, S::Columns, S::Rows}},
        // Right run 31: side 1 takes the bottom-right arc, code 6 on the
        // tie (w[6] = w[7] = 80).
        {"bottom-right arc on the right side",
         cutBottomRight(40),
         {2, 6, 7, 9},
         {S::Columns, S::Columns, S::Columns, S::Rows}},
        // Right run 70: side 1 keeps to it and side 2 takes the arc, code 5
        // on the tie.
        {"bottom-right arc on the bottom side",
         cutBottomRight(79),
         {2, 4, 5, 9},
         {S::Columns, S::Rows, S::Rows, S::Rows}},
        // Bottom run 31: side 2 takes the bottom-left arc, by rows on the tie
        // (w[9] = w[10] = 80).
        {"bottom-left arc on the bottom side",
         cutBottomLeft(120),
         {2, 4, 8, 9},
         {S::Columns, S::Rows, S::Rows, S::Rows}},
        // Bottom run 71: side 2 keeps to it and side 3 takes the arc, by
        // columns on the tie.
        {"bottom-left arc on the left side",
         cutBottomLeft(160),
         {2, 4, 7, 8},
         {S::Columns, S::Rows, S::Columns, S::Columns}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EdgeBench bench(300, 250);
        c.draw(bench);
        const MCDEdgeState s = ChosenArcs(bench);
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(s.flag_pt[k], c.codes[k]) << "side " << k;
            EXPECT_STREQ(SamplingName(s.sampling[k]), SamplingName(c.sampling[k])) << "side " << k;
        }
    }
}

TEST(McdEdgeArcs, ABoxHasOneRunASideAndNoCornerArcs)
{
    EdgeBench bench(120, 100);
    bench.DrawBox(10, 8, 109, 87);
    const MCDEdgeState s = ChosenArcs(bench);
    const int32_t points[8][2] = {{10, 8},   {109, 8}, {109, 8}, {109, 87},
                                  {109, 87}, {10, 87}, {10, 87}, {10, 8}};
    for (int p = 0; p < kMcdEdgePoints; ++p) {
        EXPECT_EQ(s.PointX(p), points[p][0]) << "point " << p;
        EXPECT_EQ(s.PointY(p), points[p][1]) << "point " << p;
    }
    // Runs: 99 across, 79 down; every corner arc has no extent.
    const int32_t widths[12] = {0, 0, 99, 0, 0, 79, 0, 0, 99, 0, 0, 79};
    for (int n = 0; n < 12; ++n)
        EXPECT_EQ(s.edge_width[n], widths[n]) << "width " << n;
}

TEST(McdEdgeSamples, TwentyTwoSamplesExceptOnTheTopSideUnderCodeZero)
{
    // A 60-pixel top run (width 59): step trunc(59 x 0.05) = 2, sampled
    // lines 12 ... 66 (28 of them); code 2 stops at the 22nd sample.
    EdgeBench box(120, 100);
    box.DrawBox(10, 8, 69, 87);
    MCDEdgeState s = ChosenArcs(box);
    ASSERT_EQ(s.flag_pt[0], 2);
    ASSERT_EQ(mcdSampleArc(s, 0), 22);
    for (int32_t j = 0; j < 22; ++j) {
        EXPECT_EQ(s.vec_x[j], 12 + 2 * j);
        EXPECT_EQ(s.vec_y[j], 8);
    }

    // An upper-left arc 59 rows down and 20 across: row T + d begins
    // ceil((59 - d) / 3) columns in. Side 0 samples it by rows: step 2,
    // rows T + 2 ... T + 56, all 28 taken.
    constexpr int32_t L = 10, T = 8, R = 90, B = 108;
    const auto left = [](int32_t d) { return d >= 59 ? L : L + (59 - d + 2) / 3; };
    EdgeBench slant(120, 130);
    slant.Draw(
        [&](int32_t x, int32_t y) { return y >= T && y <= B && x >= left(y - T) && x <= R; });
    s = ChosenArcs(slant);
    ASSERT_EQ(s.edge_width[0], 59);
    ASSERT_EQ(s.edge_width[1], 20);
    ASSERT_EQ(s.flag_pt[0], 0);
    ASSERT_EQ(mcdSampleArc(s, 0), 28);
    for (int32_t j = 0; j < 28; ++j) {
        EXPECT_EQ(s.vec_y[j], T + 2 + 2 * j);
        EXPECT_EQ(s.vec_x[j], left(2 + 2 * j));
    }
}

TEST(McdEdgeFits, ABoxGivesItsFourSides)
{
    EdgeBench bench(120, 100);
    bench.DrawBox(10, 8, 109, 87);
    MCDEdgeState s = ChosenArcs(bench);
    mcdFitSides(s);
    const double slopes[4] = {0.0, kMcdVerticalSlope, 0.0, kMcdVerticalSlope};
    const double intercepts[4] = {8.0, 109.0, 87.0, 10.0};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(s.slope[k], slopes[k]) << "side " << k;
        EXPECT_EQ(s.intercept[k], intercepts[k]) << "side " << k;
        EXPECT_EQ(s.error[k], 0.0) << "side " << k;  // 22 samples on the line
    }
    // The end points were on the lines already.
    EXPECT_EQ(s.pt_x[0], 10);
    EXPECT_EQ(s.pt2_y[2], 87);
    mcdSideAngles(s);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(s.theta[k], 0.0) << "side " << k;
        EXPECT_EQ(s.multi[k], -1.0) << "corner " << k;
    }
}

TEST(McdEdgeFits, TheSidesOfATurnedRectangleShowItsAngle)
{
    // Drawn by the kit: counter-clockwise positive, so the top edge's
    // slope on the map is -tan(angle) and every side's angle is the turn.
    for (double degrees : {10.0, -10.0, 4.0}) {
        SCOPED_TRACE(degrees);
        EdgeBench bench(300, 250);
        bench.DrawTurned(150, 120, 200, 120, degrees);
        MCDEdgeState s = ChosenArcs(bench);
        mcdFitSides(s);
        mcdSideAngles(s);
        const double turn = degrees * kPi / 180.0;
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(s.theta[k], turn, 0.01) << "side " << k;
            // Square: the product of the slopes close to -1.
            EXPECT_GT(s.multi[k], -1.21) << "corner " << k;
            EXPECT_LT(s.multi[k], -0.79) << "corner " << k;
        }
    }
}
