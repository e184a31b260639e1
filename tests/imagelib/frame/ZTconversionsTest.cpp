// Gray and bilevel conversions, histograms and projections of the utility
// module. Expected bytes are worked out by hand from the bit layout (most
// significant bit first) or from the rounding formulas; the allocator
// hooks count live blocks so every tracked output must go with its key.
#include "frame/Public.h"
#include "frame/ZTconversions.h"

#include "AllocatorHooks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// This key groups the tracked outputs of the calls below.
// ZTFreeMemoryAllocatedInASpecifiedFunction(kKey) releases all of them at once, so they are never
// freed one by one.
const void* const kKey = reinterpret_cast<const void*>(0x5150);

// Two rows of ten: a mixed row (in 0..31 at 0, 1, 4, 6, 7, 8) and a white row.
const Bytes kTwoRows = {0,   31,  32,  255, 10,  200, 31,  0,   5,   100,
                        255, 255, 255, 255, 255, 255, 255, 255, 255, 255};

// The allocator hooks let each test end by checking that LiveBlocks() is 0, and let it force
// failures with FailAllocation.
class ZTConversionsTest : public FailingAllocator {};

TEST_F(ZTConversionsTest, GrayToBwSensesAreOpposite)
{
    const Bytes zeros(10, 0);
    Bytes v2(2, 0xAA);
    uint16_t v2Row = 0;
    // Ten zero pixels, all inside 0..31, take two bytes per row. V2 writes in-range pixels as 0
    // and sets the six unused bits of the second byte, giving 0x00 0x3F, and it reports 2 bytes
    // per row.
    ASSERT_EQ(
        ZTGrayToBW_V2(zeros.data(), 10, 1, 0, 31, v2.data(), 2, ZT_OUTPUT_BUFFER, &v2Row, kKey),
        ZT_OK);
    EXPECT_EQ(v2Row, 2);
    EXPECT_EQ(v2, (Bytes{0x00, 0x3F}));

    uint8_t* bw = nullptr;
    int bwRow = 0;
    // ZTGrayToBW uses the opposite sense: in-range pixels are 1 and unused bits are 0. The same
    // row therefore gives 0xFF 0xC0, and the block is tracked under kKey.
    ASSERT_EQ(ZTGrayToBW(&bw, &bwRow, zeros.data(), 10, 1, 0, 31, kKey), ZT_OK);
    EXPECT_EQ(bwRow, 2);
    EXPECT_EQ(Bytes(bw, bw + 2), (Bytes{0xFF, 0xC0}));

    Bytes v2Mixed(4);
    // In the first row of kTwoRows, pixels 2, 3, 5 and 9 lie outside 0..31. As 1 bits, most
    // significant first, they give 00110100 = 0x34, then 01111111 = 0x7F with the padding set. The
    // white row is all 1s, and a null row-bytes pointer is accepted.
    ASSERT_EQ(ZTGrayToBW_V2(kTwoRows.data(), 10, 2, 0, 31, v2Mixed.data(), 4, ZT_OUTPUT_BUFFER_ALT,
                            nullptr, kKey),
              ZT_OK);
    EXPECT_EQ(v2Mixed, (Bytes{0x34, 0x7F, 0xFF, 0xFF}));

    uint8_t* bwMixed = nullptr;
    // The opposite sense turns the same first row into 0xCB 0x80 and the white row into zeros.
    ASSERT_EQ(ZTGrayToBW(&bwMixed, nullptr, kTwoRows.data(), 10, 2, 0, 31, kKey), ZT_OK);
    EXPECT_EQ(Bytes(bwMixed, bwMixed + 4), (Bytes{0xCB, 0x80, 0x00, 0x00}));

    // Mode 1 grows a given block and fills it whole.
    uint8_t* grown = nullptr;
    ASSERT_EQ(
        ZTGrayToBW_V2(kTwoRows.data(), 10, 1, 0, 31, &grown, 0, ZT_OUTPUT_ALLOCATE, nullptr, kKey),
        ZT_OK);
    ASSERT_EQ(
        ZTGrayToBW_V2(kTwoRows.data(), 10, 2, 0, 31, &grown, 0, ZT_OUTPUT_ALLOCATE, nullptr, kKey),
        ZT_OK);
    EXPECT_EQ(Bytes(grown, grown + 4), (Bytes{0x34, 0x7F, 0xFF, 0xFF}));

    // Without an output pointer there is nowhere to hand back the block, so the call is refused.
    EXPECT_EQ(ZTGrayToBW(nullptr, nullptr, zeros.data(), 10, 1, 0, 31, kKey), ZT_BAD_ARGUMENT);
    ZTFreeMemoryAllocatedInASpecifiedFunction(kKey);
    EXPECT_EQ(LiveBlocks(), 0u);
}

// Source 0xA0 is 10100000. Polarity 1 maps set bits to 128 and clear bits to 0; polarity 0 does
// the reverse. With polarity 0 the source byte is also left complemented as 0x5F, which is why
// each case starts from a fresh byte.
TEST_F(ZTConversionsTest, BwToTwoValueGrayByPolarity)
{
    struct Case {
        int polarity;
        Bytes gray;
        uint8_t sourceAfter;
    };
    const Case cases[] = {
        {1, {128, 0, 128, 0, 0, 0, 0, 0}, 0xA0},
        {0, {0, 128, 0, 128, 128, 128, 128, 128}, 0x5F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.polarity);
        uint8_t source = 0xA0;
        Bytes gray(8, 0x77);
        ASSERT_EQ(
            ZTBWTo2ValueGray(&source, 8, 1, 0, gray.data(), 8, ZT_OUTPUT_BUFFER, c.polarity, kKey),
            ZT_OK);
        EXPECT_EQ(gray, c.gray);
        EXPECT_EQ(source, c.sourceAfter);
    }

    // Width 3: each row is one byte; the row's unused bits give nothing.
    uint8_t rows[2] = {0xBF, 0x40};  // 101..... and 010.....
    uint8_t* gray = nullptr;
    ASSERT_EQ(ZTBWTo2ValueGray(rows, 3, 2, 0, &gray, 0, ZT_OUTPUT_ALLOCATE, 1, kKey), ZT_OK);
    EXPECT_EQ(Bytes(gray, gray + 6), (Bytes{128, 0, 128, 0, 128, 0}));
    ZTFreeMemoryAllocatedInASpecifiedFunction(kKey);
    EXPECT_EQ(LiveBlocks(), 0u);
}

// Pixels at or below the threshold become the low value 1, and pixels above it become 9. With
// threshold 100, the values 0 and 100 stay low while 101, 254 and 255 go high. Any negative
// threshold makes every pixel high, and 255 or more makes every pixel low.
TEST_F(ZTConversionsTest, GrayToTwoValueGrayThresholdIsReadUnsigned)
{
    const Bytes source = {0, 100, 101, 254, 255};
    struct Case {
        int16_t threshold;
        Bytes expected;  // 1 low, 9 high
    };
    const Case cases[] = {
        {-1, {9, 9, 9, 9, 9}},  {-32768, {9, 9, 9, 9, 9}}, {255, {1, 1, 1, 1, 1}},
        {300, {1, 1, 1, 1, 1}}, {100, {1, 1, 9, 9, 9}},    {0, {1, 9, 9, 9, 9}},
        {254, {1, 1, 1, 1, 9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.threshold);
        uint8_t* out = nullptr;
        // Each output is allocated under kKey and left for the single release after the loop.
        ASSERT_EQ(ZTGrayTo2ValueGray(source.data(), &out, 5, 1, c.threshold, 1, 9, kKey), ZT_OK);
        EXPECT_EQ(Bytes(out, out + 5), c.expected);
    }
    EXPECT_EQ(ZTGrayTo2ValueGray(source.data(), nullptr, 5, 1, 0, 1, 9, kKey), ZT_BAD_ARGUMENT);
    ZTFreeMemoryAllocatedInASpecifiedFunction(kKey);
    EXPECT_EQ(LiveBlocks(), 0u);
}

TEST_F(ZTConversionsTest, ColorToGrayRoundsTheWeightedMean)
{
    const Bytes colour = {10, 20, 31, 255, 255, 255, 0, 0, 1, 200, 0, 100};
    struct Case {
        int w0, w1, w2;
        Bytes expected;
    };
    // The rounding term in the formulas below is half the weight sum. For example, weights 3, 6, 1
    // and pixel (200, 0, 100) give (600 + 0 + 100 + 5) / 10 = 70. Weights 0, 0, 2 give (2 s2 + 1)
    // / 2, which is s2 itself.
    const Case cases[] = {
        // (s0 + s1 + s2 + 1) / 3
        {1, 1, 1, {20, 255, 0, 100}},
        // (3 s0 + 6 s1 + s2 + 5) / 10
        {3, 6, 1, {18, 255, 0, 70}},
        {0, 0, 2, {31, 255, 1, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w1);
        uint8_t* gray = nullptr;
        int size = 0;
        // size comes back as the pixel count, 4. The untracked block is freed at once with
        // FreeMemory.
        ASSERT_EQ(ZTColorToGray(colour.data(), &gray, &size, ZT_OUTPUT_ALLOCATE, 2, 2, c.w0, c.w1,
                                c.w2, ZT_KEY_UNTRACKED),
                  ZT_OK);
        EXPECT_EQ(size, 4);
        EXPECT_EQ(Bytes(gray, gray + 4), c.expected);
        FreeMemory(gray);
    }
    Bytes out(4);
    int size = 4;
    // A zero weight sum, a negative weight or a missing size pointer is each refused with
    // ZT_BAD_ARGUMENT.
    EXPECT_EQ(
        ZTColorToGray(colour.data(), out.data(), &size, ZT_OUTPUT_BUFFER, 2, 2, 0, 0, 0, kKey),
        ZT_BAD_ARGUMENT);
    EXPECT_EQ(
        ZTColorToGray(colour.data(), out.data(), &size, ZT_OUTPUT_BUFFER, 2, 2, -1, 2, 2, kKey),
        ZT_BAD_ARGUMENT);
    EXPECT_EQ(
        ZTColorToGray(colour.data(), out.data(), nullptr, ZT_OUTPUT_BUFFER, 2, 2, 1, 1, 1, kKey),
        ZT_BAD_ARGUMENT);
    EXPECT_EQ(LiveBlocks(), 0u);
}

// Every moded function: one byte short leaves the buffer alone, an unknown
// mode is refused, and a failed allocation clears the output pointer.
TEST_F(ZTConversionsTest, OutputModes)
{
    // needed is the exact output size. Twelve pixels wide make 2 bit-packed bytes per row, so two
    // rows take 4 bytes. The 12 × 2 grey bytes take 24, and the histogram takes 256 four-byte
    // counters, or 1024 bytes.
    const Bytes gray(12 * 2, 7);
    const Bytes colour(12 * 2 * 3, 9);
    Bytes bits(4, 0xA0);
    using Call = std::function<int(void* out, int capacity, int mode)>;
    struct Case {
        const char* name;
        int needed;
        Call call;
    };
    const Case cases[] = {
        {"ZTGrayToBW_V2", 4,
         [&](void* out, int capacity, int mode) {
             return ZTGrayToBW_V2(gray.data(), 12, 2, 0, 9, out, capacity, mode, nullptr, kKey);
         }},
        {"ZTBWTo2ValueGray", 24,
         [&](void* out, int capacity, int mode) {
             return ZTBWTo2ValueGray(bits.data(), 12, 2, 0, out, capacity, mode, 0, kKey);
         }},
        {"ZTGetGrayLevelDistributionOfGrayImg", 1024,
         [&](void* out, int capacity, int mode) {
             return ZTGetGrayLevelDistributionOfGrayImg(
                 gray.data(), 12, 2, out, static_cast<unsigned>(capacity), mode, kKey);
         }},
        {"ZTColorToGray", 24,
         [&](void* out, int capacity, int mode) {
             int size = capacity;
             return ZTColorToGray(colour.data(), out, &size, mode, 12, 2, 3, 6, 1, kKey);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes buffer(static_cast<size_t>(c.needed), 0x5A);
        // ZTBWTo2ValueGray runs here with polarity 0, which can complement its source in place.
        // The refused calls must therefore leave bits as they were. The copy is retaken each pass
        // because the successful call at the end of a pass can change bits.
        const Bytes sourceBits = bits;
        EXPECT_EQ(c.call(buffer.data(), c.needed - 1, ZT_OUTPUT_BUFFER), ZT_BUFFER_TOO_SMALL);
        EXPECT_EQ(buffer, Bytes(buffer.size(), 0x5A));
        EXPECT_EQ(bits, sourceBits);
        // Mode 3 is none of the output modes, so it is refused with the buffer unchanged.
        EXPECT_EQ(c.call(buffer.data(), c.needed, 3), ZT_BAD_ARGUMENT);
        EXPECT_EQ(buffer, Bytes(buffer.size(), 0x5A));

        uint8_t* block = nullptr;
        // With the first allocation failing, allocate mode must report ZT_NO_MEMORY and leave
        // block null. The final call then checks that exactly needed bytes are enough.
        FailAllocation(1);
        EXPECT_EQ(c.call(&block, 0, ZT_OUTPUT_ALLOCATE), ZT_NO_MEMORY);
        EXPECT_EQ(block, nullptr);
        FailAllocation(0);
        EXPECT_EQ(c.call(buffer.data(), c.needed, ZT_OUTPUT_BUFFER), ZT_OK);
    }
    EXPECT_EQ(LiveBlocks(), 0u);
}

TEST_F(ZTConversionsTest, LargeOutputsFailAsNoMemory)
{
    // 65536 x 32768 bytes is past the allocator's int size; nothing is read.
    uint8_t* gray = nullptr;
    uint8_t one = 0;
    EXPECT_EQ(ZTGrayTo2ValueGray(&one, &gray, 65536, 32768, 0, 0, 1, ZT_KEY_UNTRACKED),
              ZT_NO_MEMORY);
    uint8_t* bytes = nullptr;
    EXPECT_EQ(ZTBWTo2ValueGray(&one, 65536, 32768, 0, &bytes, 0, ZT_OUTPUT_ALLOCATE, 1, kKey),
              ZT_NO_MEMORY);
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(LiveBlocks(), 0u);
}

TEST(ZTRgbToHsi, WorkedColours)
{
    struct Case {
        uint8_t r, g, b;
        double hue, saturation, intensity;
    };
    // Intensity is the mean of r, g and b, so 255 / 3 = 85. Saturation is 1 for any colour with a
    // zero channel. For blue, cos θ = −127.5 / 255 = −0.5 gives θ = 120°, and since b > g the hue
    // is 360 − 120 = 240.
    const Case cases[] = {
        {255, 0, 0, 0, 1, 85},
        {0, 0, 255, 240, 1, 85},
        {0, 255, 0, 120, 1, 85},
        {100, 100, 100, 0, 0, 100},
        {0, 0, 0, 0, 0, 0},
        // theta = arccos(1.5 / sqrt(3)) = 30 degrees.
        {2, 1, 0, 30, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int{c.r} << "," << int{c.g} << "," << int{c.b});
        double h = -1, s = -1, i = -1;
        ASSERT_EQ(RGBToHSI(c.r, c.g, c.b, &h, &s, &i), ZT_OK);
        // Greys and black have no defined angle, yet they must give hue 0 rather than NaN.
        EXPECT_FALSE(std::isnan(h));
        EXPECT_FALSE(std::isnan(s));
        EXPECT_NEAR(h, c.hue, 1e-9);
        EXPECT_NEAR(s, c.saturation, 1e-9);
        EXPECT_NEAR(i, c.intensity, 1e-9);
    }
}

TEST(ZTThreshold, TwoPieceMean)
{
    std::vector<int> two(256, 0);
    two[10] = 100;
    two[200] = 100;
    // The parts around the mean 105 have means 10 and 200, whose average is 105 again, so the
    // search stops there.
    EXPECT_EQ(ZTGetThresholdViaTwoPieceAvg(two.data(), 256), 105);

    const std::vector<int> empty(256, 0);
    EXPECT_EQ(ZTGetThresholdViaTwoPieceAvg(empty.data(), 256), 128);

    // One level only: the mean is 50, after which the lower part is empty.
    std::vector<int> single(256, 0);
    single[50] = 7;
    EXPECT_EQ(ZTGetThresholdViaTwoPieceAvg(single.data(), 256), 50);

    // 10 bins, 10 counts at 0 and 1 at 9: the mean (11 + 9 - 1) / 11 = 1,
    // then (0 + 9) / 2 = 4, which repeats.
    std::vector<int> skewed(10, 0);
    skewed[0] = 10;
    skewed[9] = 1;
    EXPECT_EQ(ZTGetThresholdViaTwoPieceAvg(skewed.data(), 10), 4);
    // A missing histogram returns ZT_BAD_ARGUMENT through the same int that otherwise carries the
    // threshold.
    EXPECT_EQ(ZTGetThresholdViaTwoPieceAvg(nullptr, 256), ZT_BAD_ARGUMENT);
}

class ZTProjectionTest : public FailingAllocator {
protected:
    // 4 x 3; levels 0..64: rows 3, 0, 2 and columns 2, 1, 1, 1.
    const Bytes image = {0, 128, 64, 0, 128, 128, 128, 128, 0, 0, 128, 65};
};

TEST_F(ZTProjectionTest, CountsRowsAndColumns)
{
    int* columns = nullptr;
    int* rows = nullptr;
    // Flags 3 asks for both projections. Both pointers are null here, so both blocks are allocated
    // under kKey.
    ASSERT_EQ(
        ZTProjectGrayLevelsOfAGrayImgToXYAxis(image.data(), 4, 3, &columns, &rows, 0, 64, 3, kKey),
        ZT_OK);
    EXPECT_EQ(std::vector<int>(columns, columns + 4), (std::vector<int>{2, 1, 1, 1}));
    EXPECT_EQ(std::vector<int>(rows, rows + 3), (std::vector<int>{3, 0, 2}));

    // Given blocks are cleared before counting, whatever the flags.
    std::vector<int> ownColumns(4, 99);
    int* pOwn = ownColumns.data();
    // rows still holds the block from the first call and is reused. At level 128 alone, the
    // columns count 1, 2, 2, 1 and the rows 1, 4, 1.
    ASSERT_EQ(
        ZTProjectGrayLevelsOfAGrayImgToXYAxis(image.data(), 4, 3, &pOwn, &rows, 128, 128, 0, kKey),
        ZT_OK);
    EXPECT_EQ(ownColumns, (std::vector<int>{1, 2, 2, 1}));
    EXPECT_EQ(std::vector<int>(rows, rows + 3), (std::vector<int>{1, 4, 1}));
    ZTFreeMemoryAllocatedInASpecifiedFunction(kKey);
    EXPECT_EQ(LiveBlocks(), 0u);
}

TEST_F(ZTProjectionTest, RefusalsWriteNothing)
{
    std::vector<int> rows(3, 99);
    int* pRows = rows.data();
    int* columns = nullptr;
    // Flags 0 with NULL blocks, or the column bit clear on a NULL block.
    int* none = nullptr;
    EXPECT_EQ(
        ZTProjectGrayLevelsOfAGrayImgToXYAxis(image.data(), 4, 3, &columns, &none, 0, 64, 0, kKey),
        ZT_BAD_ARGUMENT);
    EXPECT_EQ(
        ZTProjectGrayLevelsOfAGrayImgToXYAxis(image.data(), 4, 3, &columns, &pRows, 0, 64, 1, kKey),
        ZT_BAD_ARGUMENT);
    // A low bound above the high one, 65 over 64, is refused as well. None of these refusals
    // touches rows or sets columns.
    EXPECT_EQ(ZTProjectGrayLevelsOfAGrayImgToXYAxis(image.data(), 4, 3, &columns, &pRows, 65, 64, 3,
                                                    kKey),
              ZT_BAD_ARGUMENT);
    EXPECT_EQ(rows, std::vector<int>(3, 99));
    EXPECT_EQ(columns, nullptr);

    // The column block fails: the row block made by this call goes again.
    int* newRows = nullptr;
    // Allocation 1 is the row block and allocation 2 the column block, so the row block already
    // exists when the failure hits.
    FailAllocation(2);
    EXPECT_EQ(ZTProjectGrayLevelsOfAGrayImgToXYAxis(image.data(), 4, 3, &columns, &newRows, 0, 64,
                                                    3, kKey),
              ZT_NO_MEMORY);
    EXPECT_EQ(newRows, nullptr);
    EXPECT_EQ(columns, nullptr);
    EXPECT_EQ(LiveBlocks(), 0u);
}

TEST(ZTHistograms, CountersAddToWhatTheyHold)
{
    const Bytes gray = {3, 3, 7, 200, 7, 3};
    const Bytes mask = {1, 0, 1, 1, 0, 1};
    std::vector<int> hist(256, 0);
    hist[3] = 10;
    int counted = 5;
    // Counters are added to, not reset. Three pixels at level 3 on top of 10 give 13, and six
    // pixels on top of 5 give 11.
    ASSERT_EQ(ZTGetGrayLevelHistogram(gray.data(), 3, 2, hist.data(), &counted), ZT_OK);
    EXPECT_EQ(hist[3], 13);
    EXPECT_EQ(hist[7], 2);
    EXPECT_EQ(hist[200], 1);
    EXPECT_EQ(counted, 11);

    std::vector<int> masked(256, 0);
    int maskedCount = 0;
    // Only pixels whose mask byte is 1, at positions 0, 2, 3 and 5, are counted.
    ASSERT_EQ(ZTGetGrayLevelHistogramWithAImgFilter(gray.data(), mask.data(), 1, 3, 2,
                                                    masked.data(), &maskedCount),
              ZT_OK);
    EXPECT_EQ(masked[3], 2);
    EXPECT_EQ(masked[7], 1);
    EXPECT_EQ(masked[200], 1);
    EXPECT_EQ(maskedCount, 4);

    std::vector<int> interval(256, 0);
    // The range 4..200 includes its upper end: level 3 is left out and 200 is counted.
    ASSERT_EQ(ZTGetGrayLevelDistribution(gray.data(), 3, 2, interval.data(), 4, 200), ZT_OK);
    EXPECT_EQ(interval[3], 0);
    EXPECT_EQ(interval[7], 2);
    EXPECT_EQ(interval[200], 1);
    EXPECT_EQ(ZTGetGrayLevelDistribution(gray.data(), 3, 2, nullptr, 0, 255), ZT_BAD_ARGUMENT);

    // The image's distribution starts from zero whatever the buffer held.
    std::vector<int32_t> fresh(256, 42);
    // A capacity of 1024 bytes holds 256 int32 counters.
    ASSERT_EQ(ZTGetGrayLevelDistributionOfGrayImg(gray.data(), 3, 2, fresh.data(), 1024,
                                                  ZT_OUTPUT_BUFFER, kKey),
              ZT_OK);
    EXPECT_EQ(fresh[3], 3);
    EXPECT_EQ(fresh[0], 0);
    EXPECT_EQ(fresh[255], 0);
}

TEST(ZTHistograms, ImageLevelHistogramByDepth)
{
    const Bytes colour = {1, 2, 3, 1, 5, 6};
    std::vector<int> h0(256, 0), h2(256, 0);
    ZTImageDescription image{colour.data(), 2, 1, 0, 24};
    // The 24-bit description covers two pixels, (1,2,3) and (1,5,6). Each histogram given counts
    // one channel, and a null one is skipped.
    ASSERT_EQ(ZTGetImgLevelHist(&image, h0.data(), 256, nullptr, 0, h2.data(), 256), ZT_OK);
    EXPECT_EQ(h0[1], 2);
    EXPECT_EQ(h2[3], 1);
    EXPECT_EQ(h2[6], 1);
    // A zero sum here shows that the channels are not mixed.
    EXPECT_EQ(h0[2] + h0[5] + h2[1], 0);

    // 255 counters are too few for 8-bit levels.
    EXPECT_EQ(ZTGetImgLevelHist(&image, h0.data(), 255, nullptr, 0, nullptr, 0),
              ZT_BUFFER_TOO_SMALL);
    EXPECT_EQ(ZTGetImgLevelHist(&image, nullptr, 0, nullptr, 0, nullptr, 0), ZT_BAD_ARGUMENT);

    ZTImageDescription gray{colour.data(), 3, 2, 0, 8};
    std::vector<int> g(256, 0);
    ASSERT_EQ(ZTGetImgLevelHist(&gray, g.data(), 256, nullptr, 0, nullptr, 0), ZT_OK);
    EXPECT_EQ(g[1], 2);
    // An 8-bit image fills only the first histogram, so offering only another one is refused.
    EXPECT_EQ(ZTGetImgLevelHist(&gray, nullptr, 0, h0.data(), 256, nullptr, 0), ZT_BAD_ARGUMENT);

    ZTImageDescription other{colour.data(), 3, 2, 0, 16};
    std::vector<int> untouched(256, 0);
    // Depth 16 returns ZT_OK yet writes nothing into the histogram.
    EXPECT_EQ(ZTGetImgLevelHist(&other, untouched.data(), 256, nullptr, 0, nullptr, 0), ZT_OK);
    EXPECT_EQ(untouched, std::vector<int>(256, 0));
}

}  // namespace
