// The convolution: constant planes, impulses, replicated borders, thin
// planes, one channel of a colour page, in place, refusals and memory.
#include "background/filters/FilterCore.h"

#include "AllocatorHooks.h"
#include "FilterReference.h"
#include "TestPage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// Tests the 8-bit centred convolution against hand-worked values, the filtertest::Smoothed
// reference, the other instruction set and an in-place run. Kernel gets fixed weights from
// fGetFixedFilter at shift 12, where 4096 stands for one. Convolve passes them to
// fConvolveAtCenter_8u with 8-bit samples and the same shift. Refused calls and a failed
// allocation must leave the destination untouched. fAllowVectorPaths keeps its setting between
// calls, so the test that turns vector paths off allows them again before it moves on.
struct Kernel {
    int32_t weight[kFilterMaxWeights] = {};
    int32_t width = 0, height = 0, count = 0;

    Kernel(int32_t type, int32_t half)
    {
        EXPECT_EQ(fGetFixedFilter(weight, &width, &height, &count, type, half, 12), 1);
    }
};

int32_t Convolve(const Kernel& k, const uint8_t* src, uint8_t* dst, int32_t pixelStride,
                 int32_t width, int32_t height, int32_t srcStride, int32_t dstStride)
{
    // Argument order, as the refusal cases spell it out: kernel width, height and count, sample
    // bits, pixel stride, image width and height, source and destination row strides, then the
    // shift.
    return fConvolveAtCenter_8u(src, dst, k.weight, k.width, k.height, k.count, 8, pixelStride,
                                width, height, srcStride, dstStride, 12);
}

// Every output sample of a constant plane, through the kernel.
std::vector<uint8_t> ConvolveConstant(uint8_t value, int32_t type, int32_t half, int32_t width = 9,
                                      int32_t height = 7)
{
    const std::vector<uint8_t> src(static_cast<size_t>(width) * height, value);
    std::vector<uint8_t> dst(src.size(), 0);
    EXPECT_EQ(Convolve(Kernel(type, half), src.data(), dst.data(), 1, width, height, width, width),
              1);
    return dst;
}

TEST(FilterConvolve, ConstantPlanesThroughEveryKernel)
{
    struct Case {
        int32_t type;
        uint8_t value;
        uint8_t expected[7];  // half 1 .. 7
    };
    // Expected values are the weight sums applied and rounded. The half-3 smoothing weights sum to
    // 4068, and 255 × 4068 / 4096 ≈ 253.3 gives 253. Box weights are 4096 / count truncated, so
    // the sums do not fall steadily: half 5 has 121 taps of 33 summing to 3993 (255 gives 248.6,
    // so 249), and half 6 has 169 taps of 24 summing to 4056 (252.5, so 253).
    const Case cases[] = {
        {kFilterSmoothingKernel, 255, {255, 255, 253, 253, 251, 251, 249}},
        {kFilterSmoothingKernel, 128, {128, 128, 127, 127, 126, 126, 125}},
        {kFilterBoxKernel, 255, {255, 254, 253, 252, 249, 253, 252}},
    };
    for (const Case& c : cases)
        for (int32_t half = 1; half <= 7; ++half) {
            SCOPED_TRACE(testing::Message()
                         << "type " << c.type << " value " << int{c.value} << " half " << half);
            // Every sample must match, borders included, because replicated edges make a constant
            // plane look endless to the kernel.
            for (uint8_t v : ConvolveConstant(c.value, c.type, half))
                ASSERT_EQ(v, c.expected[half - 1]);
            // A single pixel: every tap reads it.
            ASSERT_EQ(ConvolveConstant(c.value, c.type, half, 1, 1)[0], c.expected[half - 1]);
        }
}

TEST(FilterConvolve, ImpulseSpreadsAsTheKernel)
{
    // dst starts at 99, so any sample the convolution skipped would fail the zero check.
    std::vector<uint8_t> src(7 * 7, 0), dst(7 * 7, 99);
    src[3 * 7 + 3] = 255;
    ASSERT_EQ(Convolve(Kernel(2, 1), src.data(), dst.data(), 1, 7, 7, 7, 7), 1);
    // Each value is 255 × weight / 4096 rounded for the 1-2-1 binomial weights: 1024 gives 63.75 →
    // 64 at the centre, 512 gives 31.875 → 32 on the edges and 256 gives 15.94 → 16 at the
    // corners.
    const uint8_t around[3][3] = {{16, 32, 16}, {32, 64, 32}, {16, 32, 16}};
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x) {
            // Only the 3 × 3 window around the impulse at (3, 3) reaches it; every other output
            // reads zeros only.
            const bool near = y >= 2 && y <= 4 && x >= 2 && x <= 4;
            EXPECT_EQ(dst[y * 7 + x], near ? around[y - 2][x - 2] : 0) << x << "," << y;
        }
}

// Taps outside the image read the nearest edge sample: at the corner four
// of the nine taps read the impulse.
TEST(FilterConvolve, ImpulseInTheCornerReadsTheReplicatedBorder)
{
    std::vector<uint8_t> src(5 * 4, 0), dst(5 * 4, 0);
    src[0] = 255;
    ASSERT_EQ(Convolve(Kernel(2, 1), src.data(), dst.data(), 1, 5, 4, 5, 5), 1);
    // The four taps that read the impulse weigh 256 + 512 + 512 + 1024 = 2304, and 255 × 2304 /
    // 4096 ≈ 143.4 gives 143.
    EXPECT_EQ(dst[0], 143);
    // Smoothed takes the row stride and the pixel stride and returns a tight width × height array,
    // indexed y × width + x.
    const std::vector<int> expected = filtertest::Smoothed(src.data(), 5, 4, 5, 1);
    for (size_t i = 0; i < dst.size(); ++i)
        EXPECT_EQ(dst[i], expected[i]) << i;
}

// A one-pixel-wide plane takes every horizontal tap from its column, a
// one-row plane every vertical tap from its row: the 1-2-1 profile of the
// other axis, at full weight.
TEST(FilterConvolve, OnePixelWideAndOneRowPlanes)
{
    const std::vector<uint8_t> line = {0, 0, 255, 0, 0};
    // The impulse's own sample takes the whole middle row of weights, 512 + 1024 + 512 = 2048, so
    // 255 × 2048 / 4096 = 127.5 → 128; its neighbours take 1024, which gives 63.75 → 64.
    const uint8_t expected[5] = {0, 64, 128, 64, 0};
    std::vector<uint8_t> column(5), row(5);
    // Image 1 wide and 5 high with row stride 1, so the line is read as a column.
    ASSERT_EQ(Convolve(Kernel(2, 1), line.data(), column.data(), 1, 1, 5, 1, 1), 1);
    ASSERT_EQ(Convolve(Kernel(2, 1), line.data(), row.data(), 1, 5, 1, 5, 5), 1);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(column[i], expected[i]) << i;
        EXPECT_EQ(row[i], expected[i]) << i;
    }
}

TEST(FilterConvolve, TexturedGreyPlaneMatchesTheReferenceAndKeepsThePadding)
{
    constexpr int32_t kWidth = 23, kHeight = 17, kStride = 29;
    const lftest::TestPage src = filtertest::TexturedPage(8, kWidth, kHeight, 3, kStride);
    // The destination has the source's page record, filled with 0xA5 so that any write into the
    // padding shows.
    lftest::TestPage dst(src.ni, 0xA5);
    ASSERT_EQ(Convolve(Kernel(2, 1), src.data(), dst.data(), 1, kWidth, kHeight, kStride, kStride),
              1);
    const std::vector<int> expected = filtertest::Smoothed(src.data(), kWidth, kHeight, kStride, 1);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x)
            ASSERT_EQ(dst.data()[y * kStride + x], expected[y * kWidth + x]) << x << "," << y;
        for (int x = kWidth; x < kStride; ++x)
            ASSERT_EQ(dst.data()[y * kStride + x], 0xA5);
    }
}

// The last channel of a page whose rows are exactly its pixels: the copy
// must not read past the row (ASan watches the page's block), and the
// other channels of the destination stay as they were.
TEST(FilterConvolve, LastChannelOfATightColourPage)
{
    constexpr int32_t kWidth = 13, kHeight = 9, kStride = 3 * kWidth;
    const lftest::TestPage src = filtertest::TexturedPage(24, kWidth, kHeight, 5);
    // The block has no slack after the last row, so any read past that row's final pixel leaves
    // the block.
    ASSERT_EQ(src.size(), uint64_t{kStride} * kHeight);
    // A copy of the source, used at the end to show the call never writes its input.
    const std::vector<uint8_t> before(src.data(), src.data() + src.size());
    lftest::TestPage dst(src.ni, 0x5A);
    // The widest kernel pads most; half 1, checked below, runs last.
    for (int32_t half : {7, 1})
        ASSERT_EQ(Convolve(Kernel(2, half), src.data() + 2, dst.data() + 2, 3, kWidth, kHeight,
                           kStride, kStride),
                  1);
    // The reference for the third channel only: it starts at byte 2 and steps 3 bytes per pixel.
    const std::vector<int> expected =
        filtertest::Smoothed(src.data() + 2, kWidth, kHeight, kStride, 3);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const uint8_t* pixel = dst.data() + y * kStride + 3 * x;
            ASSERT_EQ(pixel[0], 0x5A);
            ASSERT_EQ(pixel[1], 0x5A);
            ASSERT_EQ(pixel[2], expected[y * kWidth + x]) << x << "," << y;
        }
    EXPECT_EQ(std::memcmp(before.data(), src.data(), before.size()), 0);
}

// Rows longer than the accumulated chunk, and the AVX2 loop beside the
// base one: the reference's bytes on both, and the same bytes for every
// kernel and pixel stride.
TEST(FilterConvolve, LongRowsOnBothInstructionSets)
{
    constexpr int32_t kWidth = 1100, kHeight = 5;
    const lftest::TestPage grey = filtertest::TexturedPage(8, kWidth, kHeight, 17);
    const lftest::TestPage colour = filtertest::TexturedPage(24, kWidth, kHeight, 17);
    const std::vector<int> expected = filtertest::Smoothed(grey.data(), kWidth, kHeight, kWidth, 1);
    for (const int32_t half : {1, 4, 7})
        for (const int32_t pixelStride : {1, 3}) {
            SCOPED_TRACE(testing::Message() << "half " << half << " pixel stride " << pixelStride);
            // Pixel stride 3 filters the colour page's third byte (offset pixelStride − 1 = 2);
            // the grey page uses offset 0.
            const lftest::TestPage& src = pixelStride == 1 ? grey : colour;
            const int32_t stride = pixelStride * kWidth;
            // Indexed by the bool: out[0] holds the run with vector paths off, out[1] the run with
            // them allowed.
            std::vector<uint8_t> out[2];
            for (const bool vectors : {false, true}) {
                fAllowVectorPaths(vectors);
                out[vectors].assign(src.size(), 0);
                ASSERT_EQ(Convolve(Kernel(2, half), src.data() + pixelStride - 1,
                                   out[vectors].data() + pixelStride - 1, pixelStride, kWidth,
                                   kHeight, stride, stride),
                          1);
            }
            // Leaves vector paths allowed for the tests that follow.
            fAllowVectorPaths(true);
            EXPECT_EQ(out[0], out[1]);
            // Only the grey half-1 run has a reference; every other combination must simply agree
            // between the two paths.
            if (half == 1 && pixelStride == 1) {
                for (size_t i = 0; i < expected.size(); ++i)
                    ASSERT_EQ(out[0][i], expected[i]) << i;
            }
        }
}

TEST(FilterConvolve, InPlaceEqualsOutOfPlace)
{
    constexpr int32_t kWidth = 31, kHeight = 20;
    const lftest::TestPage src = filtertest::TexturedPage(8, kWidth, kHeight, 11);
    lftest::TestPage apart(src.ni, 0);
    lftest::TestPage inPlace(src.ni, 0);
    std::memcpy(inPlace.data(), src.data(), src.size());
    // Half 4 reaches 4 rows above and below, so an in-place run that read rows it had already
    // written would differ from the separate output.
    const Kernel k(2, 4);
    ASSERT_EQ(Convolve(k, src.data(), apart.data(), 1, kWidth, kHeight, kWidth, kWidth), 1);
    ASSERT_EQ(Convolve(k, inPlace.data(), inPlace.data(), 1, kWidth, kHeight, kWidth, kWidth), 1);
    EXPECT_EQ(std::memcmp(apart.data(), inPlace.data(), src.size()), 0);
}

TEST(FilterConvolve, RefusesBadArgumentsWithoutWriting)
{
    const Kernel k(2, 1);
    // 17 taps on a side, more than the 15 of half-size 7.
    int32_t wide[17 * 17] = {};
    wide[0] = 4096;
    int32_t heavy[9] = {};
    heavy[4] = 1 << 24;  // sums of such taps leave 32 bits
    // dst holds 77 so that a write by any refused call shows.
    std::vector<uint8_t> src(8 * 4, 10), dst(8 * 4, 77);

    struct Case {
        const char* what;
        const uint8_t* src;
        uint8_t* dst;
        const int32_t* kernel;
        int32_t kernelWidth, kernelHeight, count, bits, pixelStride, srcStride, dstStride, shift;
    };
    // Each case spoils one argument of an otherwise valid 8 × 4 image. Source stride 7 is below
    // the 8-pixel width. With pixel stride 2 a row spans 2 × 7 + 1 = 15 bytes, which the source's
    // 16 can hold but the destination's 8 cannot.
    const Case cases[] = {
        {"no source", nullptr, dst.data(), k.weight, 3, 3, 9, 8, 1, 8, 8, 12},
        {"no destination", src.data(), nullptr, k.weight, 3, 3, 9, 8, 1, 8, 8, 12},
        {"no kernel", src.data(), dst.data(), nullptr, 3, 3, 9, 8, 1, 8, 8, 12},
        {"kernel width 0", src.data(), dst.data(), k.weight, 0, 3, 9, 8, 1, 8, 8, 12},
        {"kernel 17 wide", src.data(), dst.data(), wide, 17, 1, 17, 8, 1, 8, 8, 12},
        {"kernel 17 high", src.data(), dst.data(), wide, 1, 17, 17, 8, 1, 8, 8, 12},
        {"count above the kernel", src.data(), dst.data(), k.weight, 3, 3, 10, 8, 1, 8, 8, 12},
        {"count 0", src.data(), dst.data(), k.weight, 3, 3, 0, 8, 1, 8, 8, 12},
        {"16 bits", src.data(), dst.data(), k.weight, 3, 3, 9, 16, 1, 8, 8, 12},
        {"pixel stride 0", src.data(), dst.data(), k.weight, 3, 3, 9, 8, 0, 8, 8, 12},
        {"source rows too short", src.data(), dst.data(), k.weight, 3, 3, 9, 8, 1, 7, 8, 12},
        {"destination rows too short", src.data(), dst.data(), k.weight, 3, 3, 9, 8, 2, 16, 8, 12},
        {"shift 13", src.data(), dst.data(), k.weight, 3, 3, 9, 8, 1, 8, 8, 13},
        {"weights too heavy", src.data(), dst.data(), heavy, 3, 3, 9, 8, 1, 8, 8, 12},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fConvolveAtCenter_8u(c.src, c.dst, c.kernel, c.kernelWidth, c.kernelHeight,
                                       c.count, c.bits, c.pixelStride, 8, 4, c.srcStride,
                                       c.dstStride, c.shift),
                  -2)
            << c.what;
        EXPECT_EQ(dst, std::vector<uint8_t>(8 * 4, 77)) << c.what;
    }
    // An empty image succeeds with nothing done.
    EXPECT_EQ(Convolve(k, src.data(), dst.data(), 1, 0, 4, 8, 8), 1);
    EXPECT_EQ(Convolve(k, src.data(), dst.data(), 1, 8, 0, 8, 8), 1);
    EXPECT_EQ(dst, std::vector<uint8_t>(8 * 4, 77));
}

class FilterConvolveMemory : public FailingAllocator {};

TEST_F(FilterConvolveMemory, NoRoomForThePaddedCopy)
{
    const std::vector<uint8_t> src(6 * 5, 10);
    std::vector<uint8_t> dst(6 * 5, 77);
    const Kernel k(2, 2);
    // Makes the first allocation request fail. The call must return -3 with dst unchanged and no
    // live block left.
    FailAllocation(1);
    EXPECT_EQ(Convolve(k, src.data(), dst.data(), 1, 6, 5, 6, 6), -3);
    EXPECT_EQ(dst, std::vector<uint8_t>(6 * 5, 77));
    EXPECT_EQ(LiveBlocks(), 0u);
    // The next call has its memory and leaves none behind.
    EXPECT_EQ(Convolve(k, src.data(), dst.data(), 1, 6, 5, 6, 6), 1);
    // A constant 10 through half 2 stays 10, because the weights sum to 4091 and 10 × 4091 / 4096
    // ≈ 9.99 rounds to 10.
    EXPECT_EQ(dst, std::vector<uint8_t>(6 * 5, 10));
    EXPECT_EQ(LiveBlocks(), 0u);
}

}  // namespace
