// Hole repair on pages drawn by the tests, with hole records given.
// Expected levels are worked out here from the neighbours' distances.
#include "punchhole/PhrHoleRepair.h"

#include "AllocatorHooks.h"
#include "HoleKit.h"

#include "lumenforge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using phrtest::Plane;

// The five lists of one repair call.
struct Holes {
    std::vector<PHRCircleHole> circles;
    std::vector<PHRSquareHole> squares;
    std::vector<PHREllipseHole> doublePunches;
    std::vector<PHREllipseHole> ellipses;
    std::vector<PHRSquareHole> amoebas;

    int Repair(uint8_t* page, int32_t w, int32_t h, int32_t bytesPerPixel, int32_t res = 200) const
    {
        return PHRHoleRepair(page, w, h, res, bytesPerPixel, 20, circles.data(),
                             int32_t(circles.size()), squares.data(), int32_t(squares.size()),
                             doublePunches.data(), int32_t(doublePunches.size()), ellipses.data(),
                             int32_t(ellipses.size()), amoebas.data(), int32_t(amoebas.size()));
    }
    int Repair(Plane& p, int32_t res = 200) const { return Repair(p.data(), p.w, p.h, 1, res); }
};

Holes Box(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    Holes h;
    h.squares.push_back({x0, x1, y0, y1, 150});
    return h;
}

TEST(PhrHoleRepair, BoxInAUniformAreaTakesItsLevelExactly)
{
    Plane page(60, 60, 180);
    page.Fill(20, 20, 30, 30, 0);
    // The same hole as an amoeba record takes the same path.
    for (bool amoeba : {false, true}) {
        Holes holes = Box(20, 20, 30, 30);
        if (amoeba)
            std::swap(holes.squares, holes.amoebas);
        Plane p = page;
        ASSERT_EQ(holes.Repair(p), 0);
        EXPECT_EQ(p.Count(180), 60 * 60) << amoeba;
    }
}

// Rows 0-4 at 100, rows 15-19 at 200, the hole spans the page's width:
// only the neighbours above and below are known, so each row is
// (U x dDown + D x dUp) / (dUp + dDown).
TEST(PhrHoleRepair, HoleSpanningTheWidthInterpolatesBetweenAboveAndBelow)
{
    Plane p(20, 20, 100);
    p.Fill(0, 5, 19, 14, 0).Fill(0, 15, 19, 19, 200);
    ASSERT_EQ(Box(0, 5, 19, 14).Repair(p), 0);
    for (int32_t y = 5; y <= 14; ++y) {
        const int32_t dUp = y - 4, dDown = 15 - y;
        const int32_t expected = (100 * dDown + 200 * dUp) / (dUp + dDown);
        for (int32_t x = 0; x < 20; ++x)
            ASSERT_EQ(p.At(x, y), expected) << x << "," << y;
    }
    EXPECT_EQ(p.At(0, 5), 109);
    EXPECT_EQ(p.At(19, 14), 190);
}

// Neighbours U, D, L, R of hole pixels, in gray and in each colour byte:
// one neighbour 30 away is left out (the three others agree), 29 away it
// counts; a line crossing the hole gives pattern 33 and all four count.
TEST(PhrHoleRepair, NeighboursThatDisagreeAreLeftOut)
{
    // A 40 x 40 page at 100, the hole x 10..20, y 10..20, the known column
    // right of it at `right` in byte `channel`.
    const auto run = [](int32_t channels, int32_t channel, uint8_t right) {
        std::vector<uint8_t> page(40 * 40 * channels, 100);
        for (int32_t y = 0; y < 40; ++y) {
            for (int32_t x = 10; x <= 20; ++x)
                if (y >= 10 && y <= 20)
                    for (int32_t c = 0; c < channels; ++c)
                        page[(y * 40 + x) * channels + c] = 0;
            page[(y * 40 + 21) * channels + channel] = right;
        }
        EXPECT_EQ(Box(10, 10, 20, 20).Repair(page.data(), 40, 40, channels), 0);
        return page;
    };
    for (int32_t channels : {1, 3})
        for (int32_t channel = 0; channel < channels; ++channel) {
            SCOPED_TRACE(testing::Message() << channels << " bytes, byte " << channel);
            const std::vector<uint8_t> left = run(channels, channel, 130);
            for (int32_t y = 10; y <= 20; ++y)
                for (int32_t x = 10; x <= 20; ++x)
                    for (int32_t c = 0; c < channels; ++c)
                        ASSERT_EQ(left[(y * 40 + x) * channels + c], 100) << x << "," << y;
            // 29 apart agree: R weighs most at x = 20 (dRight 1).
            const std::vector<uint8_t> kept = run(channels, channel, 129);
            EXPECT_GT(kept[(15 * 40 + 20) * channels + channel], 100);
        }
}

TEST(PhrHoleRepair, LineCrossingTheHoleIsAveragedWithAllFour)
{
    // Paper at 200, a dark line at 50 on rows 20..22 through the hole
    // x 10..20, y 15..27. At (15, 21): U and D 200 at 7, L and R 50 at 6.
    Plane p(40, 40, 200);
    p.Fill(0, 20, 39, 22, 50).Fill(10, 15, 20, 27, 0);
    ASSERT_EQ(Box(10, 15, 20, 27).Repair(p), 0);
    const int32_t wUpDown = 7 + 6 + 6, wLeftRight = 7 + 7 + 6;
    EXPECT_EQ(p.At(15, 21),
              (2 * wUpDown * 200 + 2 * wLeftRight * 50) / (2 * wUpDown + 2 * wLeftRight));
}

// With no known pixel on the left (the page border), the value comes from
// U, D and R with weights the sums of the other distances.
TEST(PhrHoleRepair, HoleAtTheLeftBorderUsesTheOtherThreeDirections)
{
    Plane p(40, 40);
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 40; ++x)
            p.At(x, y) = static_cast<uint8_t>(100 + y);  // all within 29
    p.Fill(0, 10, 9, 19, 0);
    ASSERT_EQ(Box(0, 10, 9, 19).Repair(p), 0);
    for (int32_t y = 10; y <= 19; ++y)
        for (int32_t x = 0; x <= 9; ++x) {
            const int32_t dUp = y - 9, dDown = 20 - y, dRight = 10 - x;
            const int32_t wUp = dDown + dRight, wDown = dUp + dRight, wRight = dUp + dDown;
            const int32_t expected =
                (wUp * 109 + wDown * 120 + wRight * (100 + y)) / (wUp + wDown + wRight);
            ASSERT_EQ(p.At(x, y), expected) << x << "," << y;
        }
}

// A disc of radius 10 at (50, 50) covers up to distance^2 = 100: (50, 40)
// is a hole pixel and (50, 39) its upper known neighbour.
TEST(PhrHoleRepair, CircleCoversUpToItsRadiusInclusive)
{
    Plane p(100, 100, 100);
    for (int32_t y = 40; y <= 60; ++y)
        for (int32_t x = 40; x <= 60; ++x)
            if ((x - 50) * (x - 50) + (y - 50) * (y - 50) <= 100)
                p.At(x, y) = 0;
    p.At(50, 39) = 120;
    Holes holes;
    holes.circles.push_back({50, 50, 10, 150});
    ASSERT_EQ(holes.Repair(p), 0);
    EXPECT_EQ(p.At(50, 39), 120);
    // U 120 at 1, D at 21, L and R at 1: weights 23, 3, 23, 23.
    EXPECT_EQ(p.At(50, 40), (23 * 120 + 3 * 100 + 23 * 100 + 23 * 100) / 72);
    EXPECT_EQ(p.Count(0), 0);
}

TEST(PhrHoleRepair, PageWithoutKnownNeighboursOrHolesIsUnchanged)
{
    Plane page(20, 20);
    for (size_t i = 0; i < page.pixels.size(); ++i)
        page.pixels[i] = static_cast<uint8_t>(i * 7);
    // A box over the whole page has no known pixel in any direction.
    Plane covered = page;
    ASSERT_EQ(Box(0, 0, 19, 19).Repair(covered), 0);
    EXPECT_EQ(covered.pixels, page.pixels);
    Plane untouched = page;
    ASSERT_EQ(Holes{}.Repair(untouched), 0);
    EXPECT_EQ(untouched.pixels, page.pixels);
}

// A 600-dpi horizontal slot whose frame (533 pixels) is wider than the
// 20 mm mask side (472).
TEST(PhrHoleRepair, SlotWiderThanTwentyMillimetresIsRepairedWhole)
{
    Plane p(700, 200, 150);
    const int32_t x1 = 100, x2 = 550, y = 100, r = 40;
    for (int32_t py = 0; py < 200; ++py)
        for (int32_t px = 0; px < 700; ++px) {
            const bool ends = (px - x1) * (px - x1) + (py - y) * (py - y) <= r * r ||
                              (px - x2) * (px - x2) + (py - y) * (py - y) <= r * r;
            const bool body = px >= x1 && px <= x2 && py >= y - r && py <= y + r;
            if (ends || body)
                p.At(px, py) = 0;
        }
    Holes holes;
    holes.ellipses.push_back({x1, y, x2, y, r, 150});
    ASSERT_EQ(holes.Repair(p, 600), 0);
    EXPECT_EQ(p.Count(150), 700 * 200);
}

TEST(PhrHoleRepair, DoublePunchCoversItsTwoDiscs)
{
    Plane p(120, 80, 90);
    p.Disc(50, 40, 12, 0).Disc(62, 40, 12, 0);
    Holes holes;
    holes.doublePunches.push_back({50, 40, 62, 40, 12, 150});
    ASSERT_EQ(holes.Repair(p), 0);
    EXPECT_EQ(p.Count(90), 120 * 80);
}

using PhrHoleRepairMemory = FailingAllocator;

TEST_F(PhrHoleRepairMemory, MaskThatCannotBeHadLeavesThePageUnchanged)
{
    Plane p(60, 60, 180);
    p.Fill(20, 20, 30, 30, 0);
    const Plane before = p;
    FailAllocation(1);
    EXPECT_EQ(Box(20, 20, 30, 30).Repair(p), ERR_LOWMEMORY);
    EXPECT_EQ(p.pixels, before.pixels);
    EXPECT_EQ(LiveBlocks(), 0u);
}

}  // namespace
