// The caller's crop adjustments, the 10-mm size filter and the page clamps,
// on crafted records of an A4 page at 300 dpi (10 mm: 118 pixels).
#include "McdRegionTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

using namespace mcdtest;

namespace {

const McdPage kA4Page{300, 300, 2480, 3508};

// The page's corners turned into a frame of angle t (x' = x cos t + y sin
// t, y' = y cos t - x sin t, truncated): the least and most x' and y'.
struct Extent {
    int32_t xLow, xHigh, yLow, yHigh;
};
Extent PageInFrame(const McdPage& page, double t)
{
    const double corners[4][2] = {
        {0.0, 0.0},
        {static_cast<double>(page.xsize), 0.0},
        {static_cast<double>(page.xsize), static_cast<double>(page.ysize)},
        {0.0, static_cast<double>(page.ysize)}};
    Extent e{1 << 30, -(1 << 30), 1 << 30, -(1 << 30)};
    for (const auto& c : corners) {
        const auto x = static_cast<int32_t>(c[0] * std::cos(t) + c[1] * std::sin(t));
        const auto y = static_cast<int32_t>(c[1] * std::cos(t) - c[0] * std::sin(t));
        e.xLow = std::min(e.xLow, x);
        e.xHigh = std::max(e.xHigh, x);
        e.yLow = std::min(e.yLow, y);
        e.yHigh = std::max(e.yHigh, y);
    }
    return e;
}

std::vector<int32_t> Adjusted(const RegionRow& row, const McdAdjCrop& adj,
                              const McdPage& page = kA4Page)
{
    RegionTable t({row});
    mcdAdjustCrop(t.view, page, adj);
    EXPECT_EQ(BoxOf(t.Row(0)), BoxOf(row)) << "the page box is not adjusted";
    return FrameOf(t.Row(0));
}

}  // namespace

TEST(McdCropAdjust, ClampedToThePageInTheDocumentsFrame)
{
    // Near the top-left corner at 0.05: the page reaches x' 0 but y' -123
    // there, so the left side stops at 0 and the top keeps its -20.
    const Extent tl = PageInFrame(kA4Page, 0.05);
    ASSERT_EQ(tl.xLow, 0);
    ASSERT_EQ(tl.yLow, -123);
    EXPECT_EQ(Adjusted(Frame(20, 30, 700, 500, 0.05), {50, 50, 50, 50}),
              (std::vector<int32_t>{0, -20, 750, 550}));

    // Near the bottom-right corner at -0.05: right and bottom stop at the
    // page's extent in that frame.
    const Extent br = PageInFrame(kA4Page, -0.05);
    const RegionRow corner =
        Frame(br.xHigh - 600, br.yHigh - 400, br.xHigh - 20, br.yHigh - 30, -0.05);
    EXPECT_EQ(Adjusted(corner, {50, 50, 50, 50}),
              (std::vector<int32_t>{br.xHigh - 650, br.yHigh - 450, br.xHigh, br.yHigh}));

    // Each value moves its own side; one non-zero value is enough.
    EXPECT_EQ(Adjusted(Frame(500, 600, 900, 1000), {10, 0, 0, 0}),
              (std::vector<int32_t>{500, 590, 900, 1000}));
    EXPECT_EQ(Adjusted(Frame(500, 600, 900, 1000), {1, 2, 3, 4}),
              (std::vector<int32_t>{497, 599, 904, 1002}));
    // With all four 0 nothing happens, not even the clamp.
    EXPECT_EQ(Adjusted(Frame(-40, -30, 2600, 3600), {0, 0, 0, 0}),
              (std::vector<int32_t>{-40, -30, 2600, 3600}));
}

TEST(McdCropAdjust, TooSmallAnAdjustedFrameKeepsItsValues)
{
    struct Case {
        const char* what;
        RegionRow frame;
        McdAdjCrop adj;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        {"150 wide less 120: 30",
         Frame(500, 600, 650, 1000),
         {0, 0, -60, -60},
         {500, 600, 650, 1000}},
        {"150 high less 120",
         Frame(500, 600, 1000, 750),
         {-60, -60, -60, -60},
         {500, 600, 1000, 750}},
        {"width 118 after", Frame(500, 600, 620, 1000), {0, 0, -1, -1}, {500, 600, 620, 1000}},
        {"width 119 after", Frame(500, 600, 621, 1000), {0, 0, -1, -1}, {501, 600, 620, 1000}},
        {"height 119 after", Frame(500, 600, 900, 721), {-1, -1, 0, 0}, {500, 601, 900, 720}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Adjusted(c.frame, c.adj), c.expected) << c.what;
}

TEST(McdCropAdjust, SizeFilterAndClamps)
{
    // Frames must exceed 10 mm each way: 118 pixels at 300 dpi, 236 at
    // 600 dpi down the page.
    struct Case {
        RegionRow frame;
        McdPage page;
        bool kept;
    };
    const McdPage tall{300, 600, 2480, 7016};
    const Case cases[] = {
        {Frame(100, 100, 218, 500), kA4Page, false},  {Frame(100, 100, 219, 500), kA4Page, true},
        {Frame(100, 100, 500, 218), kA4Page, false},  {Frame(100, 100, 500, 219), kA4Page, true},
        {Frame(100, 100, 500, 336), tall, false}, {Frame(100, 100, 500, 337), tall, true},
        {Frame(500, 100, 100, 500), kA4Page, false},
    };
    for (const Case& c : cases) {
        RegionTable t({Frame(0, 0, 1000, 1000), c.frame});
        mcdDropSmall(t.view, c.page);
        EXPECT_EQ(t.Count(), c.kept ? 2 : 1)
            << c.frame.end_x - c.frame.str_x << " x " << c.frame.end_y - c.frame.str_y;
    }

    RegionTable t({MapBox(-5, -1, 2480, 3600), MapBox(0, 0, 2479, 3507), MapBox(10, 20, 30, 40)});
    mcdClampToPage(t.view, kA4Page);
    EXPECT_EQ(BoxOf(t.Row(0)), (std::vector<int32_t>{0, 0, 2479, 3507}));
    EXPECT_EQ(BoxOf(t.Row(1)), (std::vector<int32_t>{0, 0, 2479, 3507}));
    EXPECT_EQ(BoxOf(t.Row(2)), (std::vector<int32_t>{10, 20, 30, 40}));
}
