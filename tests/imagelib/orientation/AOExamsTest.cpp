// The matcher's exams: the curve exam's trials (three centres, seven
// start points, the two-part test), its start on the centre and its
// allocation failures; the width-height exam on an upright rectangle
// from below, above and the right, its box test and its allocation
// failure; the two-hole test.
#include "orientation/matcher/AOExamSteps.h"
#include "orientation/matcher/AOanalysis.h"

#include "AllocatorHooks.h"
#include "ContourKit.h"

#include "frame/ZTresources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using aotest::Contour;
using aotest::OutlineContour;
using aotest::RectangleOutline;


AOCharRecord Reference(int32_t curveLimit, uint8_t startDirFlag)
{
    AOCharRecord rec;
    std::memset(&rec, 0, sizeof rec);
    rec.curveLimit = curveLimit;
    rec.startDirFlag = startDirFlag;
    return rec;
}

AOCharRecord RatioReference(int32_t whRatioMin, int32_t whRatioMax)
{
    AOCharRecord rec = Reference(INT32_MAX, 1);
    rec.whRatioMin = whRatioMin;
    rec.whRatioMax = whRatioMax;
    return rec;
}

// Exams run with the failing, counting allocator: after every exam no
// block of it is left.
class AOExam : public FailingAllocator {
protected:
    // The curve one trial makes: the angle function about centre from
    // start, begun at base, 64 bytes.
    void TrialCurve(const Contour& c, const double centre[2], int32_t start, int32_t base,
                    int32_t flag, int8_t curve[64])
    {
        static const char key = 0;
        double at[2] = {centre[0], centre[1]};
        double* angles = nullptr;
        double* moved = nullptr;
        ASSERT_EQ(AOGetTrueAngleFunctionDouble(c.data(), c.size(), at, &angles, start, flag, &key),
                  ZT_OK);
        ASSERT_EQ(AOGetNewAngleFunctionViaAKnownOneByChangingBasePoint(angles, c.size(), base,
                                                                       &moved, &key),
                  ZT_OK);
        ASSERT_EQ(AOScalingAndNormalizingTrueAngleFunction(curve, 64, 4 * M_PI, 127, 4 * M_PI, 127,
                                                           moved, c.size()),
                  ZT_OK);
        ZTFreeMemoryAllocatedInASpecifiedFunction(&key);
    }

    int32_t CurveExam(const Contour& c, int32_t start, const AOCharRecord& rec)
    {
        double centre[2] = {-1, -1};
        const int32_t passed = AODoesPassAngleFunctionExam(c.data(), c.size(), centre, start, &rec);
        EXPECT_EQ(LiveBlocks(), 0u);
        return passed;
    }

    int32_t RatioExam(const Contour& c, int32_t start, const AOCharRecord& rec)
    {
        double centre[2] = {-1, -1};
        const int32_t passed = AODoesPassWHRatioExam(c.data(), c.size(), centre, start, &rec);
        EXPECT_EQ(LiveBlocks(), 0u);
        return passed;
    }
};

// --- Curve exam ----------------------------------------------------------------

TEST_F(AOExam, CurveLimitBounds)
{
    const Contour c = RectangleOutline(20, 40);
    EXPECT_EQ(CurveExam(c, 7, Reference(INT32_MAX, 1)), 1);
    EXPECT_EQ(CurveExam(c, 7, Reference(0, 1)), 0);
}

TEST_F(AOExam, TwoPartTestOnOneTrial)
{
    struct Case {
        const char* what;
        int idx1, delta1, idx2, delta2;  // two bytes changed in the curve
        int8_t base1;                    // reference value of the first byte
        int32_t limit;
        bool passes;
    };
    const Case cases[] = {
        // S1 = S2 = 100, total 200: the two largest quarters reach 400 / 2.
        {"two quarters at 400", 5, 10, 20, -10, 0, 400, false},
        {"two quarters at 401", 5, 10, 20, -10, 0, 401, false},  // 401 / 2 = 200
        {"two quarters at 402", 5, 10, 20, -10, 0, 402, true},
        // Both errors in one quarter: S1 = 200, so the same limits.
        {"one quarter at 400", 5, 10, 6, -10, 0, 400, false},
        {"one quarter at 402", 5, 10, 6, -10, 0, 402, true},
        // Signed bytes: -128 against 127 is 255 apart, 65,025.
        {"extreme bytes at 130050", 40, 255, 41, 0, -128, 130050, false},
        {"extreme bytes at 130052", 40, 255, 41, 0, -128, 130052, true},
        {"equal curves at 1", 0, 0, 1, 0, 0, 1, false},  // 0 < 1 / 2 fails
        {"equal curves at 2", 0, 0, 1, 0, 0, 2, true},
    };
    for (const Case& k : cases) {
        int8_t reference[64], curve[64];
        for (int i = 0; i < 64; ++i)
            reference[i] = curve[i] = static_cast<int8_t>(i - 32);
        reference[k.idx1] = k.base1;
        curve[k.idx1] = static_cast<int8_t>(k.base1 + k.delta1);
        curve[k.idx2] = static_cast<int8_t>(curve[k.idx2] + k.delta2);
        EXPECT_EQ(aoCurvePassesLimit(reference, curve, k.limit), k.passes) << k.what;
    }
}

TEST_F(AOExam, StartDirFlagChoosesTheFirstByte)
{
    const Contour c = RectangleOutline(20, 40);
    const double centre[2] = {10, 20};
    for (const int32_t flag : {1, 0, 2, 255}) {
        int8_t curve[64];
        TrialCurve(c, centre, 0, 0, flag, curve);
        EXPECT_EQ(curve[0], flag == 1 ? 0 : 32) << flag;
    }
}

TEST_F(AOExam, TriesThreeCentresAndThreePointsEitherSide)
{
    // A reference equal to one trial's curve (limit 2: only an identical
    // curve passes). The centre is moved by multiples of the step along
    // the start direction, one unit along its longer axis; the trials
    // reach one step and three points either way.
    const Contour c = RectangleOutline(20, 40);
    const int32_t start = c.IndexOf(20, 31);
    ASSERT_GE(start, 0);
    double mean[2];
    c.Mean(mean);
    const double dx = c.x(start) - mean[0], dy = c.y(start) - mean[1];  // (10, 11)
    const double step[2] = {dx / dy, 1.0};
    const int32_t n = c.size();
    for (int move = -2; move <= 2; ++move) {
        for (int shift = -4; shift <= 4; ++shift) {
            const double centre[2] = {mean[0] + move * step[0], mean[1] + move * step[1]};
            AOCharRecord rec = Reference(2, 1);
            TrialCurve(c, centre, start, (n + shift) % n, 1, rec.curve);
            const bool reached = std::abs(move) <= 1 && std::abs(shift) <= 3;
            EXPECT_EQ(CurveExam(c, start, rec), reached ? 1 : 0)
                << "move " << move << " shift " << shift;
        }
    }
}

TEST_F(AOExam, StartOnTheCentreRunsOnlyTheGivenCentre)
{
    // A bow tie through (10, 10), its mean: two triangles, one the other
    // turned by 180 degrees about it. Point 0 is the centre, so the start
    // direction, and with it the moved centres, does not exist.
    const Contour c = OutlineContour({{10, 10}, {16, 4}, {16, 16}, {10, 10}, {4, 16}, {4, 4}});
    double mean[2];
    c.Mean(mean);
    ASSERT_EQ(mean[0], 10.0);
    ASSERT_EQ(mean[1], 10.0);
    AOCharRecord own = Reference(2, 0);
    TrialCurve(c, mean, 0, 0, 0, own.curve);
    EXPECT_EQ(CurveExam(c, 0, own), 1);
    // Every byte of the given centre's curves is far from 0 (the curves
    // start at 32); a centre made from a direction of (0, 0) would be NaN
    // and quantise to zeros.
    EXPECT_EQ(CurveExam(c, 0, Reference(2, 0)), 0);
}

TEST_F(AOExam, CurveExamAllocationFailureFailsTheExam)
{
    const Contour c = RectangleOutline(20, 40);
    for (const int request : {1, 2}) {  // the angle function, its re-based copy
        FailAllocation(request);
        EXPECT_EQ(CurveExam(c, 3, Reference(INT32_MAX, 1)), 0) << request;
    }
    FailAllocation(0);
    EXPECT_EQ(CurveExam(c, 3, Reference(INT32_MAX, 1)), 1);
}

TEST_F(AOExam, ExamsWriteTheComputedCentreBack)
{
    const Contour c = RectangleOutline(20, 40);
    const AOCharRecord rec = RatioReference(0, INT32_MAX);
    for (const auto exam : {AODoesPassAngleFunctionExam, AODoesPassWHRatioExam}) {
        double centre[2] = {3.0, -1.0};  // one coordinate -1 is enough
        EXPECT_EQ(exam(c.data(), c.size(), centre, 0, &rec), 1);
        EXPECT_EQ(centre[0], 10.0);
        EXPECT_EQ(centre[1], 20.0);
    }
}

TEST_F(AOExam, ExamsRefuseMissingArguments)
{
    const Contour c = RectangleOutline(20, 40);
    const AOCharRecord rec = RatioReference(0, INT32_MAX);
    for (const auto exam : {AODoesPassAngleFunctionExam, AODoesPassWHRatioExam}) {
        double centre[2] = {-1, -1};
        EXPECT_EQ(exam(nullptr, c.size(), centre, 0, &rec), 0);
        EXPECT_EQ(exam(c.data(), 0, centre, 0, &rec), 0);
        EXPECT_EQ(exam(c.data(), c.size(), nullptr, 0, &rec), 0);
        EXPECT_EQ(exam(c.data(), c.size(), centre, 0, nullptr), 0);
    }
    EXPECT_EQ(Allocations(), 0);
}

// --- Width-height exam -----------------------------------------------------------

TEST_F(AOExam, RectangleMeasuredInTheStartDirectionsFrame)
{
    // The boundary of 0..20 x 0..40, centre (10, 20): 10000 x 20 / 40.
    const Contour c = RectangleOutline(20, 40);
    struct Case {
        const char* what;
        int32_t x, y;  // start point
        int32_t min, max;
        int32_t passed;
    };
    const Case cases[] = {
        {"below, exact", 10, 40, 5000, 5000, 1},
        {"below, above the ratio", 10, 40, 5001, 5001, 0},
        {"below, under the ratio", 10, 40, 4999, 4999, 0},
        // Turned by 180 degrees: sin is about 1e-16, a side 20.000000000000004.
        {"above, window", 10, 0, 4999, 5001, 1},
        {"above, exact", 10, 0, 5000, 5000, 0},
        // Turned by 90 degrees first: width and height change places.
        {"right, window", 20, 20, 19999, 20001, 1},
        {"right, exact", 20, 20, 20000, 20000, 0},
        {"right, upright window", 20, 20, 4999, 5001, 0},
    };
    for (const Case& k : cases) {
        const int32_t start = c.IndexOf(k.x, k.y);
        ASSERT_GE(start, 0) << k.what;
        EXPECT_EQ(RatioExam(c, start, RatioReference(k.min, k.max)), k.passed) << k.what;
    }
}

// 10000 x width / height of the contour turned by a (radians) with
// (x, y) -> (x cos a - y sin a, x sin a + y cos a).
double TurnedRatio(const Contour& c, double a)
{
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (int32_t i = 0; i < c.size(); ++i) {
        const double x = c.x(i) * std::cos(a) - c.y(i) * std::sin(a);
        const double y = c.x(i) * std::sin(a) + c.y(i) * std::cos(a);
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
    }
    return 10000 * (maxX - minX) / (maxY - minY);
}

TEST_F(AOExam, DirectionsEitherSideOfTheCentreTurnOntoDown)
{
    // A right triangle, no mirror symmetry: a turn the wrong way measures
    // another box. The turn that brings (b, c) onto +y is atan2(b, c).
    const Contour c = OutlineContour({{0, 0}, {40, 0}, {0, 20}});
    double mean[2];
    c.Mean(mean);
    for (const auto& corner : {std::pair<int32_t, int32_t>{0, 20}, {40, 0}}) {
        const int32_t start = c.IndexOf(corner.first, corner.second);
        ASSERT_GE(start, 0);
        const double turn = std::atan2(corner.first - mean[0], corner.second - mean[1]);
        const double ratio = TurnedRatio(c, turn);
        ASSERT_GT(std::fabs(TurnedRatio(c, -turn) - ratio), 100.0) << corner.first;
        const int32_t low = static_cast<int32_t>(std::floor(ratio)) - 1;
        const int32_t high = static_cast<int32_t>(std::ceil(ratio)) + 1;
        EXPECT_EQ(RatioExam(c, start, RatioReference(low, high)), 1) << corner.first;
    }
}

TEST_F(AOExam, TurnedBoxTest)
{
    struct Case {
        const char* what;
        double minX, maxX, minY, maxY;
        int32_t min, max;
        bool passes;
    };
    const Case cases[] = {
        {"2 wide", 0.5, 2.5, 0.0, 4.0, 0, INT32_MAX, true},
        {"1.9 wide", 0.5, 2.4, 0.0, 4.0, 0, INT32_MAX, false},
        {"2 high", -3.0, 1.0, 7.0, 9.0, 0, INT32_MAX, true},
        {"1.9 high", -3.0, 1.0, 7.0, 8.9, 0, INT32_MAX, false},
        {"ratio at its minimum", 0.0, 2.0, 0.0, 4.0, 5000, 9000, true},
        {"ratio at its maximum", 0.0, 2.0, 0.0, 4.0, 1000, 5000, true},
        {"ratio below", 0.0, 2.0, 0.0, 4.0, 5001, 9000, false},
        {"ratio above", 0.0, 2.0, 0.0, 4.0, 1000, 4999, false},
        {"zero box", 0.0, 0.0, 0.0, 0.0, 0, INT32_MAX, false},
    };
    for (const Case& k : cases)
        EXPECT_EQ(aoTurnedBoxPasses(k.minX, k.maxX, k.minY, k.maxY, k.min, k.max), k.passes)
            << k.what;
}

TEST_F(AOExam, TurnedContourAllocationFailureFailsThatTrial)
{
    // Only the start point's trial gives 5000; without its turned points
    // the box stays zero, the next trial allocates again and measures
    // another ratio.
    const Contour c = RectangleOutline(20, 40);
    const int32_t start = c.IndexOf(10, 40);
    FailAllocation(1);
    EXPECT_EQ(RatioExam(c, start, RatioReference(5000, 5000)), 0);
    EXPECT_EQ(Allocations(), 2);
    EXPECT_EQ(RatioExam(c, start, RatioReference(5000, 5000)), 1);
}

// --- Two-hole test -----------------------------------------------------------------

TEST(AOTwoHoles, HolesAlongTheDirectionWithThePointBetween)
{
    // Square holes centred on (10, 10) and (10, 30), 20 apart.
    Contour upper = OutlineContour({{8, 8}, {12, 8}, {12, 12}, {8, 12}});
    Contour lower = OutlineContour({{8, 28}, {12, 28}, {12, 32}, {8, 32}});
    AOPContour holes[2] = {};
    holes[0].points = reinterpret_cast<AOPContourPoint*>(upper.xy.data());
    holes[0].pointCount = upper.size();
    holes[1].points = reinterpret_cast<AOPContourPoint*>(lower.xy.data());
    holes[1].pointCount = lower.size();
    AOPCharShape shape = {};
    shape.holeCount = 2;
    shape.holes[0] = &holes[0];
    shape.holes[1] = &holes[1];

    const double c45 = std::sqrt(0.5);
    struct Case {
        const char* what;
        double dx, dy, px, py;
        int32_t holeCount;
        int32_t expected;
    };
    const Case cases[] = {
        {"down, between", 0, 1, 10, 20, 2, 1},
        {"up, between", 0, -1, 10, 20, 2, 1},
        {"across", 1, 0, 10, 20, 2, 0},
        {"45 degrees off", c45, c45, 10, 20, 2, 1},  // |cos| 0.7071
        {"past 45 degrees", std::sqrt(1 - 0.706 * 0.706), 0.706, 10, 20, 2, 0},
        {"on the lower hole", 0, 1, 10, 30, 2, 1},  // 20 from the upper: not beyond
        {"beyond the lower hole", 0, 1, 10, 35, 2, 0},
        {"beyond the upper hole", 0, 1, 10, 5, 2, 0},
        {"three holes", 0, 1, 10, 20, 3, 0},
        {"one hole", 0, 1, 10, 20, 1, 0},
        {"no direction", 0, 0, 10, 20, 2, 0},
    };
    for (const Case& k : cases) {
        shape.holeCount = k.holeCount;
        const double direction[2] = {k.dx, k.dy};
        const double point[2] = {k.px, k.py};
        EXPECT_EQ(AOIs2HolesLittleCase_g_ViaInnerContourRelativePosition(&shape, direction, point),
                  k.expected)
            << k.what;
    }

    // Two holes with one centre give no line.
    shape.holeCount = 2;
    shape.holes[1] = &holes[0];
    const double down[2] = {0, 1};
    const double at[2] = {10, 10};
    EXPECT_EQ(AOIs2HolesLittleCase_g_ViaInnerContourRelativePosition(&shape, down, at), 0);
}

}  // namespace
