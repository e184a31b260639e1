// The kernel builder: the fixed kernels, the grown ones and the refusals.
#include "background/filters/FilterCore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>

namespace {

// Checks fGetFixedFilter's kernels and refusals through Build, which fills a fresh Built with the
// result, the three sizes and the weights. The sizes start at -1, so the tests can tell whether
// the builder wrote them or left them. At reads the weights row-major by the width the builder
// returned.
struct Built {
    int32_t result = 0;
    int32_t width = -1, height = -1, count = -1;
    int32_t weight[kFilterMaxWeights] = {};

    int32_t At(int32_t y, int32_t x) const { return weight[y * width + x]; }
    // Sums only the first count weights, the ones the builder reports.
    int32_t Sum() const { return std::accumulate(weight, weight + count, 0); }
};

Built Build(int32_t type, int32_t half, int32_t shift = 12)
{
    Built k;
    k.result = fGetFixedFilter(k.weight, &k.width, &k.height, &k.count, type, half, shift);
    return k;
}

TEST(FilterKernel, SmoothingHalfOneIsTheBinomialAtShift12)
{
    const Built k = Build(kFilterSmoothingKernel, 1);
    ASSERT_EQ(k.result, 1);
    EXPECT_EQ(k.width, 3);
    EXPECT_EQ(k.height, 3);
    EXPECT_EQ(k.count, 9);
    // The 1-2-1 outer product scaled by 256, so the nine weights sum to 4096, which is one at
    // shift 12.
    const int32_t expected[9] = {256, 512, 256, 512, 1024, 512, 256, 512, 256};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(k.weight[i], expected[i]) << i;
}

// Centre and corner weights and the sum after normalisation; from half 3
// on the kernel is grown from the 5 x 5 base.
TEST(FilterKernel, SmoothingKernelsOfEveryHalfSize)
{
    struct Case {
        int32_t half, centre, corner, sum;
    };
    // The sums fall further below 4096 as the kernel grows, which lowers a constant plane after
    // convolution. From half 3 on, the corner weight is 0.
    const Case cases[] = {{2, 911, 14, 4091}, {3, 468, 0, 4068}, {4, 336, 0, 4060},
                          {5, 263, 0, 4035},  {6, 217, 0, 4025}, {7, 184, 0, 3992}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.half);
        const Built k = Build(kFilterSmoothingKernel, c.half);
        ASSERT_EQ(k.result, 1);
        // Half-size h gives a square of side 2h + 1, for example 15 × 15 = 225 weights at half 7.
        const int32_t side = 2 * c.half + 1;
        ASSERT_EQ(k.width, side);
        ASSERT_EQ(k.height, side);
        ASSERT_EQ(k.count, side * side);
        EXPECT_EQ(k.At(c.half, c.half), c.centre);
        EXPECT_EQ(k.Sum(), c.sum);
        // Symmetric about both axes and the diagonal, so all four corners agree.
        for (int32_t y = 0; y < side; ++y)
            for (int32_t x = 0; x < side; ++x) {
                EXPECT_EQ(k.At(y, x), k.At(x, y));
                EXPECT_EQ(k.At(y, x), k.At(side - 1 - y, x));
            }
        EXPECT_EQ(k.At(0, 0), c.corner);
    }
}

TEST(FilterKernel, BoxWeightsAreTheUnitOverTheCount)
{
    // 4096 / 9 truncates to 455, and every half uses the same truncated quotient, for example 4096
    // / 225 = 18 at half 7.
    EXPECT_EQ(Build(kFilterBoxKernel, 1).weight[4], 455);
    for (int32_t half = 1; half <= 7; ++half) {
        const Built k = Build(kFilterBoxKernel, half);
        ASSERT_EQ(k.result, 1);
        for (int32_t i = 0; i < k.count; ++i)
            ASSERT_EQ(k.weight[i], 4096 / k.count) << "half " << half;
    }
}

TEST(FilterKernel, RefusesHalfSizeAndShiftOutsideTheRangeWithZeroSizes)
{
    struct Case {
        int32_t half, shift;
    };
    // Half-sizes 1 to 7 and shifts up to 12 are accepted. Each refusal must zero all three sizes,
    // overwriting their -1 starting values.
    for (const Case c : {Case{0, 12}, Case{8, 12}, Case{-1, 12}, Case{3, 13}}) {
        const Built k = Build(kFilterSmoothingKernel, c.half, c.shift);
        EXPECT_EQ(k.result, -2);
        EXPECT_EQ(k.width, 0);
        EXPECT_EQ(k.height, 0);
        EXPECT_EQ(k.count, 0);
    }
    // A missing size pointer: the others still read 0.
    Built k;
    // Type 2 at half 3, valid except for the null height pointer.
    EXPECT_EQ(fGetFixedFilter(k.weight, &k.width, nullptr, &k.count, 2, 3, 12), -2);
    EXPECT_EQ(k.width, 0);
    EXPECT_EQ(k.count, 0);
}

TEST(FilterKernel, UnknownTypeIsRefusedWithTheSizesOfTheHalfSize)
{
    // Type 3 is refused, yet width, height and count are still filled from half 2: a side of 5 and
    // 25 weights.
    const Built k = Build(3, 2);
    EXPECT_EQ(k.result, -2);
    EXPECT_EQ(k.width, 5);
    EXPECT_EQ(k.height, 5);
    EXPECT_EQ(k.count, 25);
}

}  // namespace
