// Block reduction: the tone table, the path choice and the block averages.
#include "threshold/BlockReduction.h"

#include "lumenforge.h"

#include "TestPage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(ToneTable, MapsTheLevelTo165)
{
    uint8_t t[256];
    // Level 165 gives the identity table, checked for every entry.
    thrBuildToneTable(165, t);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(t[i], i);

    const struct {
        // Each entry gives a level q and the value expected at one index; for example, at q 250
        // index 250 maps to 165 and index 100 maps to 0.
        int q, index, value;
    } entries[] = {{100, 1, 19},  {100, 10, 57},  {100, 50, 120}, {100, 100, 165},
                   {100, 200, 228}, {100, 254, 255}, {100, 0, 0},    {100, 255, 255},
                   {128, 100, 141}, {128, 200, 219}, {250, 250, 165}, {250, 100, 0}};
    for (const auto& e : entries) {
        thrBuildToneTable(e.q, t);
        EXPECT_EQ(t[e.index], e.value) << "q " << e.q << " [" << e.index << "]";
    }
}

TEST(ToneTable, EndLevels)
{
    uint8_t t[256];
    // Level 0 sends every index, 0 included, to 255.
    thrBuildToneTable(0, t);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(t[i], 255) << i;
    thrBuildToneTable(255, t);  // the exponent's limit: only white stays white
    for (int i = 0; i < 255; ++i)
        ASSERT_EQ(t[i], 0) << i;
    EXPECT_EQ(t[255], 255);
}

// Holds one test page: src has bits/8 bytes per pixel, gray has one byte per pixel, and reduced
// has room for the block samples plus a spare row and byte. reduced is filled with 0xEE so that
// untouched bytes can be seen.
struct Page {
    NIDATA ni;
    Bytes src;
    Bytes gray;
    Bytes reduced;
    // For 7 x 5 pixels at block 2, reduced gets 3 * (2 + 1) + 1 = 10 bytes.
    Page(uint32_t pixels, uint32_t lines, int bits, int block)
        : ni(lftest::MakePageRecord(static_cast<uint8_t>(bits), pixels, lines)),
          src(size_t(pixels) * lines * (bits / 8), 0), gray(size_t(pixels) * lines, 0),
          reduced(size_t(pixels / block) * (lines / block + 1) + 1, 0xEE)
    {
    }
};

TEST(Reduction, SevenByFivePageAt200Dpi)
{
    // At block 2, a 7 x 5 page holds 3 x 2 whole blocks; column 6 and row 4 belong to no block.
    Page p(7, 5, 8, 2);
    for (size_t i = 0; i < p.src.size(); ++i)
        p.src[i] = static_cast<uint8_t>(10 + i);
    uint8_t level = 200;
    // Level 200 is above 165, so the plain path runs with percent 100 and the light-page flag 0.
    Convert200dpiGamma(p.gray.data(), p.src.data(), p.reduced.data(), &p.ni, &level, 100, 0);
    EXPECT_EQ(p.gray, p.src) << "every pixel, column 6 and row 4 included";
    // 3 x 2 samples: the average of each 2 x 2 block, truncated.
    const Bytes expected{(10 + 11 + 17 + 18) / 4, (12 + 13 + 19 + 20) / 4, (14 + 15 + 21 + 22) / 4,
                         (24 + 25 + 31 + 32) / 4, (26 + 27 + 33 + 34) / 4, (28 + 29 + 35 + 36) / 4};
    EXPECT_EQ(Bytes(p.reduced.begin(), p.reduced.begin() + 6), expected);
    EXPECT_EQ(p.reduced[6], 0xEE) << "nothing past W x H";
}

TEST(Reduction, BlockAverageByBand)
{
    // One block of each size whose pixels are 0, 1, 2, ...: the average is
    // (k^2 - 1) / 2, truncated.
    const struct {
        int block;
        LF_REDUCE_FUNC* reduce;
    } bands[] = {{1, Convert100dpiGamma}, {2, Convert200dpiGamma}, {3, Convert300dpiGamma},
                 {4, Convert600dpiGamma}, {5, nullptr},           {8, nullptr}};
    for (const auto& band : bands) {
        const int k = band.block;
        // A k x k page at block k holds exactly one block, so reduced[0] is its only sample; for k
        // = 8 the values 0..63 average 31.5, truncated to 31.
        Page p(k, k, 8, k);
        for (int i = 0; i < k * k; ++i)
            p.src[i] = static_cast<uint8_t>(i);
        uint8_t level = 200;
        if (band.reduce != nullptr)
            band.reduce(p.gray.data(), p.src.data(), p.reduced.data(), &p.ni, &level, 100, 0);
        else
            ConvertNdpiGamma(p.gray.data(), p.src.data(), p.reduced.data(), &p.ni, &level, 100, k, 0);
        EXPECT_EQ(p.reduced[0], (k * k - 1) / 2) << "block " << k;
    }
}

TEST(Reduction, ColourFilterPicksTheGray)
{
    const struct {
        uint8_t filter, gray;
    } cases[] = {{0, 18}, {1, 10}, {2, 20}, {3, 30}, {5, 30}};
    for (const auto& c : cases) {
        Page p(2, 2, 24, 2);
        for (size_t i = 0; i < p.src.size(); i += 3)
            p.src[i] = 10, p.src[i + 1] = 20, p.src[i + 2] = 30;
        p.ni.OutImage.BW.ColorFilter = c.filter;
        uint8_t level = 200;  // plain path
        Convert200dpiGamma(p.gray.data(), p.src.data(), p.reduced.data(), &p.ni, &level, 100, 0);
        // Every pixel has the same colour, so the gray and the single block sample share one
        // value.
        EXPECT_EQ(p.gray, Bytes(4, c.gray)) << "filter " << int{c.filter};
        EXPECT_EQ(p.reduced[0], c.gray);
    }
}

// A 20 x 20 gray page whose first three 2 x 2 blocks are black, the rest white.
Page ThreeBlackBlocks()
{
    // The first two rows, columns 0..5, are black, which makes three black samples out of the 10 x
    // 10 = 100.
    Page p(20, 20, 8, 2);
    for (uint32_t y = 0; y < 20; ++y)
        for (uint32_t x = 0; x < 20; ++x)
            p.src[y * 20 + x] = (y < 2 && x < 6) ? 0 : 255;
    return p;
}

TEST(Reduction, PathAndBudgetByLevel)
{
    // 100 samples, three of them 0. Above 165 the plain path budgets 1 % of
    // the 400 pixels, halved to 2 by the black samples, whatever the
    // percentage: the black samples exceed it at level 0. At 165 the tone
    // path (identity table, same images) budgets p hundredths of a percent.
    const struct {
        uint8_t level;
        int percent;
        int32_t result;
    } cases[] = {{166, 100, 1}, {166, 5000, 1}, {165, 100, 256}, {165, 0, 1}, {165, 5000, 257}};
    for (const auto& c : cases) {
        Page p = ThreeBlackBlocks();
        uint8_t level = c.level;
        EXPECT_EQ(Convert200dpiGamma(p.gray.data(), p.src.data(), p.reduced.data(), &p.ni, &level,
                                     c.percent, 0),
                  c.result)
            << int{c.level} << " " << c.percent;
        EXPECT_EQ(level, static_cast<uint8_t>(c.result));
        // Both paths leave the gray equal to the source here, because at 165 the tone table is the
        // identity.
        EXPECT_EQ(p.gray, p.src);
    }
}

TEST(Reduction, LightPageFlagForcesTheTonePath)
{
    Page p(4, 4, 8, 2);
    p.src.assign(16, 250);
    uint8_t level = 250;
    // The last argument of 1 takes the tone path even at level 250, and the table for 250 sends
    // gray 250 to 165.
    Convert200dpiGamma(p.gray.data(), p.src.data(), p.reduced.data(), &p.ni, &level, 100, 1);
    EXPECT_EQ(p.gray, Bytes(16, 165)) << "the table maps 250 to 165";
    // The same light-page result is expected from the block-2 and block-3 reducers on a 24-bit
    // page.
    for (LF_REDUCE_FUNC* reduce : {Convert200dpiGamma, Convert300dpiGamma}) {
        Page colour(6, 6, 24, 2);  // reduced image sized for the smaller blocks
        colour.src.assign(colour.src.size(), 250);
        level = 250;
        reduce(colour.gray.data(), colour.src.data(), colour.reduced.data(), &colour.ni, &level,
               100, 1);
        EXPECT_EQ(colour.gray, Bytes(36, 165));
    }
}

TEST(Reduction, PageSmallerThanABlockHasNoSample)
{
    // A page one pixel wide holds no 2 x 2 block, so no sample exists; the call returns 257 and
    // sets level to 1.
    Page p(1, 9, 8, 2);
    p.src.assign(9, 30);
    uint8_t level = 200;
    EXPECT_EQ(Convert200dpiGamma(p.gray.data(), p.src.data(), p.reduced.data(), &p.ni, &level, 100,
                                 0),
              257);
    EXPECT_EQ(level, 1);
    // The gray is still copied even when there is no block.
    EXPECT_EQ(p.gray, p.src);
}

TEST(Reduction, NdpiWithoutBlocksStillConvertsTheGray)
{
    Page p(4, 4, 8, 1);
    p.src.assign(16, 200);
    uint8_t level = 200;
    // A block size of 0 gives no samples, so 257 is returned, while the gray conversion still
    // runs.
    EXPECT_EQ(ConvertNdpiGamma(p.gray.data(), p.src.data(), p.reduced.data(), &p.ni, &level, 100,
                               0, 0),
              257);
    EXPECT_EQ(p.gray, p.src);
}

}  // namespace
