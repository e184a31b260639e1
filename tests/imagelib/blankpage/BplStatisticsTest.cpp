// The run statistics: block size and size classes, the block binarisation
// (content rules, quartiles, the last line), packed bits, whole small
// pages and a failed working image.
#include "blankpage/legacy/BplBlankPage.h"
#include "blankpage/legacy/BplMeasures.h"

#include "AllocatorHooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

int32_t Measure(const std::vector<uint8_t>& page, int32_t w, int32_t h, int16_t mode = 8)
{
    return statistics(page.data(), &w, &h, 300, mode);
}

// Columns alternating between two levels, starting with `even`.
std::vector<uint8_t> Stripes(int32_t w, int32_t h, uint8_t even, uint8_t odd)
{
    std::vector<uint8_t> page(size_t(w) * h);
    for (size_t i = 0; i < page.size(); ++i)
        page[i] = (i % w) % 2 == 0 ? even : odd;
    return page;
}

std::vector<int32_t> Binarised(const std::vector<uint8_t>& page, int32_t w, int32_t h)
{
    std::vector<int32_t> work(page.size(), -7);
    const int32_t bsize = bplStatBlockSize(w, h);
    std::vector<int32_t> block(size_t(bsize) * bsize);
    bplStatBinarise(page.data(), w, h, work.data(), block.data());
    return work;
}

class BplStatistics : public ::testing::Test {
protected:
    void SetUp() override { docground = 0; }
    void TearDown() override { docground = 0; }
};

TEST(BplStatisticsRules, BlockSizeAndSizeClasses)
{
    EXPECT_EQ(bplStatBlockSize(1700, 2400), 11);
    EXPECT_EQ(bplStatBlockSize(2400, 1000), 10);
    EXPECT_EQ(bplStatBlockSize(1001, 1001), 6);
    EXPECT_EQ(bplStatBlockSize(20, 20), 10);

    struct Case {
        int32_t w, h;
        uint64_t lastBlank;
    };
    const Case cases[] = {
        {1200, 900, 24575}, {1000, 1000, 24575}, {400, 1000, 24575},  // large
        {999, 999, 16383},  {501, 20, 16383},    {20, 501, 16383},    // medium
        {500, 500, 24999},  {100, 100, 999},                          // small: below w h / 10
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        EXPECT_TRUE(bplStatIsBlank(c.lastBlank, c.w, c.h));
        EXPECT_FALSE(bplStatIsBlank(c.lastBlank + 1, c.w, c.h));
    }
}

TEST(BplStatisticsRules, HandPricedRowPairs)
{
    // Two rows after the inversion ('#' black 1, '.' white 0); only the
    // second row is priced, against the first.
    struct Case {
        const char* name;
        const char* above;
        const char* row;
        uint64_t bits;
    };
    const Case cases[] = {
        {"nothing differs", "........", "........", 1},
        {"no change above: 4 and the row ends", "........", "..##....", 4},
        // a1 3, b1 2, b2 4 lies right of a1: a pass step, a0 jumps to 4.
        {"b2 right of a1", "..##....", "...##...", 4},
        // a1 4, b1 5, no b2: vertical offset 1.
        {"vertical", ".....###", "....####", 3},
        // a1 5, b1 0, b2 1: horizontal, 3 + white 6 (from a0 = -1) + black 2;
        // then every value differs: a1 8 = b1, vertical 0.
        {"horizontal", "#.........", ".....##...", 3 + 4 + 2 + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = std::string(c.above) + c.row;
        std::vector<int32_t> work;
        for (char ch : text)
            work.push_back(ch == '#' ? 1 : 0);
        const int32_t w = static_cast<int32_t>(std::string(c.row).size());
        std::vector<int32_t> next(w);
        EXPECT_EQ(bplStatBitCount(work.data(), w, 2, next.data()), c.bits);
    }
}

TEST_F(BplStatistics, EvenlyLitPagesAreBlankInEverySizeClass)
{
    // Every block is flat: all white, each row costs 1 bit, g = h - 1.
    struct Case {
        int32_t w, h;
    };
    for (const Case& c : {Case{120, 100}, Case{600, 40}, Case{1000, 30}}) {
        SCOPED_TRACE(c.w);
        const std::vector<uint8_t> page(size_t(c.w) * c.h, 180);
        std::vector<int32_t> work = Binarised(page, c.w, c.h);
        for (int32_t& v : work)
            v = v == 0 ? 1 : 0;
        std::vector<int32_t> next(c.w);
        EXPECT_EQ(bplStatBitCount(work.data(), c.w, c.h, next.data()), uint64_t(c.h - 1));
        EXPECT_EQ(Measure(page, c.w, c.h), 1);
    }
}

TEST_F(BplStatistics, BackgroundLevelRaisesTheDeviationLimit)
{
    // Columns 80 / 120: every 10 x 10 block has mean 100, deviation 20 and
    // q3 - q1 = 40 (range plus spread 80). On a background of 159 the
    // limit is 10: content, threshold 81, the 80 columns go black and
    // every row is full of changes. On 160 the limit is 20: all white,
    // g = 99 < 1000.
    const std::vector<uint8_t> page = Stripes(100, 100, 80, 120);
    docground = 159;
    const std::vector<int32_t> dark = Binarised(page, 100, 100);
    EXPECT_EQ(dark[0], 0);
    EXPECT_EQ(dark[1], 255);
    EXPECT_EQ(Measure(page, 100, 100), 0);
    docground = 160;
    const std::vector<int32_t> light = Binarised(page, 100, 100);
    EXPECT_EQ(std::count(light.begin(), light.end(), 255), 100 * 100);
    EXPECT_EQ(Measure(page, 100, 100), 1);
}

TEST_F(BplStatistics, QuartileSpreadChoosesTheThreshold)
{
    // One 10 x 10 block: 25 % low, 50 % at 100, 25 % at 200. Low 50: q1 50,
    // q3 100, spread 50, mean 112, threshold 103: the 100s go black. Low
    // 51: spread 49, threshold 112 - 19 = 93: the 100s stay white.
    struct Case {
        uint8_t low;
        int32_t hundred;
    };
    for (const Case& c : {Case{50, 0}, Case{51, 255}}) {
        SCOPED_TRACE(int(c.low));
        std::vector<uint8_t> page(100, 100);
        std::fill(page.begin(), page.begin() + 25, c.low);
        std::fill(page.begin() + 75, page.end(), 200);
        const std::vector<int32_t> work = Binarised(page, 10, 10);
        EXPECT_EQ(work[0], 0);
        EXPECT_EQ(work[50], c.hundred);
        EXPECT_EQ(work[99], 255);
    }
}

TEST_F(BplStatistics, ContentRules)
{
    // One 10 x 10 block, `count` pixels at `a` and the rest at `b`.
    // - 50 x 0, 50 x 100: range 100 + spread 99 is not above 200, but the
    //   deviation 50 with mean 50 is content (threshold 41).
    // - 50 x 150, 50 x 250: mean 200 is not below 200 and range 100 +
    //   spread 100 not above 200: no content.
    // - 10 x 0, 90 x 255: mean 229 again too bright, but range 255 +
    //   spread 0 is above 200 with deviation 76: content (threshold 210).
    // - 10 x 60, 90 x 255: range 195: no content.
    struct Case {
        int count;
        uint8_t a, b;
        bool content;
    };
    const Case cases[] = {
        {50, 0, 100, true}, {50, 150, 250, false}, {10, 0, 255, true}, {10, 60, 255, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.a));
        std::vector<uint8_t> page(100, c.b);
        std::fill(page.begin(), page.begin() + c.count, c.a);
        const std::vector<int32_t> work = Binarised(page, 10, 10);
        EXPECT_EQ(work[0], c.content ? 0 : 255);
        EXPECT_EQ(work[99], 255);
    }
}

TEST_F(BplStatistics, TheLastLineAloneIsForcedWhite)
{
    // Striped content: with 21 lines the block rows start at 0, 10 and 20
    // = h - 1, so line 20 is white; with 22 lines it is binarised.
    for (int32_t h : {21, 22}) {
        SCOPED_TRACE(h);
        const std::vector<uint8_t> page = Stripes(20, h, 80, 120);
        const std::vector<int32_t> work = Binarised(page, 20, h);
        EXPECT_EQ(work[19 * 20], 0);
        EXPECT_EQ(work[(h - 1) * 20], h == 21 ? 255 : 0);
        EXPECT_EQ(std::count(work.begin(), work.end(), -7), 0);
    }
}

TEST_F(BplStatistics, PartBlocksRepeatTheLastColumnAndLine)
{
    // 15 x 15: the blocks at column 10 and line 10 are 5 pixels wide or
    // high, their missing pixels copies of the last column and line. The
    // right part is striped 80/120 in columns 10..13 and column 14 is 120:
    // the virtual columns make the block 80:120 = 2:8, still content
    // (deviation 16 > 10, mean 112, spread 0: threshold 93).
    std::vector<uint8_t> page(15 * 15, 200);
    for (int32_t y = 0; y < 15; ++y)
        for (int32_t x = 10; x < 15; ++x)
            page[y * 15 + x] = (x == 10 || x == 12) ? 80 : 120;
    const std::vector<int32_t> work = Binarised(page, 15, 15);
    EXPECT_EQ(work[10], 0);
    EXPECT_EQ(work[11], 255);
    EXPECT_EQ(work[14 * 15 + 12], 0);
    EXPECT_EQ(work[14 * 15 + 5], 255);
}

TEST_F(BplStatistics, PackedBitsRunOnAcrossLineEnds)
{
    // 12 x 2 pixels in three bytes, no line padding; a set bit is white.
    const std::vector<uint8_t> bits = {0xFF, 0xF0, 0x0F};
    std::vector<int32_t> work(25, -7);
    bplStatUnpackBits(bits.data(), 24, work.data());
    for (int x = 0; x < 12; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(work[x], 255);
        EXPECT_EQ(work[12 + x], x < 8 ? 0 : 255);
    }
    EXPECT_EQ(work[24], -7);
    // Only the first w x h pixels are written.
    const uint8_t one = 0xA8;
    std::fill(work.begin(), work.end(), -7);
    bplStatUnpackBits(&one, 5, work.data());
    EXPECT_EQ(std::vector<int32_t>(work.begin(), work.begin() + 6),
              (std::vector<int32_t>{255, 0, 255, 0, 255, -7}));

    // The whole measure: row 1 turns black under a white row, nothing
    // differs above it: 4 bits, not below 24 / 10.
    EXPECT_EQ(Measure(bits, 12, 2, 1), 0);
    // 12 x 20 white in exactly 30 bytes: g = 19 < 24.
    const std::vector<uint8_t> white(30, 0xFF);
    EXPECT_EQ(Measure(white, 12, 20, 1), 1);
}

class BplStatisticsMemory : public FailingAllocator {};

TEST_F(BplStatisticsMemory, AFailedBufferIsOutOfMemory)
{
    const std::vector<uint8_t> page(40 * 30, 180);
    for (int request = 1; request <= 3; ++request) {
        SCOPED_TRACE(request);
        FailAllocation(request);
        EXPECT_EQ(Measure(page, 40, 30), 2);
        EXPECT_EQ(LiveBlocks(), 0u);
    }
}

}  // namespace
