// Result stage: block pass, band passes and the page edges.
#include "lumenforge.h"

#include "TestPage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The four images of one page, sized exactly as the engine sizes them.
struct Stage {
    NIDATA ni;
    int s;
    int W, H;
    Bytes gray, result, reduced, marks;

    Stage(uint32_t pixels, uint32_t lines, int block, uint8_t dyThreshold = 20)
        : ni(lftest::MakePageRecord(8, pixels, lines)), s(block), W(int(pixels) / block),
          H(int(lines) / block),
          gray(size_t(pixels) * lines, 255), result(size_t(pixels) * lines, 255),
          reduced(size_t(W) * (H + 1), 255), marks(size_t(W) * (H + 1), 0)
    {
        ni.OutImage.BW.DyThreshold = dyThreshold;
        for (int x = 0; x < W; ++x)
            reduced[size_t(H) * W + x] = 0;  // the spare row
    }
    uint32_t Pixel() const { return ni.InImage.Pixel; }
    uint8_t& Gray(int x, int y) { return gray[size_t(y) * Pixel() + x]; }
    bool Black(int x, int y) const { return result[size_t(y) * Pixel() + x] == 0; }

    void Run(int q, int noise)
    {
        const int t = ni.OutImage.BW.DyThreshold * 3 / 2;
        switch (s) {
        case 1: Process100dpiResult(reduced.data(), marks.data(), result.data(), gray.data(), W, H,
                                    &ni, q, noise, t);
            break;
        case 2: Process200dpiResult(reduced.data(), marks.data(), result.data(), gray.data(), W, H,
                                    &ni, q, noise, t);
            break;
        case 3: Process300dpiResult(reduced.data(), marks.data(), result.data(), gray.data(), W, H,
                                    &ni, q, noise, t);
            break;
        case 4: Process600dpiResult(reduced.data(), marks.data(), result.data(), gray.data(), W, H,
                                    &ni, q, noise, t);
            break;
        default: ProcessNdpiResult(reduced.data(), marks.data(), result.data(), gray.data(), W, H,
                                   &ni, q, noise, t, s);
        }
    }
};

TEST(ResultStage, UnmarkedBlocksAndLeftoverColumn)
{
    // 200 dpi, 21 pixels wide: column 20 belongs to no block.
    Stage st(21, 40, 2);
    std::mt19937 random(7);
    for (auto& g : st.gray)
        g = static_cast<uint8_t>(random() % 256);
    for (int i = 0; i < st.W * st.H; ++i)
        st.reduced[i] = static_cast<uint8_t>(i % 3 ? 90 : 140);
    const int q = 120;
    st.Run(q, 30);
    // The block pass covers rows 6 .. 2H - 7 = 33; the bands the rest.
    for (int y = 6; y <= 33; ++y)
        for (int x = 0; x < 21; ++x) {
            const bool dark = st.Gray(x, y) < q;
            const bool expected =
                x == 20 ? dark : dark && st.reduced[(y / 2) * st.W + x / 2] < q;
            ASSERT_EQ(st.Black(x, y), expected) << x << "," << y;
        }
}

TEST(ResultStage, HighDyThresholdLeavesOnlyTheBands)
{
    // No block pass: the lower band lies at rows 6 .. 6 + n - 1 with
    // n = 40 - 2 * 17 = 6, the upper band at rows 0 .. 5.
    Stage st(16, 40, 2, 128);
    st.gray.assign(st.gray.size(), 0);
    st.reduced.assign(st.reduced.size(), 0);
    st.Run(128, 30);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(st.Black(x, y), y < 12) << x << "," << y;
}

TEST(ResultStage, BandsOfA300DpiPageAreElevenRowsHigh)
{
    Stage st(9, 32, 3);  // 3H + 2 rows, H = 10
    st.gray.assign(st.gray.size(), 0);
    st.Run(128, 30);  // reduced 255: the block pass blackens nothing
    for (int y = 0; y < 32; ++y)
        ASSERT_EQ(st.Black(4, y), y <= 10 || y >= 21) << y;
}

struct BandCase {
    const char* name;
    uint8_t sampleGray[5];
    bool sampleBlack[5];
    int threshold;
};

class BandThreshold : public ::testing::TestWithParam<BandCase> {};

TEST_P(BandThreshold, FromTheSampleRow)
{
    // No block pass; the lower band (rows 6 .. 11) of column block 1
    // (columns 2 and 3) samples row 5, columns 0 .. 4.
    const BandCase& c = GetParam();
    Stage st(10, 40, 2, 128);
    for (int i = 0; i < 5; ++i) {
        st.Gray(i, 5) = c.sampleGray[i];
        st.result[5 * 10 + i] = c.sampleBlack[i] ? 0 : 255;
    }
    for (int y = 6; y < 12; ++y) {
        st.Gray(2, y) = static_cast<uint8_t>(c.threshold - 1);
        st.Gray(3, y) = static_cast<uint8_t>(c.threshold);
    }
    st.Run(128, 30);
    for (int y = 6; y < 12; ++y) {
        EXPECT_EQ(st.Black(2, y), c.threshold > 0) << y;
        EXPECT_FALSE(st.Black(3, y)) << y;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Samples, BandThreshold,
    ::testing::Values(
        BandCase{"AllWhite", {255, 255, 255, 255, 255}, {}, 15},
        BandCase{"ClearGap", {60, 30, 200, 220, 250}, {true, true, false, false, false}, 180},
        BandCase{"NarrowGap", {60, 30, 90, 220, 250}, {true, true, false, false, false}, 75},
        BandCase{"DarkestBlackWraps", {245, 0, 10, 20, 30}, {true, true, true, true, true}, 4}),
    [](const auto& info) { return info.param.name; });

// A page of white gray whose blocks around (10, 10) are dark enough for a
// cross filled at the plus mean of 100.
Stage Mode40Page(uint8_t ownMark)
{
    Stage st(40, 40, 2);
    for (int y = 12; y < 30; ++y)
        for (int x = 12; x < 30; ++x)
            st.Gray(x, y) = 50;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            st.reduced[(10 + dy) * st.W + 10 + dx] = 100;
    st.marks[10 * st.W + 10] = ownMark;
    return st;
}

// Page level 60: the unmarked blocks (reduced 100 or 255) stay white.
constexpr int kMode40PageLevel = 60;

TEST(ResultStage, Mode40FillsAStrongBlockAlone)
{
    Stage st = Mode40Page(0x04);
    st.Run(kMode40PageLevel, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            const bool inCross = (x >= 20 && x < 22 && y >= 18 && y < 24) ||
                                 (y >= 20 && y < 22 && x >= 18 && x < 24);
            ASSERT_EQ(st.Black(x, y), inCross) << x << "," << y;
        }
}

TEST(ResultStage, Mode40LeavesAWeakBlockWithoutStrongNeighbours)
{
    Stage st = Mode40Page(0xA0);
    st.marks[14 * st.W + 14] = 0x80;  // weak marks around do not count
    st.marks[6 * st.W + 6] = 0x08;
    st.Run(kMode40PageLevel, 40);
    for (uint8_t v : st.result)
        ASSERT_EQ(v, 255);
}

// Narrow and short pages, every block marked: nothing may be read or written
// outside the planes (ASan), whatever the band and noise mode.
TEST(ResultStage, SmallPagesStayInsideThePlanes)
{
    std::mt19937 random(11);
    for (int s : {1, 2, 3, 4, 8})
        for (uint32_t width = 1; width <= 24; ++width)
            for (uint32_t lines : {1u, 2u, 5u, 7u, 11u, 24u, 40u, 64u})
                for (int noise : {1, 30, 40}) {
                    Stage st(width, lines, s);
                    for (auto& g : st.gray)
                        g = static_cast<uint8_t>(random() % 256);
                    for (int i = 0; i < st.W * st.H; ++i) {
                        st.reduced[i] = static_cast<uint8_t>(random() % 256);
                        st.marks[i] = (i % 3) ? 0x80 : 0xE0;
                    }
                    st.Run(128, noise);
                    for (uint8_t v : st.result)
                        ASSERT_TRUE(v == 0 || v == 255);
                }
}

}  // namespace
