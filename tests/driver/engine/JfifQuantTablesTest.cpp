// Quantisation tables and restart-interval counts of the JFIF writer.
#include "pipeline/JfifQuantTables.h"
#include "pipeline/JfifWriter.h"
#include "pipeline/JpegStandardTables.h"

#include <gtest/gtest.h>

#include <array>

namespace {

struct Tables {
    std::array<uint8_t, 64> luma{};
    std::array<uint8_t, 64> chroma{};
};

Tables Compute(int32_t quality, int32_t kind, int32_t subsampling, int32_t width, int32_t height)
{
    Tables t;
    EXPECT_EQ(KWJFIFGetQuantTb(quality, kind, subsampling, width, height, t.luma.data(), t.chroma.data()), 1);
    return t;
}

// Natural-order index of row r, column c.
constexpr int At(int r, int c) { return r * 8 + c; }

}  // namespace

// Grey 1000 x 1400, quality 2: 21875 blocks count as 40000, factor
// 1215000 / 40000 * 2 / 6 = 10.125, step 9.
TEST(JfifQuantTables, WorkedGreyExample)
{
    const Tables t = Compute(2, kJfifKindGrey, 0, 1000, 1400);
    EXPECT_EQ(t.luma[At(0, 0)], 4);    // (16 + 9) / 10.125 = 2.47, raised to 4
    EXPECT_EQ(t.luma[At(6, 5)], 12);   // (121 + 9) / 10.125 = 12.8
    EXPECT_EQ(t.luma[At(7, 7)], 10);   // (99 + 9) / 10.125 = 10.7
    EXPECT_EQ(t.chroma[At(0, 0)], 4);  // (17 + 9) / 10.125 = 2.6
    EXPECT_EQ(t.chroma[At(7, 7)], 10);
    for (int i = 0; i < 64; ++i) {
        EXPECT_GE(t.luma[i], 4) << i;
        EXPECT_GE(t.chroma[i], 4) << i;
    }
}

// 42750 blocks at quality 1 give the factor 90/19 exactly in real numbers;
// (87 + 3) / factor is 19 in single precision and 18 in double.
TEST(JfifQuantTables, SinglePrecisionBoundaryCase)
{
    const Tables t = Compute(1, kJfifKindGrey, 0, 171 * 8, 250 * 8);
    EXPECT_EQ(t.luma[At(3, 5)], 19);
}

// Past 202500 blocks the factor is limited to 1: the standard values come
// through unchanged (each lies under its luminance cap).
TEST(JfifQuantTables, FactorOneKeepsStandardValues)
{
    const Tables t = Compute(1, kJfifKindColour, 0, 4000, 4000);
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(t.luma[i], bDQT_Y[i]) << i;
        EXPECT_EQ(t.chroma[i], bDQT_C[i]) << i;
    }
}

TEST(JfifQuantTables, QualityAndSubsamplingChooseTheFactor)
{
    // Out-of-range quality codes are limited to 1..8.
    EXPECT_EQ(Compute(0, kJfifKindGrey, 0, 800, 600).luma, Compute(1, kJfifKindGrey, 0, 800, 600).luma);
    EXPECT_EQ(Compute(-5, kJfifKindGrey, 0, 800, 600).luma, Compute(1, kJfifKindGrey, 0, 800, 600).luma);
    EXPECT_EQ(Compute(12, kJfifKindGrey, 0, 800, 600).luma, Compute(8, kJfifKindGrey, 0, 800, 600).luma);
    // Higher quality, finer tables.
    EXPECT_GT(Compute(1, kJfifKindGrey, 0, 800, 600).luma[At(7, 7)],
              Compute(8, kJfifKindGrey, 0, 800, 600).luma[At(7, 7)]);
    // Colour 1x1 uses the grey constant; 2x1 and 1x2 share theirs; 2x2 differs.
    EXPECT_EQ(Compute(3, kJfifKindColour, 0, 2000, 3000).chroma, Compute(3, kJfifKindGrey, 7, 2000, 3000).chroma);
    EXPECT_EQ(Compute(3, kJfifKindColour, 1, 2000, 3000).chroma, Compute(3, kJfifKindColour, 2, 2000, 3000).chroma);
    EXPECT_NE(Compute(3, kJfifKindColour, 1, 2000, 3000).chroma, Compute(3, kJfifKindColour, 0, 2000, 3000).chroma);
    EXPECT_NE(Compute(3, kJfifKindColour, 3, 2000, 3000).chroma, Compute(3, kJfifKindColour, 1, 2000, 3000).chroma);
}

TEST(JfifQuantTables, RefusedArgumentsLeaveTheOutputs)
{
    uint8_t luma[64], chroma[64];
    struct Case {
        int32_t kind, subsampling;
        uint8_t *l, *c;
    } cases[] = {
        {kJfifKindGrey, 0, nullptr, chroma},  {kJfifKindGrey, 0, luma, nullptr}, {2, 0, luma, chroma},
        {0, 0, luma, chroma},                 {kJfifKindColour, 4, luma, chroma}, {kJfifKindColour, -1, luma, chroma},
    };
    for (const Case &c : cases) {
        std::fill(std::begin(luma), std::end(luma), 0xAB);
        std::fill(std::begin(chroma), std::end(chroma), 0xAB);
        EXPECT_EQ(KWJFIFGetQuantTb(3, c.kind, c.subsampling, 100, 100, c.l, c.c), -1);
        EXPECT_EQ(luma[0], 0xAB);
        EXPECT_EQ(chroma[0], 0xAB);
    }
}

TEST(JfifRestartInterval, McuCountsOfAStrip)
{
    struct Case {
        int32_t subsampling, bits, width, height;
        int result;
        int32_t count;
    } cases[] = {
        {3, 24, 2480, 32, 1, 310},       // 2 x 155 MCUs of 16 x 16
        {3, 24, 2480, 30, -1, 0},        // height not a multiple of 16
        {0, 24, 100, 16, 1, 2 * 13},     // 8 x 8 MCUs
        {1, 24, 100, 16, 1, 2 * 7},      // 16 x 8
        {2, 24, 100, 16, 1, 1 * 13},     // 8 x 16
        {3, 8, 100, 16, 1, 2 * 13},      // grey ignores the subsampling
        {4, 24, 100, 16, -1, 0},
        {0, 1, 100, 16, -3, 0},          // 1-bit images have no restart interval
        {0, 16, 100, 16, -1, 0},
        {0, 8, 0, 16, -1, 0},
        {0, 8, 100, 0, -1, 0},
        {0, 8, 65535, 16, 1, 2 * 8192},
        {0, 8, 65535, 64, -8, 8 * 8192}, // too many; the count is still stored
    };
    for (const Case &c : cases) {
        int32_t count = -7;
        EXPECT_EQ(KWJFIFGetDRI(c.subsampling, c.bits, c.width, c.height, &count), c.result)
            << c.subsampling << " " << c.bits << " " << c.width << "x" << c.height;
        EXPECT_EQ(count, c.count) << c.subsampling << " " << c.bits << " " << c.width << "x" << c.height;
    }
    EXPECT_EQ(KWJFIFGetDRI(0, 8, 100, 16, nullptr), -1);
}

TEST(JfifWriterStatus, ResultsMapToDriverStatuses)
{
    const std::pair<int, int32_t> cases[] = {{-1, -2005}, {-2, -2999}, {-3, -2005}, {-4, -2999}, {-5, -2006},
                                             {-6, -2006}, {-7, -2999}, {-8, -2005}, {1, 0},       {-9, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(AnalyzeKWJFIFWriterErr(c.first), c.second) << c.first;
}
