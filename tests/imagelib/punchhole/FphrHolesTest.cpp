// Hole finding of the second method on dark maps drawn by the test: the
// disc templates, one candidate through FPHRHoleDetect, and the outline
// plot. Expected boxes and counts are worked out by hand from the shapes.
#include "punchhole/FphrHoles.h"
#include "punchhole/FphrRepair.h"

#include "HoleKit.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using phrtest::Plane;

struct Templates {
    std::vector<int64_t> largeOffsets, smallOffsets;
    FphrDiscTemplate large{}, small{};

    Templates(int32_t W, int32_t H)
        : largeOffsets(FphrDiscOffsets(kFphrLargeRadius)),
          smallOffsets(FphrDiscOffsets(kFphrSmallRadius))
    {
        FphrBuildDiscTemplate(large, kFphrLargeRadius, largeOffsets.data(), W, H);
        FphrBuildDiscTemplate(small, kFphrSmallRadius, smallOffsets.data(), W, H);
    }
};

TEST(FphrDiscTemplate, SplitsTheSquareIntoDiscAndCorners)
{
    const int32_t W = 90, H = 70;
    const Templates t(W, H);
    EXPECT_EQ(t.large.innerCount, 441);
    EXPECT_EQ(t.large.outerCount, 184);
    EXPECT_EQ(t.small.innerCount, 197);
    EXPECT_EQ(t.small.outerCount, 92);
    EXPECT_EQ(t.large.maxX, W - 13);
    EXPECT_EQ(t.large.maxY, H - 13);
    EXPECT_EQ(t.small.maxX, W - 9);
    EXPECT_EQ(t.small.maxY, H - 9);
    // Row by row: the top row of the radius-12 square holds one disc point,
    // straight above the centre; its corner is the first outer offset.
    EXPECT_EQ(t.large.inner[0], -12 * W);
    EXPECT_EQ(t.large.outer[0], -12 * W - 12);
    EXPECT_EQ(t.large.inner[t.large.innerCount - 1], 12 * W);
    EXPECT_EQ(t.small.inner[0], -8 * W);
    EXPECT_EQ(t.small.outer[t.small.outerCount - 1], 8 * W + 8);
}

struct Lists {
    FPHRHole general[kFphrListCapacity] = {}, small[kFphrListCapacity] = {},
             large[kFphrListCapacity] = {};
    int32_t generalCount = 0, smallCount = 0, largeCount = 0;

    void Detect(const Plane& map, int32_t x, int32_t y)
    {
        const Templates t(map.w, map.h);
        EXPECT_EQ(FPHRHoleDetect(x, y, map.data(), map.w, map.h, t.large, t.small, general,
                                 &generalCount, small, &smallCount, large, &largeCount),
                  0);
    }
};

std::vector<int32_t> Box(const FPHRHole& h)
{
    return {h.left, h.top, h.right, h.bottom, h.width, h.height};
}

// A 21 x 21 dark square centred at (30, 30) of a 100 x 100 map.
Plane Square()
{
    return Plane(100, 100).Fill(20, 20, 40, 40);
}

TEST(FphrHoleDetect, DarkSquareIsAGeneralAndALargeHole)
{
    // Extents 11 each way: box 23 x 23 filled throughout. The radius-12
    // disc has 40 of its 441 points beyond the square's sides and 40 of its
    // 184 corner points inside it: 401 > 396.9 and 40 < 55.2.
    Lists l;
    l.Detect(Square(), 30, 30);
    ASSERT_EQ(l.generalCount, 1);
    EXPECT_EQ(Box(l.general[0]), (std::vector<int32_t>{19, 19, 41, 41, 23, 23}));
    EXPECT_DOUBLE_EQ(l.general[0].fillRatio, 1.0);
    EXPECT_DOUBLE_EQ(l.general[0].borderRatio, 0.0);
    ASSERT_EQ(l.largeCount, 1);
    EXPECT_EQ(Box(l.large[0]), (std::vector<int32_t>{18, 18, 42, 42, 25, 25}));
    EXPECT_DOUBLE_EQ(l.large[0].fillRatio, 401.0 / 441);
    EXPECT_DOUBLE_EQ(l.large[0].borderRatio, 40.0 / 184);
    EXPECT_EQ(l.smallCount, 0);
}

TEST(FphrHoleDetect, FarLightPixelLeavesOnlyTheDiscTest)
{
    // A tail along the centre row puts the first light pixel to the right
    // 56 away: that extent is 0, so no box; the disc test still accepts
    // (the tail adds two disc points: 403).
    Plane map = Square();
    map.Fill(41, 30, 85, 30);
    Lists l;
    l.Detect(map, 30, 30);
    EXPECT_EQ(l.generalCount, 0);
    ASSERT_EQ(l.largeCount, 1);
    EXPECT_DOUBLE_EQ(l.large[0].fillRatio, 403.0 / 441);
}

TEST(FphrHoleDetect, SmallDiscIsASmallHoleOnly)
{
    // The radius-8 disc itself: extents 9; its 17 x 17 box is too empty in
    // the corners for the box test (197 of 289).
    Plane map(60, 60);
    for (int32_t dy = -8; dy <= 8; ++dy)
        for (int32_t dx = -8; dx <= 8; ++dx)
            if (dx * dx + dy * dy < 65)
                map.Set(30 + dx, 30 + dy);
    Lists l;
    l.Detect(map, 30, 30);
    ASSERT_EQ(l.smallCount, 1);
    EXPECT_EQ(Box(l.small[0]), (std::vector<int32_t>{22, 22, 38, 38, 17, 17}));
    EXPECT_DOUBLE_EQ(l.small[0].fillRatio, 1.0);
    EXPECT_DOUBLE_EQ(l.small[0].borderRatio, 0.0);
    EXPECT_EQ(l.generalCount, 0);
    EXPECT_EQ(l.largeCount, 0);
}

TEST(FphrHoleDetect, RejectedCandidatesRecordNothing)
{
    struct Case {
        const char* name;
        Plane map;
        int32_t x, y;
    };
    Plane fourLightColumns = Square();
    for (int32_t x : {26, 27, 33, 34})
        fourLightColumns.Set(x, 26, 0);
    Plane hollow = Square();
    hollow.Fill(28, 28, 32, 29, 0);
    const Case cases[] = {
        // Reaches the map's first column: its light pixel is on the border.
        {"touches the left edge", Plane(100, 100).Fill(1, 20, 21, 40), 11, 30},
        {"touches the bottom edge", Plane(100, 100).Fill(20, 78, 40, 98), 30, 88},
        {"light pixels in four columns of the square", fourLightColumns, 30, 30},
        {"light pixel on the cross", hollow, 30, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lists l;
        l.Detect(c.map, c.x, c.y);
        EXPECT_EQ(l.generalCount + l.smallCount + l.largeCount, 0);
    }
}

TEST(FphrHoleDetect, ThreeLightColumnsStillPassTheSquare)
{
    Plane map = Square();
    for (int32_t x : {26, 27, 33})
        map.Set(x, 26, 0);
    Lists l;
    l.Detect(map, 30, 30);
    ASSERT_EQ(l.generalCount, 1);
    EXPECT_DOUBLE_EQ(l.general[0].fillRatio, 438.0 / 441);
}

TEST(FphrHoleDetect, FullListsDropFurtherFinds)
{
    Lists l;
    l.generalCount = l.largeCount = kFphrListCapacity;
    l.Detect(Square(), 30, 30);
    EXPECT_EQ(l.generalCount, kFphrListCapacity);
    EXPECT_EQ(l.largeCount, kFphrListCapacity);
}

TEST(FphrHoleDetect, FillBetween80And90PercentNeedsAPunchSize)
{
    // A 21 x 21 square with 51 light pixels inside (390 of 441, 0.884):
    // box 23 x 23 is a round-punch size, accepted. The same fill in a
    // 25 x 21 square (box 27 x 23) is no punch size, refused.
    const auto thinned = [](int32_t x1, int32_t holes) {
        Plane map = Plane(100, 100).Fill(20, 20, x1, 40);
        int32_t made = 0;
        for (int32_t y = 21; y <= 39 && made < holes; y += 2)
            for (int32_t x = 21; x < x1 && made < holes; x += 2)
                if (x < 24 || x > 36 || y < 24 || y > 36)  // keep the cross and square dark
                    map.Set(x, y, 0), ++made;
        return map;
    };
    Lists round;
    round.Detect(thinned(40, 51), 30, 30);
    ASSERT_EQ(round.generalCount, 1);
    EXPECT_DOUBLE_EQ(round.general[0].fillRatio, 390.0 / 441);

    Lists wide;
    wide.Detect(thinned(44, 59), 30, 30);  // 525 - 59 = 466 of 525, 0.888
    EXPECT_EQ(wide.generalCount, 0);
}

TEST(FphrPlotHole, DrawsTheBoxOutline)
{
    const int32_t rowLength = 12, rows = 10;
    std::vector<uint8_t> buffer(size_t(rowLength) * rows * 3);
    FPHRPlotHole(2, 3, 7, 6, 6, 4, 10, 20, 30, buffer.data(), rowLength);
    for (int32_t y = 0; y < rows; ++y) {
        for (int32_t x = 0; x < rowLength; ++x) {
            const bool onOutline = ((y == 3 || y == 6) && x >= 2 && x <= 7) ||
                                   ((x == 2 || x == 7) && y >= 3 && y <= 6);
            const uint8_t* p = &buffer[(size_t(y) * rowLength + x) * 3];
            SCOPED_TRACE(testing::Message() << x << "," << y);
            EXPECT_EQ(std::vector<int>({p[0], p[1], p[2]}),
                      onOutline ? std::vector<int>({10, 20, 30}) : std::vector<int>({0, 0, 0}));
        }
    }
}

}  // namespace
