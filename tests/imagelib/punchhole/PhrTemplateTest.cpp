// Circle templates: ring points, discs, offsets, the inner radius, and
// reading and tagging around centres inside and across the image border.
#include "punchhole/PhrCircleTemplate.h"
#include "punchhole/PhrHoles.h"

#include "AllocatorHooks.h"
#include "HoleKit.h"

#include <gtest/gtest.h>

namespace {

using phrtest::Plane;
using phrtest::RingPoint;
using phrtest::Templates;

// Radius 10 at eight angles, each coordinate rounded down: at 135 degrees 10·cos = -7.07 gives -8
// and 10·sin = 7.07 gives 7, while at 45 degrees both 7.07 give 7.
TEST(PhrTemplate, RingPointsAtMultiplesOf45DegreesRoundDown)
{
    const Templates templates(100);
    ASSERT_EQ(templates.status, 0);
    const PHRCircleTemplate& t = templates.t[10];
    const struct {
        int m, x, y;
    } expected[] = {{0, 10, 0},    {45, 7, 7},    {90, 0, 10},   {135, -8, 7},
                    {180, -10, 0}, {225, -8, -8}, {270, 0, -10}, {315, 7, -8}};
    ASSERT_EQ(t.ringCount, 360);
    for (const auto& e : expected) {
        SCOPED_TRACE(e.m);
        EXPECT_EQ(t.ringPoints[e.m].x, e.x);
        EXPECT_EQ(t.ringPoints[e.m].y, e.y);
    }
}

// Checks every built radius and every whole degree against RingPoint, which serves as the
// reference table.
TEST(PhrTemplate, EveryRingPointMatchesTheTruncatedTable)
{
    const Templates templates(100);
    ASSERT_EQ(templates.status, 0);
    for (int32_t r = 10; r < kPhrTemplateCount; ++r) {
        for (int32_t m = 0; m < 360; ++m) {
            const phrtest::Point p = RingPoint(r, m);
            ASSERT_EQ(templates.t[r].ringPoints[m].x, p.x) << "r " << r << " m " << m;
            ASSERT_EQ(templates.t[r].ringPoints[m].y, p.y) << "r " << r << " m " << m;
        }
    }
}

// The expected counts are the lattice points with x² + y² < r². Points must run by row, then by
// column, so each point follows the one before it in that order.
TEST(PhrTemplate, DiscsHoldThePointsStrictlyInsideRowByRow)
{
    const Templates templates(100);
    ASSERT_EQ(templates.status, 0);
    EXPECT_EQ(templates.t[10].discCount, 305);
    EXPECT_EQ(templates.t[24].discCount, 1789);

    const PHRCircleTemplate& t = templates.t[10];
    for (int32_t k = 1; k < t.discCount; ++k) {
        const PHRPoint a = t.discPoints[k - 1], b = t.discPoints[k];
        ASSERT_TRUE(a.y < b.y || (a.y == b.y && a.x < b.x)) << k;
        ASSERT_LT(b.x * b.x + b.y * b.y, 100);
    }
    EXPECT_EQ(t.discPoints[0].y, -9);  // (0, -10) lies on the circle, not inside
}

// The two widths show that offsets follow the row length. For example, radius 10's point (7, -8)
// at width 57 has offset -8·57 + 7 = -449.
TEST(PhrTemplate, OffsetsAreRowTimesWidthPlusColumn)
{
    for (int32_t w : {57, 800}) {
        const Templates templates(w);
        ASSERT_EQ(templates.status, 0);
        for (int32_t r : {10, 27, 44}) {
            const PHRCircleTemplate& t = templates.t[r];
            for (int32_t m = 0; m < t.ringCount; ++m)
                ASSERT_EQ(t.ringOffsets[m], t.ringPoints[m].y * w + t.ringPoints[m].x);
            for (int32_t k = 0; k < t.discCount; ++k)
                ASSERT_EQ(t.discOffsets[k], t.discPoints[k].y * w + t.discPoints[k].x);
        }
    }
}

// Radii below 10 are left zeroed in the array. PhrTemplateOf returns an empty template for
// negative radii, radii below 10 and radii at or past the array, and 44 is the largest built
// radius.
TEST(PhrTemplate, EntriesBelowTenAndRadiiPastTheArrayAreEmpty)
{
    const Templates templates(100);
    ASSERT_EQ(templates.status, 0);
    for (int32_t r = 0; r < 10; ++r) {
        EXPECT_EQ(templates.t[r].ringCount, 0);
        EXPECT_EQ(templates.t[r].discPoints, nullptr);
    }
    for (int32_t r : {-1, 9, 45, 1000})
        EXPECT_EQ(PhrTemplateOf(templates.get(), r).discCount, 0) << r;
    EXPECT_EQ(PhrTemplateOf(templates.get(), 44).ringCount, 360);
}

// Worked case: 17 gives 16 × 0.95 = 15.2, which is kept as 15.
TEST(PhrTemplate, InnerRadiusIsNinetyFivePercentOfOneLess)
{
    const struct {
        int32_t r, d;
    } cases[] = {{17, 15}, {20, 18}, {21, 18}, {22, 19}, {40, 37}, {41, 37}};
    for (const auto& c : cases)
        EXPECT_EQ(PhrInnerRadius(c.r), c.d) << c.r;
}

// Ring points outside the image count 0; a centre well inside reads by
// offsets and must give the same sums as the point-by-point count.
TEST(PhrTemplate, ReadsCountOnlyThePointsInsideTheImage)
{
    const int32_t w = 120, h = 90, r = 20;
    const Templates templates(w);
    ASSERT_EQ(templates.status, 0);
    // Every pixel is 255, so each sum divided by 255 is the number of points read.
    Plane all(w, h, 255);

    struct Centre {
        int32_t x, y;
    };
    // (60,45) is well inside. (5,45), (60,3) and (118,88) put the ring across the left, top and
    // bottom-right borders. (20,20) makes the ring touch row 0 and column 0 exactly, and (19,45)
    // reaches column -1.
    for (const Centre c : {Centre{60, 45}, Centre{5, 45}, Centre{60, 3}, Centre{118, 88},
                           Centre{20, 20}, Centre{19, 45}}) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        int32_t ringInside = 0, discInside = 0;
        for (int32_t m = 0; m < 360; ++m) {
            const phrtest::Point p = RingPoint(r, m);
            ringInside += all.Inside(c.x + p.x, c.y + p.y) ? 1 : 0;
        }
        for (int32_t dy = -r; dy <= r; ++dy)
            for (int32_t dx = -r; dx <= r; ++dx)
                if (dx * dx + dy * dy < r * r && all.Inside(c.x + dx, c.y + dy))
                    ++discInside;
        EXPECT_EQ(PhrRingSum(templates.get(), r, 0, 359, 1, all.data(), w, h, c.x, c.y),
                  ringInside * 255);
        EXPECT_EQ(PhrDiscSum(templates.get(), r, all.data(), w, h, c.x, c.y), discInside * 255);
    }
}

TEST(PhrTemplate, TaggingADiscWritesOnlyInsideTheMap)
{
    const int32_t w = 60, h = 50;
    const Templates templates(w);
    ASSERT_EQ(templates.status, 0);

    Plane inside(w, h);
    // Radius 15 at (30,25) lies wholly inside the 60 × 50 map, so the result must equal a plain
    // disc.
    PHRTagCircleHole(30, 25, 15, 255, templates.get(), inside.data(), w, h);
    Plane expected(w, h);
    expected.Disc(30, 25, 15);
    EXPECT_EQ(inside.pixels, expected.pixels);

    Plane corner(w, h);
    // At (2,48) the disc crosses the left and bottom edges. Value 7 checks that the given value is
    // what gets written, and that the clipped part writes nothing.
    PHRTagCircleHole(2, 48, 15, 7, templates.get(), corner.data(), w, h);
    Plane expectedCorner(w, h);
    expectedCorner.Disc(2, 48, 15, 7);
    EXPECT_EQ(corner.pixels, expectedCorner.pixels);

    // Radii 9 and 45 have no template, so tagging must leave every pixel 0.
    for (int32_t radius : {9, 45}) {
        Plane none(w, h);
        PHRTagCircleHole(30, 25, radius, 255, templates.get(), none.data(), w, h);
        EXPECT_EQ(none.Count(0), w * h) << radius;
    }
}

// Installs the failing allocator hooks for each test of this fixture.
class PhrTemplateMemory : public FailingAllocator {};

// The set's arrays share one block, so that a run of pages reuses it.
TEST_F(PhrTemplateMemory, AFailedBlockLeavesEveryEntryEmptyAndNothingHeld)
{
    PHRCircleTemplate templates[kPhrTemplateCount];
    // The set needs one block, so failing the next request is enough to fail the whole build.
    FailAllocation(1);
    EXPECT_EQ(PhrBuildCircleTemplates(templates, 200), ERR_LOWMEMORY);
    for (const PHRCircleTemplate& t : templates) {
        EXPECT_EQ(t.ringOffsets, nullptr);
        EXPECT_EQ(t.discCount, 0);
    }
    EXPECT_EQ(LiveBlocks(), 0u);
    FailAllocation(0);
    ASSERT_EQ(PhrBuildCircleTemplates(templates, 200), 0);
    // After a successful build, exactly one block is live for all radii.
    EXPECT_EQ(LiveBlocks(), 1u);
    PhrReleaseCircleTemplates(templates);
    EXPECT_EQ(LiveBlocks(), 0u);
    for (const PHRCircleTemplate& t : templates)
        EXPECT_EQ(t.ringOffsets, nullptr);
}

// Built in the shared block, every radius holds what it holds when built
// alone: its ring and disc, points and offsets, for the row length.
TEST(PhrTemplate, TheSetMatchesEachRadiusBuiltAlone)
{
    const int32_t rowLength = 321;
    PHRCircleTemplate set[kPhrTemplateCount];
    ASSERT_EQ(PhrBuildCircleTemplates(set, rowLength), 0);
    // One angle table serves every single-radius build, as the reference.
    const PhrAngleTable angles = PhrMakeAngleTable();
    for (int32_t r = kPhrFirstTemplateRadius; r < kPhrTemplateCount; ++r) {
        PHRCircleTemplate alone{};
        ASSERT_EQ(PhrBuildCircleTemplate(&alone, r, rowLength, angles), 0);
        const PHRCircleTemplate& t = set[r];
        ASSERT_EQ(t.ringCount, alone.ringCount) << r;
        ASSERT_EQ(t.discCount, alone.discCount) << r;
        for (int32_t m = 0; m < t.ringCount; ++m) {
            EXPECT_EQ(t.ringOffsets[m], alone.ringOffsets[m]) << r << " ring " << m;
            EXPECT_EQ(t.ringPoints[m].x, alone.ringPoints[m].x) << r << " ring " << m;
            EXPECT_EQ(t.ringPoints[m].y, alone.ringPoints[m].y) << r << " ring " << m;
        }
        for (int32_t m = 0; m < t.discCount; ++m) {
            EXPECT_EQ(t.discOffsets[m], alone.discOffsets[m]) << r << " disc " << m;
            EXPECT_EQ(t.discPoints[m].x, alone.discPoints[m].x) << r << " disc " << m;
            EXPECT_EQ(t.discPoints[m].y, alone.discPoints[m].y) << r << " disc " << m;
        }
        // Each radius built alone owns its own arrays and is released before the next one is
        // built.
        PhrReleaseCircleTemplate(&alone);
    }
    PhrReleaseCircleTemplates(set);
}

}  // namespace
