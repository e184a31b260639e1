// The edge detector's last step on crafted pages: the search window on the
// page, the edge samples and the tie between angles.
#include "McdEdgeBench.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using mcdtest::EdgeBench;
using mcdtest::kRegion;

namespace {

void SetMapBox(EdgeBench& bench, int32_t l, int32_t t, int32_t r, int32_t b)
{
    bench.min_x[kRegion] = l;
    bench.min_y[kRegion] = t;
    bench.max_x[kRegion] = r;
    bench.max_y[kRegion] = b;
}

}  // namespace

TEST(McdFrameSearch, WindowIsTheMapBoxWidenedAndKeptInsideThePage)
{
    // Ratio 3: the map box widened by 5 map pixels and placed like every
    // map point, (x + cut) x 3; kept from the first to the last pixel but
    // one of the page.
    struct Case {
        const char* name;
        int32_t w, h;  // the page
        int32_t l, t, r, b;
        double cut;
        int32_t xs, xe, ys, ye;
    };
    const Case cases[] = {
        {"inside", 500, 700, 20, 30, 100, 120, 0.0, 45, 315, 75, 375},
        {"with a cut of 8", 500, 700, 20, 30, 100, 120, 8.0, 69, 339, 99, 399},
        {"past the left and top", 500, 700, 2, 1, 100, 120, 0.0, 1, 315, 1, 375},
        {"ending inside", 500, 700, 20, 30, 160, 227, 0.0, 45, 495, 75, 696},
        {"ending on the last pixel", 499, 697, 20, 30, 161, 227, 0.0, 45, 497, 75, 695},
        {"past the right and bottom", 500, 700, 20, 30, 170, 240, 0.0, 45, 498, 75, 698},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EdgeBench bench(20, 20);
        bench.UsePage(std::vector<uint8_t>(static_cast<size_t>(c.w) * c.h, 15), c.w, c.h, 300, 3.0,
                      c.cut, c.cut);
        SetMapBox(bench, c.l, c.t, c.r, c.b);
        const McdFrameWindow w = mcdFrameSearchWindow(bench.Begin());
        EXPECT_EQ(w.xs, c.xs);
        EXPECT_EQ(w.xe, c.xe);
        EXPECT_EQ(w.ys, c.ys);
        EXPECT_EQ(w.ye, c.ye);
    }
}

TEST(McdFrameSearch, ScansPastThePageEdgesStopInsideIt)
{
    // A document covering the whole 500 x 700 page, its region's box
    // reaching past every edge: each scan meets the document at the
    // window's first position, and reads nothing off the page.
    EdgeBench bench(20, 20);
    bench.UsePage(std::vector<uint8_t>(500 * 700, 200), 500, 700, 300, 3.0);
    SetMapBox(bench, 0, 0, 170, 240);
    bench.theta[kRegion] = 0.0;
    const MCDEdgeState s = bench.Begin();
    const McdEdgeSamples samples = mcdEdgeSamples(s);
    // 698 rows at a step of 698 / 50 + 1 = 14 (50 rows), 498 columns at a
    // step of 10 (50 columns), two scans each.
    ASSERT_EQ(samples.count, 200);
    EXPECT_EQ(samples.x[0], 1);
    EXPECT_EQ(samples.y[0], 1);
    EXPECT_EQ(samples.x[1], 498);
    EXPECT_EQ(samples.y[99], 1 + 49 * 14);
    EXPECT_EQ(samples.x[100], 1);
    EXPECT_EQ(samples.y[100], 1);
    EXPECT_EQ(samples.y[101], 698);
    EXPECT_EQ(samples.x[199], 1 + 49 * 10);
    // The window's sides are upright. A band holds five frame columns, so
    // every angle that keeps a side's 697-pixel spread of samples below
    // 5 columns ties with 0, and ties go to the larger angle.
    mcdFrameSearch(s);
    EXPECT_GE(bench.theta[kRegion], 0.0);
    EXPECT_LE(bench.theta[kRegion], 5.0 / 697);
    // At such an angle the window's corners move by at most 3 pixels.
    EXPECT_NEAR(bench.str_x[kRegion], 1, 3);
    EXPECT_NEAR(bench.end_x[kRegion], 498, 3);
    EXPECT_NEAR(bench.str_y[kRegion], 1, 3);
    EXPECT_NEAR(bench.end_y[kRegion], 698, 3);
}

TEST(McdFrameSearch, ASinglePixelTiesEveryAngleAndTheFirstWins)
{
    // Only the window's top-left pixel is bright. The scans from the left
    // and the top stop on it; those from the right and the bottom stop on
    // its neighbours, which differ from it by more than 40. The four
    // samples lie within a pixel of each other, inside every band at every
    // angle: the first angle tried, t0 + 0.03, is kept.
    EdgeBench bench(20, 20);
    std::vector<uint8_t> page(400 * 400, 15);
    page[45 * 400 + 45] = 200;
    bench.UsePage(page, 400, 400, 300, 3.0);
    SetMapBox(bench, 20, 20, 100, 100);
    const double t0 = 0.1;
    bench.theta[kRegion] = t0;
    const MCDEdgeState s = bench.Begin();

    const McdEdgeSamples samples = mcdEdgeSamples(s);
    ASSERT_EQ(samples.count, 4);
    const int32_t x[4] = {45, 46, 45, 45}, y[4] = {45, 45, 45, 46};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(samples.x[k], x[k]) << k;
        EXPECT_EQ(samples.y[k], y[k]) << k;
    }

    mcdFrameSearch(s);
    EXPECT_DOUBLE_EQ(bench.theta[kRegion], t0 + 0.03);
    // The frame bounds are frame columns and rows of the samples.
    EXPECT_LE(bench.end_x[kRegion] - bench.str_x[kRegion], 1);
    EXPECT_LE(bench.end_y[kRegion] - bench.str_y[kRegion], 1);
    EXPECT_NEAR(bench.min_x[kRegion], 45, 2);
    EXPECT_NEAR(bench.min_y[kRegion], 45, 2);
}
