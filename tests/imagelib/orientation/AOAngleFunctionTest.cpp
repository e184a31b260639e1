// Angle-function routines: the function of a circle and of a C, points on
// the centre, the change of base with its wrap offsets, and resampling and
// quantisation to signed bytes through both of its wrap branches.
// Expected values are worked by hand from the method.
#include "orientation/matcher/AOanalysis.h"

#include "AllocatorHooks.h"
#include "ContourKit.h"

#include "frame/ZTresources.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <vector>

namespace {

using aotest::Contour;
using aotest::DigitalCircle;
using aotest::OutlineContour;

const double kPi = std::acos(-1.0);
const double kFourPi = 4 * kPi;
constexpr double kTight = 1e-12;

// The key the tests allocate under and release.
const void* TestKey()
{
    static const char key = 0;
    return &key;
}

class AOAngleFunction : public FailingAllocator {
protected:
    void TearDown() override
    {
        ZTFreeMemoryAllocatedInASpecifiedFunction(TestKey());
        FailingAllocator::TearDown();
    }

    // The angle function from start about centre, allocated under the key.
    std::vector<double> Function(const Contour& c, double centre[2], int32_t start, int32_t flag)
    {
        double* out = nullptr;
        EXPECT_EQ(
            AOGetTrueAngleFunctionDouble(c.data(), c.size(), centre, &out, start, flag, TestKey()),
            ZT_OK);
        return out == nullptr ? std::vector<double>() : std::vector<double>(out, out + c.size());
    }
};

TEST_F(AOAngleFunction, CircleWindsOnceFromItsStartValue)
{
    const Contour circle = DigitalCircle(40, 40, 20);
    ASSERT_EQ(circle.x(0), 40);
    ASSERT_EQ(circle.y(0), 20);
    double mean[2];
    circle.Mean(mean);
    for (const int32_t flag : {1, 0}) {
        double centre[2] = {-1, -1};
        const std::vector<double> f = Function(circle, centre, 0, flag);
        ASSERT_EQ(f.size(), static_cast<size_t>(circle.size()));
        const double first = flag == 1 ? 0.0 : kPi;
        EXPECT_EQ(f[0], first) << flag;
        EXPECT_NEAR(f.back(), first + 2 * kPi, 0.2) << flag;
        for (size_t k = 1; k < f.size(); ++k)  // clockwise: every turn positive
            ASSERT_GT(f[k], f[k - 1]) << flag << " k=" << k;
        // The computed gravity centre is written back.
        EXPECT_EQ(centre[0], mean[0]);
        EXPECT_EQ(centre[1], mean[1]);
    }
}

TEST_F(AOAngleFunction, ThickCWithItsCentreInTheOpeningReturnsNearItsStart)
{
    // Arms 6 thick; the outline's mean lies at about (13.3, 15), inside the
    // opening 6..30 x 6..24.
    const Contour c =
        OutlineContour({{0, 0}, {30, 0}, {30, 6}, {6, 6}, {6, 24}, {30, 24}, {30, 30}, {0, 30}});
    double centre[2] = {-1, -1};
    const std::vector<double> f = Function(c, centre, 0, 1);
    ASSERT_FALSE(f.empty());
    EXPECT_GT(centre[0], 6.0);
    EXPECT_LT(centre[0], 30.0);
    EXPECT_EQ(f[0], 0.0);
    EXPECT_NEAR(f.back(), f[0], kPi / 4);
}

TEST_F(AOAngleFunction, PointOnTheCentreKeepsTheAngleOfTheNearestEarlierPoint)
{
    // Up, right, the centre itself, down, left about (10, 10): quarter
    // turns, and none into or out of the centre.
    Contour c;
    for (const auto& p :
         std::vector<std::pair<int32_t, int32_t>>{{10, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 10}})
        c.Add(p.first, p.second);
    struct Case {
        int32_t start;
        std::vector<double> expected;  // in quarter turns
    };
    const Case cases[] = {
        {0, {0, 1, 1, 2, 3}},
        {2, {0, 1, 2, 3, 4}},  // the centre first: it takes the angle of point 1
        {7, {0, 1, 2, 3, 4}},  // start indices are taken modulo the count
    };
    for (const Case& k : cases) {
        double centre[2] = {10, 10};
        const std::vector<double> f = Function(c, centre, k.start, 1);
        ASSERT_EQ(f.size(), k.expected.size());
        for (size_t i = 0; i < f.size(); ++i)
            EXPECT_NEAR(f[i], k.expected[i] * kPi / 2, kTight) << k.start << " i=" << i;
    }

    // Every point on the centre: the constant function at its start value.
    Contour still;
    for (int i = 0; i < 4; ++i)
        still.Add(5, 5);
    for (const int32_t flag : {1, 0}) {
        double centre[2] = {-1, -1};
        const std::vector<double> f = Function(still, centre, 1, flag);
        for (const double v : f)
            EXPECT_EQ(v, flag == 1 ? 0.0 : kPi) << flag;
    }
}

TEST_F(AOAngleFunction, ArgumentsAndTheOutputBlock)
{
    const Contour c = aotest::RectangleOutline(4, 4);
    double centre[2] = {2, 2};
    double* out = nullptr;
    EXPECT_EQ(AOGetTrueAngleFunctionDouble(c.data(), -1, centre, &out, 0, 1, TestKey()),
              ZT_BAD_ARGUMENT);
    EXPECT_EQ(AOGetTrueAngleFunctionDouble(c.data(), 0, centre, &out, 0, 1, TestKey()),
              ZT_EMPTY_INPUT);
    EXPECT_EQ(AOGetTrueAngleFunctionDouble(c.data(), c.size(), centre, nullptr, 0, 1, TestKey()),
              ZT_BAD_ARGUMENT);
    EXPECT_EQ(AOGetTrueAngleFunctionDouble(nullptr, c.size(), centre, &out, 0, 1, TestKey()),
              ZT_BAD_ARGUMENT);
    EXPECT_EQ(AOGetTrueAngleFunctionDouble(c.data(), c.size(), nullptr, &out, 0, 1, TestKey()),
              ZT_BAD_ARGUMENT);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(Allocations(), 0);

    // A caller's block is written in place; a missing one is allocated
    // under the caller's key, and a failed allocation reports it.
    std::vector<double> own(c.size(), -7.0);
    double* block = own.data();
    EXPECT_EQ(AOGetTrueAngleFunctionDouble(c.data(), c.size(), centre, &block, 0, 0, TestKey()),
              ZT_OK);
    EXPECT_EQ(block, own.data());
    EXPECT_EQ(own[0], kPi);
    EXPECT_EQ(Allocations(), 0);

    EXPECT_EQ(AOGetTrueAngleFunctionDouble(c.data(), c.size(), centre, &out, 0, 1, TestKey()),
              ZT_OK);
    EXPECT_NE(out, nullptr);
    EXPECT_EQ(LiveBlocks(), 1u);
    ZTFreeMemoryAllocatedInASpecifiedFunction(TestKey());
    EXPECT_EQ(LiveBlocks(), 0u);

    out = nullptr;
    FailAllocation(1);
    EXPECT_EQ(AOGetTrueAngleFunctionDouble(c.data(), c.size(), centre, &out, 0, 1, TestKey()),
              ZT_NO_MEMORY);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(LiveBlocks(), 0u);
}

// --- Change of base -----------------------------------------------------------

class AOChangeOfBase : public AOAngleFunction {
protected:
    std::vector<double> Moved(const std::vector<double>& g, int32_t base)
    {
        double* out = nullptr;
        EXPECT_EQ(AOGetNewAngleFunctionViaAKnownOneByChangingBasePoint(
                      g.data(), static_cast<int32_t>(g.size()), base, &out, TestKey()),
                  ZT_OK);
        return out == nullptr ? std::vector<double>() : std::vector<double>(out, out + g.size());
    }
};

TEST_F(AOChangeOfBase, WrappedPartIsLiftedByTheNetTurn)
{
    const double q = kPi / 2;
    struct Case {
        const char* what;
        std::vector<double> g;
        int32_t base;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {"base 0 copies", {0.3, -1.0, 2.5, 7.0}, 0, {0.3, -1.0, 2.5, 7.0}},
        {"rising, base 1", {0, q, 2 * q, 3 * q}, 1, {0, q, 2 * q, 3 * q}},
        {"rising, base 2", {0, q, 2 * q, 3 * q}, 2, {0, q, 2 * q, 3 * q}},
        {"rising, base 3", {0, q, 2 * q, 3 * q}, 3, {0, q, 2 * q, 3 * q}},
        {"falling, base 1", {0, -q, -2 * q, -3 * q}, 1, {0, -q, -2 * q, -3 * q}},
        {"falling, base 3", {0, -q, -2 * q, -3 * q}, 3, {0, -q, -2 * q, -3 * q}},
        // Rose by 3 pi: the wrapped part is lifted by 4 pi.
        {"rising two turns", {0, kPi, 2 * kPi, 3 * kPi}, 1, {0, kPi, 2 * kPi, 3 * kPi}},
        {"falling two turns", {0, -kPi, -2 * kPi, -3 * kPi}, 1, {0, -kPi, -2 * kPi, -3 * kPi}},
        // Rose by 6 pi, more than 4 pi: not lifted at all.
        {"beyond two turns", {0, 3 * kPi, 6 * kPi}, 1, {0, 3 * kPi, -3 * kPi}},
        // Within pi / 4 of its start: only the shift to the old first value.
        {"no net turn", {0, 0.5, 0.2}, 1, {0, -0.3, -0.5}},
    };
    for (const Case& k : cases) {
        const std::vector<double> out = Moved(k.g, k.base);
        ASSERT_EQ(out.size(), k.expected.size()) << k.what;
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_NEAR(out[i], k.expected[i], kTight) << k.what << " i=" << i;
    }
}

TEST_F(AOChangeOfBase, Arguments)
{
    const std::vector<double> g = {0, 1, 2};
    double* out = nullptr;
    EXPECT_EQ(
        AOGetNewAngleFunctionViaAKnownOneByChangingBasePoint(g.data(), 3, 1, nullptr, TestKey()),
        ZT_BAD_ARGUMENT);
    for (const int32_t base : {-1, 3})
        EXPECT_EQ(AOGetNewAngleFunctionViaAKnownOneByChangingBasePoint(g.data(), 3, base, &out,
                                                                       TestKey()),
                  ZT_BAD_ARGUMENT)
            << base;
    EXPECT_EQ(AOGetNewAngleFunctionViaAKnownOneByChangingBasePoint(g.data(), 0, 0, &out, TestKey()),
              ZT_BAD_ARGUMENT);
    EXPECT_EQ(Allocations(), 0);
    FailAllocation(1);
    EXPECT_EQ(AOGetNewAngleFunctionViaAKnownOneByChangingBasePoint(g.data(), 3, 1, &out, TestKey()),
              ZT_NO_MEMORY);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(LiveBlocks(), 0u);
}

// --- Resampling and quantisation ---------------------------------------------------

// 64 bytes with the exam's arguments.
std::vector<int> Curve(const std::vector<double>& values, int32_t destCount = 64)
{
    std::vector<int8_t> dest(destCount, 99);
    EXPECT_EQ(AOScalingAndNormalizingTrueAngleFunction(dest.data(), destCount, kFourPi, 127,
                                                       kFourPi, 127, values.data(),
                                                       static_cast<int32_t>(values.size())),
              ZT_OK);
    return std::vector<int>(dest.begin(), dest.end());
}

TEST(AOResampling, EqualCountsQuantiseValueByValue)
{
    // trunc(w x 127 / 4 pi + 0.5), the low byte of the int32 kept.
    struct Case {
        double w;
        int expected;
    };
    const Case cases[] = {
        {0.0, 0},
        {kPi, 32},             // 31.75
        {-kPi, -31},           // -31.25 toward zero
        {kFourPi, 127},        // 127.5
        {-kFourPi, -126},      // -126.5
        {5 * kPi, 159 - 256},  // 159: its low byte
        {1e12, -1},            // held at INT32_MAX: 0x7fffffff
        {-1e12, 0},            // held at INT32_MIN: 0x80000000
    };
    std::vector<double> values(64, 0.0);
    for (size_t i = 0; i < std::size(cases); ++i)
        values[i] = cases[i].w;
    const std::vector<int> curve = Curve(values);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(curve[i], cases[i].expected) << cases[i].w;
}

TEST(AOResampling, SignChoosesTheScaleAndMaximum)
{
    // Positive pair (2 pi, 100), negative pair (pi, 50).
    const double values[] = {kPi, -kPi, 0.0};
    int8_t dest[3];
    ASSERT_EQ(AOScalingAndNormalizingTrueAngleFunction(dest, 3, 2 * kPi, 100, kPi, 50, values, 3),
              ZT_OK);
    EXPECT_EQ(dest[0], 50);   // 50.5
    EXPECT_EQ(dest[1], -49);  // -49.5
    EXPECT_EQ(dest[2], 0);
}

TEST(AOResampling, RisingTurnUpsampledAcrossTheWrap)
{
    std::vector<double> values;
    for (int k = 0; k < 32; ++k)
        values.push_back(k * 2 * kPi / 32);
    const std::vector<int> curve = Curve(values);
    for (int i = 0; i < 64; ++i)  // output 63 lies between the last value and 2 pi
        EXPECT_EQ(curve[i], i) << i;
}

TEST(AOResampling, FallingTurnSubtractsTheWrapFromTheWeightedSum)
{
    std::vector<double> values;
    for (int k = 0; k < 32; ++k)
        values.push_back(-k * 2 * kPi / 32);
    const std::vector<int> curve = Curve(values);
    EXPECT_EQ(curve[0], 0);
    for (int i = 1; i < 62; ++i)
        EXPECT_EQ(curve[i], -(i - 1)) << i;
    EXPECT_EQ(curve[62], -62);  // (64 v31 - 2 pi) / 64 = -63 pi / 32
    EXPECT_EQ(curve[63], -31);  // (32 v31 - 2 pi) / 64 = -pi
}

TEST(AOResampling, FourPiWrapsFoldBackIntoRange)
{
    struct Case {
        std::vector<double> values;
        std::vector<int> expected;
    };
    const Case cases[] = {
        // From 0 the step to -4 pi lifts it to 0; from -4 pi back to 0 the
        // sum loses 4 pi: -5 pi (folded to -pi) and -3 pi.
        {{0.0, -kFourPi}, {0, 0, -31, -94}},
        // From 0 to 4 pi the sum loses 4 pi even at weight 0: -pi, then pi;
        // from 4 pi the lifted step gives 4 pi, folded to 0.
        {{0.0, kFourPi}, {-31, 32, 0, 0}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(Curve(k.values, 4), k.expected) << k.values[1];
}

TEST(AOResampling, Arguments)
{
    const double values[2] = {0, 1};
    int8_t dest[4] = {1, 2, 3, 4};
    struct Case {
        const char* what;
        int8_t* dest;
        int32_t destCount;
        const double* values;
        int32_t count;
    };
    const Case cases[] = {
        {"no output", nullptr, 4, values, 2},
        {"no input", dest, 4, nullptr, 2},
        {"no output count", dest, 0, values, 2},
        {"no input count", dest, 4, values, 0},
    };
    for (const Case& k : cases)
        EXPECT_EQ(AOScalingAndNormalizingTrueAngleFunction(k.dest, k.destCount, kFourPi, 127,
                                                           kFourPi, 127, k.values, k.count),
                  ZT_BAD_ARGUMENT)
            << k.what;
    EXPECT_EQ(dest[0], 1);  // nothing written
}

}  // namespace
