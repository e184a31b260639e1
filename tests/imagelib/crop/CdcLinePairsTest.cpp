// The line-pairs background: the test on drawn stripes, the per-column
// profile and its re-measurement when the stripes have shifted.
#include "CropTestSupport.h"

#include "AllocatorHooks.h"
#include "crop/records/CdcResult.h"
#include "crop/strip/CdcLinePairs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using croptest::Strip;

namespace {

constexpr uint8_t kDark = 60;
constexpr uint8_t kLight = 200;
constexpr uint8_t kPaper = 240;

// Columns alternating dark and light (dark first unless shifted), the
// same on every line.
Strip Stripes(int width, int lines, int bytes = 1, bool shifted = false)
{
    return Strip(width, lines, bytes,
                 [shifted](int x, int, int) { return (x % 2 == 0) != shifted ? kDark : kLight; });
}

int IsLinePairs(const Strip& s, int yDpi, int32_t* flag)
{
    *flag = -1;
    return cdcIsLinePairsBGImage(s.data(), 8, s.bytes, s.width, s.lines, s.step, yDpi, yDpi, flag);
}

std::vector<int32_t> StripeProfile(int width, bool shifted = false)
{
    std::vector<int32_t> p(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x)
        p[x] = (x % 2 == 0) != shifted ? kDark : kLight;
    return p;
}

}  // namespace

// At 300 dpi the test needs round(0.04 x 300) = 12 lines.
TEST(CdcIsLinePairsBGImage, NeedsTwelveLinesAt300Dpi)
{
    int32_t flag;
    EXPECT_EQ(CDC_NO_BACKGROUND, IsLinePairs(Stripes(100, 11), 300, &flag));
    EXPECT_EQ(0, flag);
    EXPECT_EQ(CDC_SUCCESS, IsLinePairs(Stripes(100, 12), 300, &flag));
    EXPECT_EQ(1, flag);
}

TEST(CdcIsLinePairsBGImage, StripesAgainstOtherPatterns)
{
    struct Case {
        const char* what;
        Strip strip;
        int32_t linePairs;
    };
    const Case cases[] = {
        {"grey stripes", Stripes(100, 12), 1},
        {"colour stripes", Stripes(100, 12, 3), 1},
        {"uniform grey", Strip(100, 12, 1, [](int, int, int) { return 128; }), 0},
        // Stripes that also change from line to line are no background.
        {"checkerboard",
         Strip(100, 12, 1, [](int x, int y, int) { return (x + y) % 2 == 0 ? kDark : kLight; }), 0},
        // Blue steps of 54 weigh 54 >> 2 = 13 and -54 >> 2 = -14: half the
        // columns lie above 13. Steps of 50 give 12 and 13: none.
        {"blue 54",
         Strip(100, 12, 3, [](int x, int, int c) { return c == 2 && x % 2 == 1 ? 54 : 0; }), 1},
        {"blue 50",
         Strip(100, 12, 3, [](int x, int, int c) { return c == 2 && x % 2 == 1 ? 50 : 0; }), 0},
    };
    for (const Case& c : cases) {
        int32_t flag;
        EXPECT_EQ(CDC_SUCCESS, IsLinePairs(c.strip, 300, &flag)) << c.what;
        EXPECT_EQ(c.linePairs, flag) << c.what;
    }
}

TEST(CdcIsLinePairsBGImage, RefusesWhatItCannotRead)
{
    const Strip s = Stripes(100, 12);
    int32_t flag = -1;
    EXPECT_EQ(CDC_NOT_SUPPORTED,
              cdcIsLinePairsBGImage(s.data(), 16, 1, 100, 12, s.step, 300, 300, &flag));
    EXPECT_EQ(0, flag);
    EXPECT_EQ(CDC_NOT_SUPPORTED,
              cdcIsLinePairsBGImage(s.data(), 8, 2, 50, 12, s.step, 300, 300, &flag));
    EXPECT_EQ(CDC_BAD_PARAMETER,
              cdcIsLinePairsBGImage(s.data(), 8, 1, 1, 12, s.step, 300, 300, &flag));
    EXPECT_EQ(CDC_BAD_PARAMETER,
              cdcIsLinePairsBGImage(nullptr, 8, 1, 100, 12, s.step, 300, 300, &flag));
    EXPECT_EQ(CDC_BAD_PARAMETER,
              cdcIsLinePairsBGImage(s.data(), 8, 1, 100, 12, s.step, 300, 300, nullptr));
    EXPECT_EQ(CDC_BAD_PARAMETER,
              cdcIsLinePairsBGImage(s.data(), 8, 3, 100, 12, s.step, 300, 300, &flag));
}

TEST_F(FailingAllocator, LinePairsTestOutOfMemory)
{
    const Strip s = Stripes(100, 12);
    int32_t flag = -1;
    FailAllocation(1);
    EXPECT_EQ(CDC_NO_MEMORY, IsLinePairs(s, 300, &flag));
    EXPECT_EQ(0, flag);
    EXPECT_EQ(0u, LiveBlocks());
}

TEST(CdcGetLinePairsBackground, ResolutionAndLines)
{
    const Strip s = Stripes(10, 4);
    std::vector<int32_t> profile(10, 0);
    EXPECT_EQ(CDC_BAD_PARAMETER,
              cdcGetLinePairsBackground(profile.data(), 10, s.data(), 8, 4, s.step, 40, 40, 0, 4));
    // At 50 dpi the window needs round(0.04 x 50) = 2 lines.
    EXPECT_EQ(CDC_NO_BACKGROUND,
              cdcGetLinePairsBackground(profile.data(), 10, s.data(), 8, 1, s.step, 50, 50, 0, 4));
    EXPECT_EQ(CDC_NO_BACKGROUND,
              cdcGetLinePairsBackground(profile.data(), 10, s.data(), 8, 4, s.step, 50, 50, 3, 4));
    EXPECT_EQ(std::vector<int32_t>(10, 0), profile);
    EXPECT_EQ(CDC_NOT_SUPPORTED,
              cdcGetLinePairsBackground(profile.data(), 10, s.data(), 16, 4, s.step, 50, 50, 0, 4));
    EXPECT_EQ(CDC_BAD_PARAMETER,
              cdcGetLinePairsBackground(profile.data(), 10, s.data(), 8, 4, s.step, 50, 50, -1, 4));
    EXPECT_EQ(CDC_BAD_PARAMETER,
              cdcGetLinePairsBackground(profile.data(), 10, s.data(), 24, 4, s.step, 50, 50, 0, 4));
}

// Each entry is the rounded mean over the window of (77 R + 150 G + 29 B
// + 128) >> 8; whatever the profile held before is replaced.
TEST(CdcGetLinePairsBackground, ColumnMeansOverTheWindow)
{
    // Lines 0-1 hold (200, 100, 50), luminance (15400 + 15000 + 1450 + 128)
    // >> 8 = 124; lines 2-4 alternate per column between (10, 20, 30),
    // luminance (770 + 3000 + 870 + 128) >> 8 = 18, and (10, 20, 31), 18
    // as well, and line 5 is white.
    const Strip s(6, 6, 3, [](int x, int y, int c) -> uint8_t {
        static const uint8_t early[3] = {200, 100, 50};
        static const uint8_t late[3] = {10, 20, 30};
        if (y < 2)
            return early[c];
        if (y == 5)
            return 255;
        return static_cast<uint8_t>(late[c] + (c == 2 && x % 2 == 1));
    });
    std::vector<int32_t> profile(6, 999);
    ASSERT_EQ(CDC_SUCCESS,
              cdcGetLinePairsBackground(profile.data(), 6, s.data(), 24, 6, s.step, 50, 50, 2, 3));
    EXPECT_EQ(std::vector<int32_t>(6, 18), profile);
    // Lines 1 to 3: (124 + 18 + 18 + 1) / 3 = 53.
    ASSERT_EQ(CDC_SUCCESS,
              cdcGetLinePairsBackground(profile.data(), 6, s.data(), 24, 6, s.step, 50, 50, 1, 3));
    EXPECT_EQ(std::vector<int32_t>(6, 53), profile);
}

TEST(CdcCompensateLinePairsBg, MatchingStripesKeepTheLearntProfile)
{
    // 100 dpi: the document (paper) begins on line 30.
    const Strip s(120, 60, 1, [](int x, int y, int) {
        return y >= 30 ? kPaper : (x % 2 == 0 ? kDark : kLight);
    });
    const std::vector<int32_t> learnt = StripeProfile(120);
    std::vector<int32_t> copy(120, 7);
    EXPECT_EQ(CDC_SUCCESS, cdcCompensateLinePairsBg(learnt.data(), copy.data(), s.data(), 1, 8, 120,
                                                    60, s.step, 100, 100, 8, 11));
    EXPECT_EQ(learnt, copy);
}

TEST(CdcCompensateLinePairsBg, RefusesShortAndUnreadableStrips)
{
    const Strip s = Stripes(120, 60);
    const std::vector<int32_t> learnt = StripeProfile(120);
    std::vector<int32_t> copy(120, 7);
    EXPECT_EQ(CDC_NO_BACKGROUND, cdcCompensateLinePairsBg(learnt.data(), copy.data(), s.data(), 1,
                                                          8, 120, 60, s.step, 100, 100, 61, 11));
    EXPECT_EQ(CDC_NO_BACKGROUND, cdcCompensateLinePairsBg(nullptr, copy.data(), s.data(), 1, 8, 120,
                                                          60, s.step, 100, 100, 8, 11));
    EXPECT_EQ(CDC_BAD_PARAMETER, cdcCompensateLinePairsBg(learnt.data(), copy.data(), s.data(), 2,
                                                          8, 120, 60, s.step, 100, 100, 8, 11));
    EXPECT_EQ(CDC_BAD_PARAMETER, cdcCompensateLinePairsBg(learnt.data(), copy.data(), s.data(), 1,
                                                          8, 120, 60, s.step, 100, 40, 8, 11));
    EXPECT_EQ(std::vector<int32_t>(120, 7), copy);
}

// At 100 dpi: mismatches summed over 20 lines, 12 of 120 columns enough;
// the document shows as 40 touched columns; at least 14 lines must be
// counted before it; grey strips re-measure from the line the shift is
// found on, colour strips 6 lines later.
TEST(CdcCompensateLinePairsBg, ShiftedStripesAreMeasuredAgain)
{
    const std::vector<int32_t> learnt = StripeProfile(120);
    struct Case {
        const char* what;
        int bytes;
        int documentLine;
        std::vector<int32_t> expected;
    };
    // Colour strips carry stripes 5 levels lighter from line 6 on (a step
    // below the threshold 11), so the profile shows where it was measured.
    std::vector<int32_t> lighter = StripeProfile(120, true);
    for (int32_t& v : lighter)
        v += 5;
    const Case cases[] = {
        {"grey, document on line 40", 1, 40, StripeProfile(120, true)},
        {"colour, document on line 40", 3, 40, lighter},
        // Found on line 0, 10 lines counted when the document begins on
        // line 10: too few, the learnt profile stays.
        {"grey, document on line 10", 1, 10, learnt},
    };
    for (const Case& c : cases) {
        const int documentLine = c.documentLine;
        const Strip s(120, 60, c.bytes, [&](int x, int y, int) {
            if (y >= documentLine)
                return kPaper;
            const int lift = y >= 6 && c.bytes == 3 ? 5 : 0;
            return static_cast<uint8_t>((x % 2 == 1 ? kDark : kLight) + lift);
        });
        std::vector<int32_t> copy(120, 7);
        EXPECT_EQ(CDC_SUCCESS,
                  cdcCompensateLinePairsBg(learnt.data(), copy.data(), s.data(), c.bytes, 8, 120,
                                           60, s.step, 100, 100, 8, 11))
            << c.what;
        EXPECT_EQ(c.expected, copy) << c.what;
    }
}

TEST_F(FailingAllocator, CompensationOutOfMemory)
{
    const Strip s = Stripes(120, 60);
    const std::vector<int32_t> learnt = StripeProfile(120);
    std::vector<int32_t> copy(120, 7);
    for (int n : {1, 2}) {
        FailAllocation(n);
        EXPECT_EQ(CDC_NO_MEMORY, cdcCompensateLinePairsBg(learnt.data(), copy.data(), s.data(), 1,
                                                          8, 120, 60, s.step, 100, 100, 8, 11));
        EXPECT_EQ(0u, LiveBlocks());
    }
}
