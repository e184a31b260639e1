// The background strip cut from above a drawn document at 300 dpi: the
// row distance is 5, the margin 6, the neighbourhood 4 columns a side, the
// least strip 12 lines and an outlier's rise 30 lines.
#include "CropTestSupport.h"

#include "AllocatorHooks.h"
#include "crop/records/CdcResult.h"
#include "crop/strip/CdcBackgroundStrip.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

using croptest::Strip;

namespace {

constexpr int kWidth = 300;
constexpr int kLines = 90;
constexpr uint8_t kStripPaper = 240;

// Background 60 + line + column % 3 (each line and neighbour
// recognisable, 5 lines apart far less than the threshold), paper from the
// document's top line in each column on; dusty columns are black on lines
// 0 to 2.
Strip Page(
    int bytes, const std::function<int(int)>& documentTop,
    const std::function<bool(int)>& dusty = [](int) { return false; })
{
    return Strip(kWidth, kLines, bytes, [&](int x, int y, int) -> uint8_t {
        if (y >= documentTop(x))
            return kStripPaper;
        if (y < 3 && dusty(x))
            return 0;
        return static_cast<uint8_t>(60 + y + x % 3);
    });
}

struct Cut {
    int result;
    int32_t lines;
    int dstStep;
    std::vector<uint8_t> dst;
    const uint8_t* Line(int y) const { return dst.data() + static_cast<size_t>(y) * dstStep; }
};

Cut CutBackground(const Strip& s, int dpi = 300, int bits = -1)
{
    Cut c{0, -1, s.width * s.bytes + 3, {}};
    c.dst.assign(static_cast<size_t>(c.dstStep) * kLines, 0xCD);
    c.result =
        cdcGetBackground(s.data(), c.dst.data(), s.width, s.lines, bits < 0 ? s.Bits() : bits,
                         s.step, dpi, dpi, kLines, c.dstStep, 20, &c.lines);
    return c;
}

bool SameRow(const Cut& c, int dstLine, const Strip& s, int srcLine)
{
    return std::memcmp(c.Line(dstLine), s.Pixel(0, srcLine),
                       static_cast<size_t>(s.width) * s.bytes) == 0;
}

}  // namespace

// The change is first seen from line 35 (five lines above the document on
// line 40), less the margin of 6.
TEST(CdcGetBackground, CopiesTheLinesAboveTheDocument)
{
    for (int bytes : {1, 3}) {
        const Strip s = Page(bytes, [](int) { return 40; });
        const Cut c = CutBackground(s);
        ASSERT_EQ(CDC_SUCCESS, c.result) << bytes;
        ASSERT_EQ(29, c.lines);
        for (int y = 0; y < 29; ++y)
            EXPECT_TRUE(SameRow(c, y, s, y)) << "line " << y;
        EXPECT_EQ(0xCD, c.Line(29)[0]);
    }
}

TEST(CdcGetBackground, NoBackgroundAboveTheDocument)
{
    struct Case {
        const char* what;
        std::function<int(int)> top;
        std::function<bool(int)> dusty;
    };
    const Case cases[] = {
        // Every column's top is 0: none reaches 12 lines.
        {"document on line 5", [](int) { return 5; }, [](int) { return false; }},
        // The right half is 3 lines deep, shallower than the row distance.
        {"right half on line 14", [](int x) { return x < 150 ? 40 : 14; },
         [](int) { return false; }},
        // 100 outliers are more than round(0.3 x 300) = 90.
        {"dust in every third column", [](int) { return 60; }, [](int x) { return x % 3 == 1; }},
    };
    for (const Case& k : cases) {
        const Cut c = CutBackground(Page(1, k.top, k.dusty));
        EXPECT_EQ(CDC_NO_BACKGROUND, c.result) << k.what;
        EXPECT_EQ(0, c.lines) << k.what;
    }
}

// The dusty column's change is seen on line 0, its top 0 lies 49 - 0 > 30
// below its neighbours' mean: an outlier, taken from its left neighbour,
// and the depth stays 49.
TEST(CdcGetBackground, RepairsADustyColumn)
{
    for (int bytes : {1, 3}) {
        const Strip s = Page(
            bytes, [](int) { return 60; }, [](int x) { return x == 100; });
        const Cut c = CutBackground(s);
        ASSERT_EQ(CDC_SUCCESS, c.result) << bytes;
        ASSERT_EQ(49, c.lines);
        std::vector<uint8_t> expected(static_cast<size_t>(kWidth) * bytes);
        for (int y = 0; y < 49; ++y) {
            std::memcpy(expected.data(), s.Pixel(0, y), expected.size());
            std::memcpy(expected.data() + 100 * bytes, s.Pixel(99, y), bytes);
            EXPECT_EQ(0, std::memcmp(expected.data(), c.Line(y), expected.size())) << "line " << y;
        }
    }
}

// A dusty first column takes the first good column's pixels.
TEST(CdcGetBackground, RepairsADustyFirstColumn)
{
    const Strip s = Page(
        1, [](int) { return 60; }, [](int x) { return x == 0; });
    const Cut c = CutBackground(s);
    ASSERT_EQ(CDC_SUCCESS, c.result);
    ASSERT_EQ(49, c.lines);
    for (int y = 0; y < 49; ++y)
        EXPECT_EQ(*s.Pixel(1, y), c.Line(y)[0]) << "line " << y;
}

// Depths 29 and 8 without outliers: 8 lines are copied and mirrored
// upwards from the last one up to the least 12.
TEST(CdcGetBackground, MirrorsAShortStripUpToTheLeastLength)
{
    const Strip s = Page(1, [](int x) { return x < 150 ? 40 : 19; });
    const Cut c = CutBackground(s);
    ASSERT_EQ(CDC_SUCCESS, c.result);
    ASSERT_EQ(12, c.lines);
    const int source[12] = {0, 1, 2, 3, 4, 5, 6, 7, 7, 6, 5, 4};
    for (int y = 0; y < 12; ++y)
        EXPECT_TRUE(SameRow(c, y, s, source[y])) << "line " << y;
}

// An unsupported depth ends as "no background" whenever the least length
// is positive; at 10 dpi it is round(0.4) = 0 and the depth is refused.
TEST(CdcGetBackground, UnsupportedDepth)
{
    const Strip s = Page(1, [](int) { return 40; });
    Cut c = CutBackground(s, 300, 16);
    EXPECT_EQ(CDC_NO_BACKGROUND, c.result);
    EXPECT_EQ(0, c.lines);
    c = CutBackground(s, 10, 16);
    EXPECT_EQ(CDC_NOT_SUPPORTED, c.result);
    EXPECT_EQ(0, c.lines);
    // So is a resolution of 0.
    c = CutBackground(s, 0);
    EXPECT_EQ(CDC_BAD_PARAMETER, c.result);
    EXPECT_EQ(0, c.lines);
}

TEST_F(FailingAllocator, BackgroundStripOutOfMemory)
{
    const Strip s = Page(1, [](int) { return 40; });
    FailAllocation(1);
    const Cut c = CutBackground(s);
    EXPECT_EQ(CDC_NO_BACKGROUND, c.result);
    EXPECT_EQ(0, c.lines);
    EXPECT_EQ(0u, LiveBlocks());
}
