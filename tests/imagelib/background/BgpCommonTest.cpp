// Background processing's shared tools: the LCC colour space, the position
// tables and the mask relabelling.
#include "background/common/BgpColorSpace.h"
#include "background/common/BgpCommon.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using Triple = std::array<int32_t, 3>;

// Wraps the conversion so a result compares as one triple.
Triple ToLcc(int32_t r, int32_t g, int32_t b)
{
    Triple out;
    bgpConvertRGBToLCC_INT(r, g, b, &out[0], &out[1], &out[2]);
    return out;
}

Triple ToRgb(int32_t l, int32_t c1, int32_t c2)
{
    Triple out;
    bgpConvertLCCToRGB_INT(l, c1, c2, &out[0], &out[1], &out[2]);
    return out;
}

TEST(BgpLcc, ForwardOfPrimariesAndGrey)
{
    const struct {
        Triple rgb, lcc;
    } cases[] = {{{255, 0, 0}, {85, 255, 64}},
                 {{0, 0, 255}, {85, 0, 64}},
                 {{0, 255, 0}, {85, 128, 255}},
                 {{128, 128, 128}, {128, 128, 128}}};
    // Red: L = 255 / 3 = 85, C1 = floor(255 / 2) + 128 = 255, C2 = floor(-255 / 4) + 128 = -64 +
    // 128 = 64.
    for (const auto& c : cases) {
        EXPECT_EQ(ToLcc(c.rgb[0], c.rgb[1], c.rgb[2]), c.lcc) << c.rgb[0] << "," << c.rgb[1];
        // The byte variant must agree on these inputs, whose results all fit 0..255.
        uint8_t l, c1, c2;
        bgpConvertRGBToLCC_BYTE(uint8_t(c.rgb[0]), uint8_t(c.rgb[1]), uint8_t(c.rgb[2]), &l, &c1,
                                &c2);
        EXPECT_EQ((Triple{l, c1, c2}), c.lcc);
    }
}

// Every rounding toward minus infinity, against floor() in doubles.
TEST(BgpLcc, ForwardRoundsDownOverTheCube)
{
    // Steps of 3, 5 and 7 sample the cube; a negative numerator such as r - b = -1 must give -1,
    // not the 0 truncation would.
    for (int32_t r = 0; r < 256; r += 3)
        for (int32_t g = 0; g < 256; g += 5)
            for (int32_t b = 0; b < 256; b += 7) {
                const Triple expected{
                    int32_t(std::floor((r + g + b) / 3.0)),
                    int32_t(std::floor((r - b) / 2.0)) + 128,
                    int32_t(std::floor((2 * g - r - b) / 4.0)) + 128,
                };
                ASSERT_EQ(ToLcc(r, g, b), expected) << r << "," << g << "," << b;
            }
}

TEST(BgpLcc, InverseTruncatesAndDoesNotClamp)
{
    const struct {
        Triple lcc, rgb;
    } cases[] = {{{85, 255, 64}, {254, 0, 0}},
                 {{85, 128, 255}, {1, 254, 1}},
                 {{85, 0, 64}, {-1, 0, 255}},
                 {{128, 128, 128}, {128, 128, 128}}};
    // (85, 255, 64) comes back as (254, 0, 0), not red 255, since the forward C1 floored 127.5;
    // (85, 0, 64) gives R = -1, left unclamped.
    for (const auto& c : cases)
        EXPECT_EQ(ToRgb(c.lcc[0], c.lcc[1], c.lcc[2]), c.rgb) << c.lcc[1] << "," << c.lcc[2];

    uint8_t r, g, b;
    bgpConvertLCCToRGB_BYTE(85, 0, 64, &r, &g, &b);
    EXPECT_EQ((Triple{r, g, b}), (Triple{255, 0, 255})) << "-1 wraps to 255";
}

// The table with its margins, as (margin, count) entries.
std::vector<int32_t> Positions(int32_t dstRes, int32_t srcRes, int32_t count, int32_t srcLength,
                               int32_t margin, int32_t* result)
{
    // Table sized count plus a margin at each end, prefilled -99 so any unwritten slot shows; 12
    // fraction bits throughout.
    std::vector<int32_t> table(size_t(count + 2 * margin), -99);
    *result = bgpGetPosition(table.data(), dstRes, srcRes, count, srcLength, margin, 12);
    return table;
}

TEST(BgpGetPosition, EntriesAndMargins)
{
    const struct {
        const char* what;
        int32_t dstRes, srcRes, count, srcLength;
        std::vector<int32_t> entries;
    } cases[] = {
        // running value 2048 + i x 24576, shifted by 12 bits
        {"50 dpi into 300", 50, 300, 10, 55, {0, 6, 12, 18, 24, 30, 36, 42, 48, 54}},
        // step 5461: 2048, 7509, 12970, 18431; the last past the source
        {"150 dpi into 200", 150, 200, 4, 4, {0, 1, 3, 3}},
        {"same size and resolution", 200, 200, 5, 5, {0, 1, 2, 3, 4}},
        // one table step of 4096 x 100 / 300 = 1365: 2048, 3413, 4778, 6143
        {"upsampling", 300, 100, 4, 2, {0, 0, 1, 1}},
    };
    // In the 150-into-200 row 18431 >> 12 is 4, yet the entry is 3, the last source index for
    // length 4.
    for (const auto& c : cases) {
        for (const int32_t margin : {0, 8}) {
            int32_t result = 0;
            const std::vector<int32_t> table =
                Positions(c.dstRes, c.srcRes, c.count, c.srcLength, margin, &result);
            ASSERT_EQ(result, 1) << c.what;
            // Each margin repeats the nearest edge entry: with margin 8 the table is 8 copies of
            // the first entry, the entries, then 8 copies of the last.
            std::vector<int32_t> expected(size_t(margin), c.entries.front());
            expected.insert(expected.end(), c.entries.begin(), c.entries.end());
            expected.insert(expected.end(), size_t(margin), c.entries.back());
            EXPECT_EQ(table, expected) << c.what << ", margin " << margin;
        }
    }
}

TEST(BgpGetPosition, RefusesAndWritesNothing)
{
    const struct {
        const char* what;
        bool table;
        int32_t dstRes, srcRes, count, srcLength, margin, fractionBits;
    } cases[] = {
        {"no table", false, 50, 300, 4, 10, 8, 12},  {"count 0", true, 50, 300, 0, 10, 8, 12},
        {"margin -1", true, 50, 300, 4, 10, -1, 12}, {"dstRes 0", true, 0, 300, 4, 10, 8, 12},
        {"srcRes 0", true, 50, 0, 4, 10, 8, 12},     {"length 0", true, 50, 300, 4, 0, 8, 12},
        {"31 bits", true, 50, 300, 4, 10, 8, 31}};
    for (const auto& c : cases) {
        // Prefilled -99 and compared after the call: a refusal writes nothing, 31 fraction bits
        // included where the other tests use 12.
        std::vector<int32_t> table(64, -99);
        EXPECT_EQ(bgpGetPosition(c.table ? table.data() : nullptr, c.dstRes, c.srcRes, c.count,
                                 c.srcLength, c.margin, c.fractionBits),
                  -2)
            << c.what;
        EXPECT_EQ(table, std::vector<int32_t>(64, -99)) << c.what;
    }
}

TEST(BgpMaskFillValue, RelabelsOneValueInPlaceOrIntoAnother)
{
    // 3 x 2 in rows of 4; the fourth byte of each row is not part of the mask.
    const std::vector<uint8_t> source = {7, 255, 7, 7, 0, 7, 1, 7};
    std::vector<uint8_t> inPlace = source;
    // Only bytes equal to 7 inside the 3 mask columns become 9; each row's fourth byte keeps its
    // 7.
    ASSERT_EQ(bgpMaskFillValue(inPlace.data(), inPlace.data(), 3, 2, 4, 4, 7, 9), 1);
    EXPECT_EQ(inPlace, (std::vector<uint8_t>{9, 255, 9, 7, 0, 9, 1, 7}));

    std::vector<uint8_t> other(6, 100);  // rows of 3
    // Source rows of 4, destination rows of 3: the 255 at (1, 0) lands as 0 at index 1, and
    // destination bytes whose source differs keep 100.
    ASSERT_EQ(bgpMaskFillValue(source.data(), other.data(), 3, 2, 4, 3, 255, 0), 1);
    EXPECT_EQ(other, (std::vector<uint8_t>{100, 0, 100, 100, 100, 100}));

    // Width 0, height 0, and each stride below the width of 3 are refused, with the mask left as
    // it was.
    for (const auto& bad : {std::array<int32_t, 4>{0, 2, 4, 4},
                            {3, 0, 4, 4},
                            {3, 2, 2, 4},
                            std::array<int32_t, 4>{3, 2, 4, 2}}) {
        std::vector<uint8_t> mask = source;
        EXPECT_EQ(bgpMaskFillValue(mask.data(), mask.data(), bad[0], bad[1], bad[2], bad[3], 7, 9),
                  -2);
        EXPECT_EQ(mask, source);
    }
    EXPECT_EQ(bgpMaskFillValue(nullptr, other.data(), 3, 2, 3, 3, 7, 9), -2);
}

}  // namespace
