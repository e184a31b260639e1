// Levels and thresholds of drawn background strips. The expected values
// follow the searches by hand: on a flat background no edge is ever found,
// so the first round keeps the horizontal steps and looks once more at
// threshold 9, where it converges at once (count 0) with 9 plus the
// margin of the class (9 below 97, 7 up to 160, 10 above).
#include "CropTestSupport.h"

#include "AllocatorHooks.h"
#include "ScannerPage.h"
#include "crop/records/CdcResult.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

using croptest::Strip;

namespace {

using Measured = croptest::MeasuredBackground;

Measured Measure(const Strip& s, int dpi, int useLum = 1, int useChr = 0, int detectSide = 0)
{
    return croptest::MeasureBackground(s.data(), s.Bits(), s.width, s.lines, s.step, dpi, useLum,
                                       useChr, detectSide);
}

Strip Flat(int level, int bytes = 1, int width = 300, int lines = 36)
{
    return Strip(width, lines, bytes, [level](int, int, int) { return level; });
}

}  // namespace

TEST(CdcGetBackgroundValue, FlatBackgroundsOfEachClass)
{
    struct Case {
        int level;
        int lumDiff;      // without side detection
        int sideLumDiff;  // with it: the base itself
    };
    // Black (ceiling 28): base 18, min(28, 18 + 2) = 20; dark and grey
    // alike (grey's ceiling 26); 130: base 16, + 3; 200: base 19, + 5.
    for (const Case& c : {Case{10, 20, 18}, Case{45, 20, 18}, Case{80, 20, 18}, Case{130, 19, 16},
                          Case{200, 24, 19}}) {
        for (int side : {0, 1}) {
            const Measured m = Measure(Flat(c.level), 300, 1, 0, side);
            ASSERT_EQ(CDC_SUCCESS, m.result) << c.level;
            const int lumDiff = side != 0 ? c.sideLumDiff : c.lumDiff;
            EXPECT_EQ(1, m.v.DoDetectHorizontal) << c.level;
            EXPECT_EQ(c.level, m.v.backgroundVal);
            EXPECT_EQ(c.level, m.v.backgroundValL);
            EXPECT_EQ(c.level, m.v.backgroundValR);
            EXPECT_EQ(lumDiff, m.v.BackgroundLumDiff) << c.level << " side " << side;
            EXPECT_EQ(lumDiff + 5, m.v.BackgroundLumVDiff) << c.level << " side " << side;
            EXPECT_EQ(15, m.v.BackgroundChrDiff);
        }
    }
}

// Vertical stripes 4 pixels wide (20 and 60) at 100 dpi: the horizontal
// steps add thousands of edges that the vertical ones (none) do not see,
// so the search drops them in its first round and converges at 10 with
// candidate 13: base 17, min(28, 19) = 19, max(10, 13 + 5) = 18.
TEST(CdcGetBackgroundValue, StripesDropTheHorizontalSteps)
{
    const Strip s(200, 40, 1, [](int x, int, int) { return (x / 4) % 2 == 0 ? 20 : 60; });
    const Measured m = Measure(s, 100, 0);
    ASSERT_EQ(CDC_SUCCESS, m.result);
    EXPECT_EQ(0, m.v.DoDetectHorizontal);
    EXPECT_EQ(19, m.v.BackgroundLumDiff);
    EXPECT_EQ(18, m.v.BackgroundLumVDiff);
}

// Side levels over 20 sample columns: the left 60 pixels (20 samples at
// 300 dpi) are 100, the rest 130, the mean (20 x 100 + 80 x 130) / 100 =
// 124. The step between them gives 2 x 10 edges in the side region, no
// more than M1 = 20: the search converges at 9, base 16.
TEST(CdcGetBackgroundValue, SideLevels)
{
    const Strip s(300, 36, 1, [](int x, int, int) { return x < 60 ? 100 : 130; });
    const Measured m = Measure(s, 300, 1, 0, 1);
    ASSERT_EQ(CDC_SUCCESS, m.result);
    EXPECT_EQ(124, m.v.backgroundVal);
    EXPECT_EQ(100, m.v.backgroundValL);
    EXPECT_EQ(130, m.v.backgroundValR);
    EXPECT_EQ(1, m.v.DoDetectHorizontal);
    EXPECT_EQ(16, m.v.BackgroundLumDiff);
    EXPECT_EQ(21, m.v.BackgroundLumVDiff);
}

// A flat colour of chrominance magnitude c marks every inner sample up to
// threshold c - 1 and none from c on; the search stops one threshold after
// the count fell to 0 (c + 1), so BackgroundChrDiff = c + 4. Up to 8 it
// stops at 9 (12); a colour marked at every threshold gives 25.
TEST(CdcGetBackgroundValue, ChrominanceThreshold)
{
    struct Case {
        int r, g, b;
        int chrDiff;
    };
    int blue = 100;
    while (croptest::ChromaMagnitude(100, 100, blue) < 15)
        ++blue;
    const int c = croptest::ChromaMagnitude(100, 100, blue);
    ASSERT_GE(c, 15);
    ASSERT_LE(c, 17);
    ASSERT_GT(croptest::ChromaMagnitude(200, 40, 40), 21);
    for (const Case& k :
         {Case{128, 128, 128, 12}, Case{100, 100, blue, c + 4}, Case{200, 40, 40, 25}}) {
        const Strip s(300, 36, 3, [&](int, int, int ch) {
            return ch == 0 ? k.r : ch == 1 ? k.g : k.b;
        });
        const Measured m = Measure(s, 300, 1, 1);
        ASSERT_EQ(CDC_SUCCESS, m.result);
        EXPECT_EQ(k.chrDiff, m.v.BackgroundChrDiff) << k.r << "," << k.g << "," << k.b;
    }
    // Grey strips and colour strips without the chrominance flag keep 15.
    EXPECT_EQ(15, Measure(Flat(100), 300, 1, 1).v.BackgroundChrDiff);
    const Strip red(300, 36, 3, [](int, int, int ch) { return ch == 0 ? 200 : 40; });
    EXPECT_EQ(15, Measure(red, 300, 1, 0).v.BackgroundChrDiff);
}

// Noisy backgrounds of each class cut from the top of scanner pages.
TEST(CdcGetBackgroundValue, NoisyBackgroundsKeepTheirLevel)
{
    namespace levels = qtxtest::background_level;
    for (int components : {1, 3}) {
        for (int level : {levels::kBlack, levels::kDark, levels::kGrey, levels::kLight}) {
            qtxtest::ScannerPageSpec spec;
            spec.pageWidthInch = 4.0;
            spec.pageHeightInch = 3.0;
            spec.docWidthInch = 3.0;
            spec.docHeightInch = 2.0;
            spec.docCentreXInch = 2.0;
            spec.docCentreYInch = 1.7;
            spec.components = components;
            spec.backgroundLevel = level;
            spec.sensorNoise = 6;
            spec.seed = static_cast<uint64_t>(level * 10 + components);
            const qtxtest::ScannerPage page = qtxtest::MakeScannerPage(spec);
            const int step = page.image.width * components;
            const int lines = 45;  // 0.3 inch at 150 dpi, above the document
            const Measured m =
                croptest::MeasureBackground(page.image.pixels.data(), 8 * components,
                                            page.image.width, lines, step, 150, 1, 1, 1);
            ASSERT_EQ(CDC_SUCCESS, m.result) << spec.Describe();
            EXPECT_LE(std::abs(m.v.backgroundVal - level), 1) << spec.Describe();
            EXPECT_LE(std::abs(m.v.backgroundValL - level), 1) << spec.Describe();
            EXPECT_LE(std::abs(m.v.backgroundValR - level), 1) << spec.Describe();
        }
    }
}

TEST(CdcGetBackgroundValue, TooSmallOrUnreadable)
{
    // Two pixels at 300 dpi make no sample: success with the start values.
    Measured m = Measure(Flat(50, 1, 2), 300);
    EXPECT_EQ(CDC_SUCCESS, m.result);
    EXPECT_EQ(255, m.v.backgroundVal);
    EXPECT_EQ(20, m.v.BackgroundLumDiff);
    EXPECT_EQ(20, m.v.BackgroundLumVDiff);
    EXPECT_EQ(15, m.v.BackgroundChrDiff);
    EXPECT_EQ(1, m.v.DoDetectHorizontal);
    // A resolution of 0 is a scale the sampler refuses.
    m = Measure(Flat(50), 0);
    EXPECT_EQ(CDC_BAD_PARAMETER, m.result);
    EXPECT_EQ(255, m.v.backgroundVal);
}

TEST_F(FailingAllocator, BackgroundValueOutOfMemory)
{
    const Strip s = Flat(100, 3);
    FailAllocation(1);
    const Measured m = Measure(s, 300, 1, 1);
    EXPECT_EQ(CDC_NO_MEMORY, m.result);
    EXPECT_EQ(255, m.v.backgroundVal);
    EXPECT_EQ(0u, LiveBlocks());
}
