// The 2 x 2 difference markers, the Sobel marker and the caller-kernel
// filters. Expected marks are worked out by hand from the drawn pixels;
// buffers are exactly width x height so ASan sees any access outside.
#include "frame/ZTfilters.h"
#include "frame/ZTresources.h"

#include "lumenforge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Owns the buffer a marker allocates. p starts null, so each call hands back a fresh output, and
// the destructor frees it with FreeMemory even when an ASSERT leaves the test early.
struct MarkerOutput {
    uint8_t* p = nullptr;
    ~MarkerOutput() { FreeMemory(p); }
};

// A vertical step: columns before `step` are 0, the rest 255.
Bytes VerticalStep(int width, int height, int step)
{
    // Every pixel starts at 0 and only columns step..width-1 are set. With width 6 and step 3,
    // each row reads 0 0 0 255 255 255, so only windows centred on columns 2 and 3 straddle the
    // edge.
    Bytes image(static_cast<size_t>(width * height), 0);
    for (int r = 0; r < height; ++r)
        for (int c = step; c < width; ++c)
            image[r * width + c] = 255;
    return image;
}

// 255 on rows 1..height-2 at the given columns, 0 elsewhere.
Bytes InteriorColumns(int width, int height, std::vector<int> columns)
{
    // Rows 0 and height-1 stay 0 because no 3 x 3 window is centred there.
    Bytes marks(static_cast<size_t>(width * height), 0);
    for (int r = 1; r < height - 1; ++r)
        for (int c : columns)
            marks[r * width + c] = 255;
    return marks;
}

// ---- 2 x 2 markers -------------------------------------------------------

// a = 10, b = 20 over d1 = 30, d2 = 70: rows |30 - 100| = 70, columns
// |40 - 90| = 50, diagonals |80 - 50| = 30.
const Bytes kBlock = {10, 20, 30, 70};

// A closed interval [low, high], and whether kBlock's top-left pixel should be marked.
struct IntervalCase {
    int low, high;
    bool marked;
};

TEST(MarkGrayLevelWithinAInterval, MarksWhenAnyDifferenceLiesInside)
{
    // Each of the differences 30, 50 and 70 marks on its own one-value interval, so both ends are
    // inclusive. The gaps between them mark nothing, and neither does the reversed pair (60, 40).
    // 0..510 spans every possible difference, since two byte sums differ by at most 2 x 255.
    const IntervalCase cases[] = {{30, 30, true},  {50, 50, true},  {70, 70, true},
                                  {31, 49, false}, {51, 69, false}, {71, 510, false},
                                  {0, 29, false},  {60, 40, false}, {0, 510, true}};
    for (const IntervalCase& c : cases) {
        MarkerOutput out;
        ASSERT_EQ(ZTMarkGrayLevelWithinAInterval(kBlock.data(), 2, 2, &out.p, c.low, c.high,
                                                 ZT_KEY_UNTRACKED),
                  ZT_OK);
        // A 2 x 2 image has a single block, so only index 0 can be marked; the other three stay 0
        // in the fresh output.
        const Bytes expected = {static_cast<uint8_t>(c.marked ? 255 : 0), 0, 0, 0};
        EXPECT_EQ(Bytes(out.p, out.p + 4), expected) << c.low << ".." << c.high;
    }
}

TEST(MarkGrayLevelLargerThanASpecifiedTHreshold, MarksWhenAnyDifferenceReachesIt)
{
    // The largest difference is 70, so 70 marks and 71 does not: reaching the threshold is enough.
    // 0 and -5 mark because no difference is negative.
    for (auto [threshold, marked] :
         {std::pair{70, true}, std::pair{71, false}, std::pair{0, true}, std::pair{-5, true}}) {
        MarkerOutput out;
        ASSERT_EQ(ZTMarkGrayLevelLargerThanASpecifiedTHreshold(kBlock.data(), 2, 2, &out.p,
                                                               threshold, ZT_KEY_UNTRACKED),
                  ZT_OK);
        EXPECT_EQ(out.p[0], marked ? 255 : 0) << threshold;
    }
}

TEST(TwoByTwoMarkers, NeverWriteTheLastRowOrColumn)
{
    // Every difference is at least 0: all top-left pixels are marked, the
    // last row and column keep the caller's 9s.
    const int width = 5, height = 4;
    Bytes image(width * height);
    // The cast reduces i * 37 mod 256 (i = 7 gives 259, stored as 3), giving varied pixel values.
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<uint8_t>(i * 37);
    // Interval 0..510 and threshold 0 accept every difference, so each pixel that starts a 2 x 2
    // block becomes 255. The last column and last row start no block.
    Bytes expected(width * height, 255);
    for (int r = 0; r < height; ++r)
        expected[r * width + width - 1] = 9;
    for (int c = 0; c < width; ++c)
        expected[(height - 1) * width + c] = 9;

    Bytes interval(width * height, 9), threshold(width * height, 9);
    // Passing the address of a caller-owned buffer makes the marker write into it, which is how
    // the kept 9s can be seen. p is reset before the second call for the same reason.
    uint8_t* p = interval.data();
    ASSERT_EQ(
        ZTMarkGrayLevelWithinAInterval(image.data(), width, height, &p, 0, 510, ZT_KEY_UNTRACKED),
        ZT_OK);
    p = threshold.data();
    ASSERT_EQ(ZTMarkGrayLevelLargerThanASpecifiedTHreshold(image.data(), width, height, &p, 0,
                                                           ZT_KEY_UNTRACKED),
              ZT_OK);
    EXPECT_EQ(interval, expected);
    EXPECT_EQ(threshold, expected);
}

// ---- Sobel ---------------------------------------------------------------

TEST(SobelEdgeDetection, StepGivesTenTwentyNextToIt)
{
    // Step between columns 2 and 3: |Gx| = 4 x 255 = 1020, Gy = 0 on both.
    const int width = 6, height = 5;
    const Bytes image = VerticalStep(width, height, 3);
    MarkerOutput at1019, at1020;
    // Column 1's window sees only zeros and column 4's only 255s, so just columns 2 and 3 reach
    // 1020. Threshold 1019 marks them and 1020 marks nothing: a pixel needs a magnitude strictly
    // above the threshold.
    ASSERT_EQ(ZTSobelEdgeDetectionOnGrayImg(image.data(), width, height, &at1019.p, 1019,
                                            ZT_KEY_UNTRACKED),
              ZT_OK);
    ASSERT_EQ(ZTSobelEdgeDetectionOnGrayImg(image.data(), width, height, &at1020.p, 1020,
                                            ZT_KEY_UNTRACKED),
              ZT_OK);
    EXPECT_EQ(Bytes(at1019.p, at1019.p + image.size()), InteriorColumns(width, height, {2, 3}));
    EXPECT_EQ(Bytes(at1020.p, at1020.p + image.size()), Bytes(image.size(), 0));
}

TEST(SobelEdgeDetection, TwoRowsAreAllocatedAndLeftUnmarked)
{
    // With two rows no 3 x 3 window fits, so even threshold -1 marks nothing. The call must still
    // succeed and return all eight bytes zeroed.
    const Bytes image = VerticalStep(4, 2, 2);
    MarkerOutput out;
    ASSERT_EQ(ZTSobelEdgeDetectionOnGrayImg(image.data(), 4, 2, &out.p, -1, ZT_KEY_UNTRACKED),
              ZT_OK);
    ASSERT_NE(out.p, nullptr);
    EXPECT_EQ(Bytes(out.p, out.p + 8), Bytes(8, 0));
}

// ---- Kernel filters ------------------------------------------------------

// With k = (-1 0 1 / -2 0 2 / -1 0 1): Gx = (NE + 2E + SE) - (NW + 2W + SW)
// and Gy = (NE + SE) - (NW + SW). Next to the step Gx = 1020, Gy = 510.
const int16_t kSobelX[9] = {-1, 0, 1, -2, 0, 2, -1, 0, 1};

struct KernelCase {
    int16_t scale, threshold;
    bool marked;
};

TEST(ThreeByThreeFilter, MarksTheCentreOfEachInteriorWindow)
{
    const int width = 6, height = 5;
    const Bytes image = VerticalStep(width, height, 3);
    // Beside the step |Gx| + |Gy| = 1020 + 510 = 1530. A pixel is marked when this exceeds scale x
    // threshold: 1 x 1529 and 2 x 764 = 1528 are below it, while 1 x 1530 and 2 x 765 only equal
    // it.
    const KernelCase cases[] = {{1, 1529, true}, {1, 1530, false}, {2, 764, true}, {2, 765, false}};
    for (const KernelCase& c : cases) {
        MarkerOutput out;
        ASSERT_EQ(ZT3x3FilterOnGrayImg(image.data(), width, height, &out.p, kSobelX, c.scale,
                                       c.threshold, ZT_KEY_UNTRACKED),
                  ZT_OK);
        const Bytes expected =
            c.marked ? InteriorColumns(width, height, {2, 3}) : Bytes(image.size(), 0);
        EXPECT_EQ(Bytes(out.p, out.p + image.size()), expected) << c.scale << " x " << c.threshold;
    }
}

TEST(ThreeByThreeFilter, WrapsAtSixteenBits)
{
    // Only E weighs: a 3 x 3 image with E = 255 (or 1) around the centre.
    struct WrapCase {
        int16_t weight;
        uint8_t east;
        int16_t threshold;
        bool marked;
    };
    const WrapCase cases[] = {
        {256, 255, 255, true},     // 65280 wraps to -256: |Gx| = 256
        {256, 255, 256, false},    //
        {257, 255, 0, true},       // 65535 wraps to -1: |Gx| = 1
        {257, 255, 1, false},      //
        {-32768, 1, 32767, true},  // |-32768| is 32768 in 16 bits
        {-32768, 2, 0, false},     // -65536 wraps to 0
    };
    for (const WrapCase& c : cases) {
        // In a 3 x 3 image only the centre (index 4) has a full window. Index 5 is its east
        // neighbour, the one cell the kernel weighs.
        const Bytes image = {0, 0, 0, 0, 0, c.east, 0, 0, 0};
        const int16_t kernel[9] = {0, 0, 0, 0, 0, c.weight, 0, 0, 0};
        MarkerOutput out;
        ASSERT_EQ(ZT3x3FilterOnGrayImg(image.data(), 3, 3, &out.p, kernel, 1, c.threshold,
                                       ZT_KEY_UNTRACKED),
                  ZT_OK);
        EXPECT_EQ(out.p[4], c.marked ? 255 : 0) << c.weight << " x " << int{c.east};
    }
}

TEST(ThreeByThreeFilter, NarrowImagesStayInside)
{
    // A threshold below 0 marks every window it visits: exactly the
    // interior, whatever the width.
    for (int width = 1; width <= 8; ++width)
        for (int height = 1; height <= 4; ++height) {
            Bytes image(static_cast<size_t>(width * height));
            for (size_t i = 0; i < image.size(); ++i)
                image[i] = static_cast<uint8_t>(i * 53);
            MarkerOutput out;
            ASSERT_EQ(ZT3x3FilterOnGrayImg(image.data(), width, height, &out.p, kSobelX, 1, -1,
                                           ZT_KEY_UNTRACKED),
                      ZT_OK);
            Bytes expected(image.size(), 0);
            for (int r = 1; r < height - 1; ++r)
                for (int c = 1; c < width - 1; ++c)
                    expected[r * width + c] = 255;
            EXPECT_EQ(Bytes(out.p, out.p + image.size()), expected) << width << " x " << height;
        }
}

TEST(TwoByTwoFilter, WrapsAtSixteenBits)
{
    // k = (256, 0, 0, 0) on a top-left 255: r = 65280 wraps to -256.
    const Bytes image = {255, 0, 0, 0};
    const int16_t kernel[4] = {256, 0, 0, 0};
    // Scale is 1, so |-256| = 256 is compared with the threshold directly: above 255, below 300.
    for (auto [threshold, marked] : {std::pair<int16_t, bool>{255, true}, {300, false}}) {
        MarkerOutput out;
        ASSERT_EQ(ZT2x2FilterOnGrayImg(image.data(), 2, 2, &out.p, kernel, 1, threshold,
                                       ZT_KEY_UNTRACKED),
                  ZT_OK);
        const Bytes expected = {static_cast<uint8_t>(marked ? 255 : 0), 0, 0, 0};
        EXPECT_EQ(Bytes(out.p, out.p + 4), expected) << threshold;
    }
}

TEST(TwoByTwoFilter, MarksTheTopLeftOfEachBlock)
{
    // r = a - b: only blocks straddling the step between columns 1 and 2
    // give |r| = 255; scale 5 x threshold 50 = 250 < 255.
    const int width = 4, height = 3;
    const Bytes image = VerticalStep(width, height, 2);
    const int16_t kernel[4] = {1, -1, 0, 0};
    MarkerOutput out;
    ASSERT_EQ(
        ZT2x2FilterOnGrayImg(image.data(), width, height, &out.p, kernel, 5, 50, ZT_KEY_UNTRACKED),
        ZT_OK);
    // Each row reads 0 0 255 255. Blocks at columns 0 and 2 give 0 - 0 and 255 - 255; column 3 and
    // row 2 start no block, which leaves only indices 1 and 5.
    const Bytes expected = {0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(Bytes(out.p, out.p + image.size()), expected);
}

TEST(MarkFilters, RefuseMissingPointers)
{
    const Bytes image(4, 1);
    uint8_t* out = nullptr;
    // Each call has exactly one bad argument: a null output pointer, a null image, a null kernel
    // or a negative height.
    EXPECT_EQ(ZTSobelEdgeDetectionOnGrayImg(image.data(), 2, 2, nullptr, 0, ZT_KEY_UNTRACKED),
              ZT_BAD_ARGUMENT);
    EXPECT_EQ(ZTMarkGrayLevelWithinAInterval(nullptr, 2, 2, &out, 0, 1, ZT_KEY_UNTRACKED),
              ZT_BAD_ARGUMENT);
    EXPECT_EQ(ZTMarkGrayLevelLargerThanASpecifiedTHreshold(image.data(), 2, 2, nullptr, 0,
                                                           ZT_KEY_UNTRACKED),
              ZT_BAD_ARGUMENT);
    EXPECT_EQ(ZT3x3FilterOnGrayImg(image.data(), 2, 2, &out, nullptr, 1, 0, ZT_KEY_UNTRACKED),
              ZT_BAD_ARGUMENT);
    EXPECT_EQ(ZT2x2FilterOnGrayImg(image.data(), 2, -2, &out, kSobelX, 1, 0, ZT_KEY_UNTRACKED),
              ZT_BAD_ARGUMENT);
    // None of the refused calls may allocate into out.
    EXPECT_EQ(out, nullptr);
}

}  // namespace
