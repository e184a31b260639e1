// Contour transforms: the resampling's exact read positions, distance
// functions with given and computed centres, rotation and bounds.
// Expected values are worked out by hand beside each case.
#include "AllocatorHooks.h"

#include "frame/ZTcontourTransforms.h"
#include "frame/ZTintCoupleList.h"

#include <cmath>
#include <vector>

namespace {

using Values = std::vector<double>;

// A square of side 2 around (1, 1).
const std::vector<int32_t> kSquare = {0, 0, 2, 0, 2, 2, 0, 2};

// Sizes are asserted first so the loop never indexes past actual; the 1e-12 tolerance absorbs
// rounding in the scaled values.
void ExpectValues(const Values& actual, const Values& expected, const char* what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-12) << what << " i=" << i;
}

// Output slot i reads the source at position i × sourceCount / count. Between samples it
// interpolates linearly, and from the last sample it wraps to the first. The results are then
// scaled so that their largest value equals peak. In the 3 to 2 case, the maximum 2 is scaled to
// 6.
TEST(ZTResampling, ReadsExactPositionsOfAClosedSequence)
{
    struct Case {
        const char* what;
        Values source;
        int count, peak;
        Values expected;
    };
    const Case cases[] = {
        // Positions 0, 0.5, ... 3.5 give 0, .5, 1, 1.5, 2, 2.5, 3 and, past
        // the last sample, halfway back to the first: 1.5; then x 8 / 3.
        {"4 to 8", {0, 1, 2, 3}, 8, 8, {0, 4.0 / 3, 8.0 / 3, 4, 16.0 / 3, 20.0 / 3, 8, 4}},
        // Positions 0, 2, 4, 6 read whole samples; the odd ones are never seen.
        {"8 to 4", {5, 100, 3, 100, 8, 100, 10, 100}, 4, 10, {5, 3, 8, 10}},
        // Positions 0, 1.5: (1 + 3) / 2 = 2, then x 6 / 2.
        {"3 to 2", {1, 1, 3}, 2, 6, {3, 6}},
        {"equal counts scale only", {1, 2, 4}, 3, 8, {2, 4, 8}},
        {"all zero stays zero", {0, 0, 0, 0}, 8, 128, Values(8, 0.0)},
    };
    for (const Case& c : cases) {
        // Every slot starts at -1, so any slot the call leaves unwritten fails the comparison. The
        // all-zero case requires zeros back, not NaN, when the largest value is 0.
        Values out(c.count, -1.0);
        ASSERT_EQ(ZTScalingSampleNumberDouble(out.data(), c.count, c.peak, c.source.data(),
                                              static_cast<int>(c.source.size())),
                  ZT_OK)
            << c.what;
        ExpectValues(out, c.expected, c.what);
    }
}

// Either buffer missing, or a zero or negative count on either side, is refused with
// ZT_BAD_ARGUMENT.
TEST(ZTResampling, RefusesMissingBuffersAndEmptyCounts)
{
    Values a(4, 1.0), b(4);
    EXPECT_EQ(ZTScalingSampleNumberDouble(nullptr, 4, 1, a.data(), 4), ZT_BAD_ARGUMENT);
    EXPECT_EQ(ZTScalingSampleNumberDouble(b.data(), 4, 1, nullptr, 4), ZT_BAD_ARGUMENT);
    EXPECT_EQ(ZTScalingSampleNumberDouble(b.data(), 0, 1, a.data(), 4), ZT_BAD_ARGUMENT);
    EXPECT_EQ(ZTScalingSampleNumberDouble(b.data(), 4, 1, a.data(), 0), ZT_BAD_ARGUMENT);
    EXPECT_EQ(ZTScalingSampleNumberDouble(b.data(), -4, 1, a.data(), 4), ZT_BAD_ARGUMENT);
}

// The FailingAllocator base lets each case check LiveBlocks() after freeing its outputs and force
// an allocation to fail with FailAllocation.
class ZTDistance : public FailingAllocator {};

TEST_F(ZTDistance, ArrayFormFillsAnUnsetCentreWithTheMean)
{
    // Centre (-1, 5): one coordinate is -1, so the mean (1, 1) is taken.
    double centre[2] = {-1.0, 5.0};
    // A null out asks the call to allocate the distances. Untracked blocks like this one are
    // released one by one with FreeMemory.
    double* out = nullptr;
    ASSERT_EQ(ZTGetDoubleDistanceFunctionFromIntPointsArray(kSquare.data(), 4, centre, &out,
                                                            ZT_KEY_UNTRACKED),
              ZT_OK);
    // kSquare's corners (0,0), (2,0), (2,2) and (0,2) average to (1,1), and that mean is written
    // back into centre. Each corner is √2 from it.
    EXPECT_EQ(centre[0], 1.0);
    EXPECT_EQ(centre[1], 1.0);
    ExpectValues(Values(out, out + 4), Values(4, std::sqrt(2.0)), "mean centre");
    FreeMemory(out);

    // A given centre is used as it is: (0, 0) to each corner.
    double origin[2] = {0.0, 0.0};
    Values mine(4);
    // p already points at mine, so the distances are written there. The final LiveBlocks() check
    // shows that no block is left once out is freed.
    double* p = mine.data();
    ASSERT_EQ(ZTGetDoubleDistanceFunctionFromIntPointsArray(kSquare.data(), 4, origin, &p,
                                                            ZT_KEY_UNTRACKED),
              ZT_OK);
    ExpectValues(mine, {0, 2, std::sqrt(8.0), 2}, "given centre");
    EXPECT_EQ(LiveBlocks(), 0u);
}

TEST_F(ZTDistance, ListFormCountsTheNodesWhenItTakesTheMean)
{
    // The list is built from kSquare's four x,y pairs. It must go back through
    // ZTReleaseIntCoupleLinkList before the LiveBlocks check.
    IntCoupleLink* list = ZTConvertIntCoupleArrayToIntCoupleLinkList(kSquare.data(), 4);
    ASSERT_NE(list, nullptr);
    double centre[2] = {-1.0, -1.0};
    // The 99 is overwritten: with both centre coordinates at -1, the call counts the nodes itself
    // and writes 4 back.
    int count = 99;
    double* out = nullptr;
    ASSERT_EQ(ZTGetDoubleDistanceFunctionFromIntPointsLinkList(list, centre, &count, &out,
                                                               ZT_KEY_UNTRACKED),
              ZT_OK);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(centre[0], 1.0);
    EXPECT_EQ(centre[1], 1.0);
    ExpectValues(Values(out, out + 4), Values(4, std::sqrt(2.0)), "mean centre");
    FreeMemory(out);

    // A given centre and count: the first two nodes only.
    double origin[2] = {0.0, 0.0};
    count = 2;
    out = nullptr;
    // From the given origin, the first two nodes (0,0) and (2,0) lie at distances 0 and 2.
    ASSERT_EQ(ZTGetDoubleDistanceFunctionFromIntPointsLinkList(list, origin, &count, &out,
                                                               ZT_KEY_UNTRACKED),
              ZT_OK);
    ExpectValues(Values(out, out + 2), {0, 2}, "first two");
    FreeMemory(out);

    // A count of 0 hands back no output; one past the list is refused.
    count = 0;
    // out is pointed at origin beforehand, so the test can see the call reset it to nullptr.
    out = origin;
    EXPECT_EQ(ZTGetDoubleDistanceFunctionFromIntPointsLinkList(list, origin, &count, &out,
                                                               ZT_KEY_UNTRACKED),
              ZT_OK);
    EXPECT_EQ(out, nullptr);
    // The list has four nodes, so a count of 5 is refused and out stays null.
    count = 5;
    EXPECT_EQ(ZTGetDoubleDistanceFunctionFromIntPointsLinkList(list, origin, &count, &out,
                                                               ZT_KEY_UNTRACKED),
              ZT_BAD_ARGUMENT);
    EXPECT_EQ(out, nullptr);

    ZTReleaseIntCoupleLinkList(&list);
    EXPECT_EQ(LiveBlocks(), 0u);
}

TEST_F(ZTDistance, RefusedArgumentsAndFailedOutput)
{
    double centre[2] = {0.0, 0.0};
    double* out = nullptr;
    int count = 1;
    EXPECT_EQ(ZTGetDoubleDistanceFunctionFromIntPointsArray(kSquare.data(), 4, centre, nullptr,
                                                            ZT_KEY_UNTRACKED),
              ZT_BAD_ARGUMENT);
    EXPECT_EQ(ZTGetDoubleDistanceFunctionFromIntPointsArray(kSquare.data(), -1, centre, &out,
                                                            ZT_KEY_UNTRACKED),
              ZT_BAD_ARGUMENT);
    // An empty array is reported as ZT_EMPTY_INPUT, kept apart from the ZT_BAD_ARGUMENT returned
    // for a negative count.
    EXPECT_EQ(ZTGetDoubleDistanceFunctionFromIntPointsArray(kSquare.data(), 0, centre, &out,
                                                            ZT_KEY_UNTRACKED),
              ZT_EMPTY_INPUT);
    EXPECT_EQ(ZTGetDoubleDistanceFunctionFromIntPointsLinkList(nullptr, centre, nullptr, &out,
                                                               ZT_KEY_UNTRACKED),
              ZT_BAD_ARGUMENT);
    EXPECT_EQ(ZTGetDoubleDistanceFunctionFromIntPointsLinkList(nullptr, centre, &count, nullptr,
                                                               ZT_KEY_UNTRACKED),
              ZT_BAD_ARGUMENT);
    // With the first allocation forced to fail, the call must report ZT_NO_MEMORY, leave out null
    // and hold no block.
    FailAllocation(1);
    EXPECT_EQ(ZTGetDoubleDistanceFunctionFromIntPointsArray(kSquare.data(), 4, centre, &out,
                                                            ZT_KEY_UNTRACKED),
              ZT_NO_MEMORY);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(LiveBlocks(), 0u);
}

TEST_F(ZTDistance, RotationTurnsCounterClockwiseInDegrees)
{
    const std::vector<int32_t> points = {1, 0, 2, 3};
    double* out = nullptr;
    // The expected values follow x' = x cos a − y sin a and y' = x sin a + y cos a. At 90°, (1,0)
    // goes to (0,1) and (2,3) goes to (−3,2).
    ASSERT_EQ(ZTCWRotateIntPointsToDoublePointsViaAGivenAngle(points.data(), 2, 90.0, &out,
                                                              ZT_KEY_UNTRACKED),
              ZT_OK);
    ExpectValues(Values(out, out + 4), {0, 1, -3, 2}, "90 degrees");
    FreeMemory(out);

    Values mine(2);
    double* p = mine.data();
    const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
    // Only the second point is rotated, into the two slots of mine passed through p. At 30° the
    // same formulas give the expected pair.
    ASSERT_EQ(ZTCWRotateIntPointsToDoublePointsViaAGivenAngle(points.data() + 2, 1, 30.0, &p,
                                                              ZT_KEY_UNTRACKED),
              ZT_OK);
    ExpectValues(mine, {2 * c - 3 * s, 2 * s + 3 * c}, "30 degrees");

    // Zero points give ZT_EMPTY_INPUT, while a null output pointer gives ZT_BAD_ARGUMENT.
    EXPECT_EQ(ZTCWRotateIntPointsToDoublePointsViaAGivenAngle(points.data(), 0, 1.0, &out,
                                                              ZT_KEY_UNTRACKED),
              ZT_EMPTY_INPUT);
    EXPECT_EQ(ZTCWRotateIntPointsToDoublePointsViaAGivenAngle(points.data(), 1, 1.0, nullptr,
                                                              ZT_KEY_UNTRACKED),
              ZT_BAD_ARGUMENT);
    EXPECT_EQ(LiveBlocks(), 0u);
}

TEST(ZTBounds, TracksEachAxisFromTheFirstPoint)
{
    const Values points = {3, -1, -2, 4, 5, 0, 1, 7};
    double minY = 0, maxY = 0, minX = 0, maxX = 0;
    // The points are the x,y pairs (3,−1), (−2,4), (5,0) and (1,7). The bounds come back in the
    // order minY, maxY, minX, maxX.
    ASSERT_EQ(ZTGetBoundOfDoublePointsArray(points.data(), 4, &minY, &maxY, &minX, &maxX), ZT_OK);
    EXPECT_EQ(minY, -1);
    EXPECT_EQ(maxY, 7);
    EXPECT_EQ(minX, -2);
    EXPECT_EQ(maxX, 5);

    // With one point, every bound is that point's own coordinate. This overwrites the earlier maxY
    // 7 and minX −2, so whatever the outputs held beforehand plays no part.
    ASSERT_EQ(ZTGetBoundOfDoublePointsArray(points.data(), 1, &minY, &maxY, &minX, &maxX), ZT_OK);
    EXPECT_EQ(minY, -1);
    EXPECT_EQ(maxY, -1);
    EXPECT_EQ(minX, 3);
    EXPECT_EQ(maxX, 3);

    // A zero count, null points or any null output is refused.
    EXPECT_EQ(ZTGetBoundOfDoublePointsArray(points.data(), 0, &minY, &maxY, &minX, &maxX),
              ZT_BAD_ARGUMENT);
    EXPECT_EQ(ZTGetBoundOfDoublePointsArray(nullptr, 4, &minY, &maxY, &minX, &maxX),
              ZT_BAD_ARGUMENT);
    EXPECT_EQ(ZTGetBoundOfDoublePointsArray(points.data(), 4, nullptr, &maxY, &minX, &maxX),
              ZT_BAD_ARGUMENT);
}

}  // namespace
