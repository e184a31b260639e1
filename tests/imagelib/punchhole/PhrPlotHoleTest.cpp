// Hole plotting on a flat grey working image: which pixels each kind of
// hole draws (ring points computed by the kit from the definition) and in
// which colour.
#include "punchhole/PhrPlotHole.h"

#include "AllocatorHooks.h"
#include "HoleKit.h"

#include "lumenforge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

namespace {

using phrtest::RingPoint;
using Pixels = std::set<std::pair<int32_t, int32_t>>;

// The grey working image and the colour image (three bytes per pixel, kW * kH * 3) both use these
// sizes, and Add clips expected pixels to them.
constexpr int32_t kW = 60, kH = 50;

// One vector per hole kind; Plot passes each one as its data pointer and element count, so an
// empty vector gives a count of 0.
struct Lists {
    std::vector<PHRCircleHole> circles;
    std::vector<PHRSquareHole> squares;
    std::vector<PHREllipseHole> doublePunches;
    std::vector<PHREllipseHole> ellipses;
    std::vector<PHRSquareHole> amoebas;
};

// Each test gets a fresh template set, a grey image filled with 128 and a null colour pointer.
// PHRPlotHole fills that pointer, and TearDown frees it, so a buffer obtained by the first Plot is
// reused by any later Plot in the same test.
class PhrPlot : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(templates.status, 0); }
    void TearDown() override { FreeMemory(colour); }

    // Arguments go in the order circles, squares, double punches, ellipses, amoebas, then the grey
    // image, the colour pointer's address and the size.
    int32_t Plot(const Lists& l)
    {
        return PHRPlotHole(templates.t, l.circles.data(), int32_t(l.circles.size()),
                           l.squares.data(), int32_t(l.squares.size()), l.doublePunches.data(),
                           int32_t(l.doublePunches.size()), l.ellipses.data(),
                           int32_t(l.ellipses.size()), l.amoebas.data(), int32_t(l.amoebas.size()),
                           gray.data(), &colour, kW, kH);
    }
    // Pixels that are no longer their grey level in all three bytes; each
    // must carry the colour.
    Pixels Drawn(uint8_t c0, uint8_t c1, uint8_t c2) const
    {
        Pixels drawn;
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x) {
                const uint8_t* p = colour + (y * kW + x) * 3;
                const uint8_t g = gray[size_t(y * kW + x)];
                // An unchanged pixel is one whose three bytes all equal its grey level, so drawing
                // in a colour equal to the grey would count as not drawn.
                if (p[0] == g && p[1] == g && p[2] == g)
                    continue;
                drawn.insert({x, y});
                EXPECT_TRUE(p[0] == c0 && p[1] == c1 && p[2] == c2) << x << "," << y;
            }
        return drawn;
    }
    // Points outside the image are dropped, matching the rule that holes past the border are drawn
    // only inside.
    static void Add(Pixels& set, int32_t x, int32_t y)
    {
        if (x >= 0 && x < kW && y >= 0 && y < kH)
            set.insert({x, y});
    }
    // Ring indices run from first to last inclusive, so 0..359 is a full ring and 90..269 is its
    // left half.
    static void AddArc(Pixels& set, int32_t r, int32_t first, int32_t last, int32_t x, int32_t y)
    {
        for (int32_t m = first; m <= last; ++m)
            Add(set, x + RingPoint(r, m).x, y + RingPoint(r, m).y);
    }

    phrtest::Templates templates{kW};
    std::vector<uint8_t> gray = std::vector<uint8_t>(size_t(kW * kH), 128);
    uint8_t* colour = nullptr;
};

TEST_F(PhrPlot, EmptyListsGiveTheGreyImageInColourAlsoOverACallersImage)
{
    // A varying grey ramp makes any pixel that is copied wrongly or shifted differ from its own
    // grey level.
    for (size_t i = 0; i < gray.size(); ++i)
        gray[i] = uint8_t(i * 7 % 251);
    ASSERT_EQ(Plot({}), 0);
    EXPECT_TRUE(Drawn(0, 0, 0).empty());
    // A caller's image is overwritten entirely by the grey copy.
    std::fill(colour, colour + kW * kH * 3, uint8_t(0x5A));
    ASSERT_EQ(Plot({}), 0);
    EXPECT_TRUE(Drawn(0, 0, 0).empty());
}

TEST_F(PhrPlot, CircleDrawsItsRingPointsWithTheScore)
{
    Lists l;
    l.circles.push_back({20, 20, 15, 77});
    ASSERT_EQ(Plot(l), 0);
    Pixels ring;
    AddArc(ring, 15, 0, 359, 20, 20);
    EXPECT_EQ(Drawn(255, 77, 0), ring);
}

// The square's left side (x -5), right side (x 64) and bottom (y 59) all lie outside, so only its
// top row y 40 appears, across the full width.
TEST_F(PhrPlot, HolesPastTheBorderAreDrawnOnlyInside)
{
    Lists l;
    l.circles.push_back({3, 45, 12, 10});
    l.squares.push_back({-5, kW + 4, 40, kH + 9, 10});
    ASSERT_EQ(Plot(l), 0);
    Pixels expected;
    AddArc(expected, 12, 0, 359, 3, 45);
    for (int32_t x = 0; x < kW; ++x)
        Add(expected, x, 40);
    EXPECT_EQ(Drawn(255, 10, 0), expected);
}

// 300 is 256 + 44, so the score byte is 44. Squares use (255, score, 0) and amoebas use (255, 255,
// score); (35, 30) lies on the amoeba's top side.
TEST_F(PhrPlot, ScoresAreDrawnByTheirLowByte)
{
    Lists l;
    l.squares.push_back({10, 20, 10, 15, 300});
    l.amoebas.push_back({30, 40, 30, 35, 300});
    ASSERT_EQ(Plot(l), 0);
    for (auto [x, y, c2] : {std::tuple{10, 12, 0}, {20, 15, 0}, {15, 10, 0}}) {
        const uint8_t* p = colour + (y * kW + x) * 3;
        EXPECT_EQ(p[0], 255);
        EXPECT_EQ(p[1], 44);
        EXPECT_EQ(p[2], c2);
    }
    const uint8_t* amoeba = colour + (30 * kW + 35) * 3;
    EXPECT_EQ(amoeba[0], 255);
    EXPECT_EQ(amoeba[1], 255);
    EXPECT_EQ(amoeba[2], 44);
}

// Fields are x0, x1, y0, y1, and both ends of each side are drawn.
TEST_F(PhrPlot, BoxesDrawTheirFourSides)
{
    Lists l;
    l.squares.push_back({10, 20, 5, 12, 90});
    ASSERT_EQ(Plot(l), 0);
    Pixels box;
    for (int32_t y = 5; y <= 12; ++y) {
        Add(box, 10, y);
        Add(box, 20, y);
    }
    for (int32_t x = 10; x <= 20; ++x) {
        Add(box, x, 5);
        Add(box, x, 12);
    }
    EXPECT_EQ(Drawn(255, 90, 0), box);
}

// Equal y at both ends makes a horizontal slot: the outer half rings sit around each end, and the
// straight sides lie at y 25 ± 10.
TEST_F(PhrPlot, SlotsDrawTheOuterHalfRingsAndTheirSides)
{
    Lists horizontal;
    horizontal.ellipses.push_back({20, 25, 40, 25, 10, 60});
    ASSERT_EQ(Plot(horizontal), 0);
    Pixels expected;
    AddArc(expected, 10, 90, 269, 20, 25);
    AddArc(expected, 10, 270, 359, 40, 25);
    AddArc(expected, 10, 0, 89, 40, 25);
    for (int32_t x = 20; x <= 40; ++x) {
        Add(expected, x, 15);
        Add(expected, x, 35);
    }
    EXPECT_EQ(Drawn(255, 60, 255), expected);

    // Equal x makes a vertical slot with sides at x 30 ± 10. Plot starts again from the grey copy,
    // so none of the horizontal slot's pixels remain.
    Lists vertical;
    vertical.ellipses.push_back({30, 12, 30, 36, 10, 61});
    ASSERT_EQ(Plot(vertical), 0);
    expected.clear();
    AddArc(expected, 10, 180, 359, 30, 12);
    AddArc(expected, 10, 0, 179, 30, 36);
    for (int32_t y = 12; y <= 36; ++y) {
        Add(expected, 20, y);
        Add(expected, 40, y);
    }
    EXPECT_EQ(Drawn(255, 61, 255), expected);
}

// Each ring point is drawn only when it lies at least r from the other centre. For example, (35,
// 25) is 2 from (37, 25) and is left open, while (15, 25) is 22 away and is drawn.
TEST_F(PhrPlot, DoublePunchLeavesTheCommonPartOpen)
{
    Lists l;
    l.doublePunches.push_back({25, 25, 37, 25, 10, 70});
    ASSERT_EQ(Plot(l), 0);
    Pixels expected;
    for (int32_t m = 0; m < 360; ++m) {
        const phrtest::Point p = RingPoint(10, m);
        if ((25 + p.x - 37) * (25 + p.x - 37) + p.y * p.y >= 100)
            Add(expected, 25 + p.x, 25 + p.y);
        if ((37 + p.x - 25) * (37 + p.x - 25) + p.y * p.y >= 100)
            Add(expected, 37 + p.x, 25 + p.y);
    }
    const Pixels drawn = Drawn(0, 255, 70);
    EXPECT_EQ(drawn, expected);
    // The rightmost point of the first ring lies inside the second circle.
    EXPECT_EQ(drawn.count({35, 25}), 0u);
    EXPECT_EQ(drawn.count({15, 25}), 1u);
}

// Each radius here is one the test treats as having no template, whether the shape is a circle,
// slot or double punch, so no pixel may change.
TEST_F(PhrPlot, RadiiWithoutATemplateAreNotDrawn)
{
    Lists l;
    l.circles.push_back({30, 25, 9, 50});
    l.circles.push_back({30, 25, 45, 50});
    l.ellipses.push_back({10, 25, 40, 25, 9, 50});
    l.ellipses.push_back({30, 5, 30, 40, 45, 50});
    l.doublePunches.push_back({20, 25, 30, 25, 45, 50});
    l.doublePunches.push_back({20, 25, 30, 25, 9, 50});
    ASSERT_EQ(Plot(l), 0);
    EXPECT_TRUE(Drawn(0, 0, 0).empty());
}

class PhrPlotMemory : public FailingAllocator {};

// The templates and the grey image are made before the live-block count is taken. After the forced
// allocation failure, colour must stay null and the count must match, so nothing is left
// allocated.
TEST_F(PhrPlotMemory, AFailedColourImageIsLowMemory)
{
    phrtest::Templates templates(kW);
    ASSERT_EQ(templates.status, 0);
    const std::vector<uint8_t> gray(size_t(kW * kH), 128);
    const PHRCircleHole circle{20, 20, 15, 77};
    const size_t live = LiveBlocks();
    FailAllocation(1);
    uint8_t* colour = nullptr;
    EXPECT_EQ(PHRPlotHole(templates.t, &circle, 1, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0,
                          gray.data(), &colour, kW, kH),
              ERR_LOWMEMORY);
    EXPECT_EQ(colour, nullptr);
    EXPECT_EQ(LiveBlocks(), live);
}

}  // namespace
