// Gray histogram peaks, widths, smoothing and the three shape tests. The
// histograms are small fixtures; every expected value is worked out by hand
// from the rules (valley distance: first bin below both the peak's count
// and the floor; the left one counts one more).
#include "frame/HistogramPeaks.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

using Histogram = std::array<int32_t, kHistogramLevels>;
using Bins = std::vector<std::pair<int, int32_t>>;  // (level, count)

Histogram Make(const Bins& bins)
{
    Histogram h{};
    for (const auto& [level, count] : bins)
        h[level] = count;
    return h;
}

int32_t Total(const Histogram& h)
{
    int32_t total = 0;
    for (int32_t v : h)
        total += v;
    return total;
}

// ---- HistogramGaussianSmooth ----------------------------------------------

struct SmoothCase {
    const char* name;
    Bins input;
    Bins expected;  // every other bin 0
};

class Smooth : public ::testing::TestWithParam<SmoothCase> {};

TEST_P(Smooth, FiveTapsWithEndsDropped)
{
    Histogram h = Make(GetParam().input);
    EXPECT_EQ(HistogramGaussianSmooth(h.data()), 0);
    EXPECT_EQ(h, Make(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Smooth,
    ::testing::Values(
        SmoothCase{"Middle", {{100, 16}}, {{98, 1}, {99, 4}, {100, 6}, {101, 4}, {102, 1}}},
        SmoothCase{"LevelZeroKeepsOnlyInsideTaps", {{0, 16}}, {{0, 6}, {1, 4}, {2, 1}}},
        SmoothCase{"LevelOneLosesOneTap", {{1, 16}}, {{0, 4}, {1, 6}, {2, 4}, {3, 1}}},
        SmoothCase{"TopEnd", {{255, 16}}, {{253, 1}, {254, 4}, {255, 6}}},
        // 15 x 6 / 16 = 5.6 and 15 x 4 / 16 = 3.75 are truncated; 15 / 16 is 0.
        SmoothCase{"Truncates", {{100, 15}}, {{99, 3}, {100, 5}, {101, 3}}},
        // Computed from the old values: 16 at 100 and 101 overlap.
        SmoothCase{"FromOldValues",
                   {{100, 16}, {101, 16}},
                   {{98, 1}, {99, 5}, {100, 10}, {101, 10}, {102, 5}, {103, 1}}}),
    [](const auto& info) { return info.param.name; });

// ---- SumHistorgram --------------------------------------------------------

TEST(SumHistorgram, AddsEveryBinAndTheTotal)
{
    const Histogram block = Make({{0, 2}, {128, 3}, {255, 5}});
    Histogram sum = Make({{0, 1}, {255, 1}, {7, 9}});
    int32_t sumTotal = 11;
    EXPECT_EQ(SumHistorgram(block.data(), 10, sum.data(), &sumTotal), 0);
    EXPECT_EQ(sum, Make({{0, 3}, {7, 9}, {128, 3}, {255, 6}}));
    EXPECT_EQ(sumTotal, 21);
}

// ---- LFGetGrayLevelHistorgram ---------------------------------------------

struct Peaks {
    int32_t darkLevel, darkCount, brightLevel, brightCount;
    bool operator==(const Peaks& o) const
    {
        return darkLevel == o.darkLevel && darkCount == o.darkCount &&
               brightLevel == o.brightLevel && brightCount == o.brightCount;
    }
};

std::ostream& operator<<(std::ostream& os, const Peaks& p)
{
    return os << "dark (" << p.darkLevel << ", " << p.darkCount << ") bright (" << p.brightLevel
              << ", " << p.brightCount << ")";
}

struct BlockPeaks {
    Peaks peaks;
    Histogram hist{};
    int32_t total = 0;
};

// The samples in order as one row inside a frame of 1s that the rectangle
// leaves out (stride wider than the row, one row above).
BlockPeaks PeaksOfRow(const std::vector<uint8_t>& samples, Histogram hist = {}, int32_t total = 0)
{
    const int32_t width = static_cast<int32_t>(samples.size());
    const int32_t stride = width + 3;
    std::vector<uint8_t> image(static_cast<size_t>(stride) * 3, 1);
    std::copy(samples.begin(), samples.end(), image.begin() + stride + 1);
    BlockPeaks r{{-1, -1, -1, -1}, hist, total};
    EXPECT_EQ(LFGetGrayLevelHistorgram(image.data(), stride, 3, 1, 1, width, 1, r.hist.data(),
                                       &r.total, &r.peaks.darkLevel, &r.peaks.darkCount,
                                       &r.peaks.brightLevel, &r.peaks.brightCount),
              0);
    return r;
}

std::vector<uint8_t> Samples(const Bins& bins)
{
    std::vector<uint8_t> samples;
    for (const auto& [level, count] : bins)
        samples.insert(samples.end(), static_cast<size_t>(count), static_cast<uint8_t>(level));
    return samples;
}

TEST(LFGetGrayLevelHistorgram, BlockOfOneLevelHasOnlyABrightPeak)
{
    // A 4 x 3 rectangle of 200s inside a 7-wide image of 9s.
    const int32_t stride = 7;
    std::vector<uint8_t> image(static_cast<size_t>(stride) * 5, 9);
    for (int y = 1; y <= 3; ++y)
        for (int x = 2; x <= 5; ++x)
            image[static_cast<size_t>(y * stride + x)] = 200;
    Histogram hist{};
    int32_t total = 0;
    Peaks p{-1, -1, -1, -1};
    LFGetGrayLevelHistorgram(image.data(), stride, 5, 2, 1, 5, 3, hist.data(), &total, &p.darkLevel,
                             &p.darkCount, &p.brightLevel, &p.brightCount);
    EXPECT_EQ(p, (Peaks{0, 0, 200, 12}));
    EXPECT_EQ(hist, Make({{200, 12}}));
    EXPECT_EQ(total, 12);
}

TEST(LFGetGrayLevelHistorgram, AccumulatesAndCountsTheAccumulatedBin)
{
    const BlockPeaks r = PeaksOfRow({200, 200, 30}, Make({{200, 7}, {50, 5}}), 12);
    EXPECT_EQ(r.hist, Make({{200, 9}, {50, 5}, {30, 1}}));
    EXPECT_EQ(r.total, 15);
    EXPECT_EQ(r.peaks, (Peaks{30, 1, 200, 9}));
}

struct PeakCase {
    const char* name;
    Bins samples;  // written in this order
    Peaks expected;
};

class PeakSearch : public ::testing::TestWithParam<PeakCase> {};

TEST_P(PeakSearch, FindsDarkAndBrightPeaks)
{
    EXPECT_EQ(PeaksOfRow(Samples(GetParam().samples)).peaks, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PeakSearch,
    ::testing::Values(
        // Each side's tie goes to the level that reached the count last.
        PeakCase{"TiesGoToTheLastLevel", {{150, 1}, {10, 1}, {160, 1}, {20, 1}}, {20, 1, 160, 1}},
        PeakCase{"Level128IsDark", {{128, 2}, {129, 1}}, {128, 2, 129, 1}},
        PeakCase{"EmptyBlock", {}, {0, 0, 0, 0}},
        // No dark sample: an isolated level of 122..255 below the bright
        // count becomes the dark peak; a later one only with a greater count.
        PeakCase{"DarkFallback", {{200, 10}, {150, 3}}, {150, 3, 200, 10}},
        PeakCase{"DarkFallbackGreaterLater", {{200, 10}, {150, 3}, {180, 5}}, {180, 5, 200, 10}},
        PeakCase{
            "DarkFallbackEqualNeighbourBlocks", {{200, 10}, {150, 3}, {154, 3}}, {0, 0, 200, 10}},
        PeakCase{"DarkFallbackSevenApartDoesNotBlock",
                 {{200, 10}, {150, 3}, {157, 3}},
                 {150, 3, 200, 10}},
        PeakCase{"DarkFallbackNeedsBelowBrightCount", {{200, 10}, {150, 10}}, {0, 0, 150, 10}},
        // Past level 255 there is no neighbour to block the level.
        PeakCase{"DarkFallbackAtTheTopEnd", {{200, 10}, {255, 2}}, {255, 2, 200, 10}},
        // No bright sample: the search runs from 122 down to 6 below the
        // dark count.
        PeakCase{"BrightFallback", {{50, 10}, {100, 3}}, {50, 10, 100, 3}},
        PeakCase{"BrightFallbackReachesLevel6", {{50, 10}, {6, 2}}, {50, 10, 6, 2}},
        PeakCase{"BrightFallbackStopsAtLevel6", {{50, 10}, {5, 2}}, {50, 10, 0, 0}},
        PeakCase{"BrightFallbackStartsAt122", {{123, 2}, {50, 10}}, {50, 10, 0, 0}}),
    [](const auto& info) { return info.param.name; });

// ---- LFCalculateWidthOfTwoPeak --------------------------------------------

struct WidthCase {
    const char* name;
    Bins bins;
    int32_t total;
    int32_t darkLevel, darkCount, brightLevel, brightCount;
    int32_t darkWidth, brightWidth;  // -7 where the outputs stay unwritten
};

class PeakWidth : public ::testing::TestWithParam<WidthCase> {};

TEST_P(PeakWidth, ClosesEachSideByItsRule)
{
    const WidthCase& c = GetParam();
    const Histogram h = Make(c.bins);
    int32_t darkWidth = -7, brightWidth = -7;
    EXPECT_EQ(LFCalculateWidthOfTwoPeak(h.data(), c.total, c.darkLevel, c.darkCount, c.brightLevel,
                                        c.brightCount, &darkWidth, &brightWidth),
              0);
    EXPECT_EQ(darkWidth, c.darkWidth);
    EXPECT_EQ(brightWidth, c.brightWidth);
}

INSTANTIATE_TEST_SUITE_P(Cases, PeakWidth,
                         ::testing::Values(
                             // floor 2: the bright sides close at 197 (4) and 203 (3).
                             WidthCase{"DarkLevelZeroIsAbsent",
                                       {{198, 10}, {199, 50}, {200, 1000}, {201, 50}, {202, 10}},
                                       1120,
                                       0,
                                       0,
                                       200,
                                       1000,
                                       0,
                                       7},
                             // floor 5: a bin of exactly 5 closes a dark side but not a bright one.
                             WidthCase{
                                 "FloorIsInclusiveForDarkStrictForBright",
                                 {{39, 5}, {40, 500}, {41, 5}, {199, 5}, {200, 1000}, {201, 5}},
                                 2000,
                                 40,
                                 500,
                                 200,
                                 1000,
                                 3,
                                 5},
                             // Between the peaks the bins stay high: the dark right side closes
                             // at 104 past the bright peak, the bright left side at 99 below the
                             // dark one, both with 100.
                             WidthCase{"SidesPastTheOtherPeak",
                                       {{100, 500}, {101, 400}, {102, 1000}, {103, 300}},
                                       2200,
                                       100,
                                       500,
                                       102,
                                       1000,
                                       102,
                                       102},
                             // floor 5: bin 60 is at the floor but not below the peak's count 4,
                             // so the dark left side closes one level further.
                             WidthCase{"BelowThePeaksCount",
                                       {{60, 4}, {61, 4}, {62, 2}, {200, 900}},
                                       2000,
                                       61,
                                       4,
                                       200,
                                       900,
                                       3 + 1,
                                       2 + 1},
                             // The bright right side would step to 256: it never closes.
                             WidthCase{"BrightPeakAt255LeavesOutputs",
                                       {{40, 500}, {255, 1000}},
                                       1500,
                                       40,
                                       500,
                                       255,
                                       1000,
                                       -7,
                                       -7},
                             // The dark left side would step below 0 before meeting the floor.
                             WidthCase{"DarkLeftBelowZeroLeavesOutputs",
                                       {{0, 50}, {1, 50}, {2, 50}, {3, 100}, {200, 900}},
                                       1000,
                                       3,
                                       100,
                                       200,
                                       900,
                                       -7,
                                       -7}),
                         [](const auto& info) { return info.param.name; });

// ---- CheckHistorgramIsSymmetry --------------------------------------------

struct SymmetryCase {
    const char* name;
    Bins bins;
    int32_t callerRight, callerLeft;
    int32_t result, right, left;
};

class Symmetry : public ::testing::TestWithParam<SymmetryCase> {};

TEST_P(Symmetry, ComparesValleyDistances)
{
    const SymmetryCase& c = GetParam();
    const Histogram h = Make(c.bins);
    int32_t result = -1, right = c.callerRight, left = c.callerLeft;
    EXPECT_EQ(CheckHistorgramIsSymmetry(h.data(), Total(h), &result, &right, &left), 0);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(right, c.right);
    EXPECT_EQ(left, c.left);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Symmetry,
    ::testing::Values(
        // 371 x 0.0027 = 1.0017: floor 1, valleys next to the peak.
        SymmetryCase{"FloorOne", {{100, 371}}, -1, -1, 1, 1, 2},
        // 370 x 0.0027 = 0.999: floor 0, no bin is below it.
        SymmetryCase{"FloorZero", {{100, 370}}, -1, -1, 0, 155, 101},
        // Tail of 8 levels on the right: 9 against 2.
        SymmetryCase{"LopsidedPeak",
                     {{100, 1000},
                      {101, 500},
                      {102, 500},
                      {103, 500},
                      {104, 500},
                      {105, 500},
                      {106, 500},
                      {107, 500},
                      {108, 500}},
                     -1,
                     -1,
                     0,
                     9,
                     2},
        // Main peak at level 0: the left side keeps the caller's value and
        // takes part in the comparison.
        SymmetryCase{"MainAtZeroUsesCallersLeftNear", {{0, 1000}}, -1, 5, 1, 1, 5},
        SymmetryCase{"MainAtZeroUsesCallersLeftFar", {{0, 1000}}, -1, 6, 0, 1, 6}),
    [](const auto& info) { return info.param.name; });

// ---- CheckHistorgramIsDocOnly ---------------------------------------------

struct DocCase {
    const char* name;
    Bins bins;
    int32_t result;
};

class DocOnly : public ::testing::TestWithParam<DocCase> {};

TEST_P(DocOnly, Decides)
{
    const Histogram h = Make(GetParam().bins);
    int32_t result = -1;
    EXPECT_EQ(CheckHistorgramIsDocOnly(h.data(), Total(h), &result), 0);
    EXPECT_EQ(result, GetParam().result);
}

Bins Flat(int first, int last, int32_t count)
{
    Bins bins;
    for (int level = first; level <= last; ++level)
        bins.emplace_back(level, count);
    return bins;
}

Bins Join(std::initializer_list<Bins> parts)
{
    Bins all;
    for (const Bins& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DocOnly,
    ::testing::Values(
        DocCase{"PaperOnly", {{200, 1000}}, 1}, DocCase{"PaperAndInk", {{40, 300}, {200, 1000}}, 1},
        // A mid-gray main peak needs a strong second peak.
        DocCase{"MidGrayAlone", {{100, 1000}}, 0},
        DocCase{"MidGrayWithStrongSecond", {{100, 1000}, {200, 151}}, 1},
        DocCase{"MidGrayWithWeakSecond", {{100, 1000}, {200, 150}}, 0},
        // Outside mid-gray the second peak must stay below half the main.
        DocCase{"SecondAtHalfOfMain", {{40, 500}, {200, 1000}}, 0},
        // Within ten levels of the bright end a spike is never a peak: the
        // main peak stays level 0 with count 0.
        DocCase{"SpikeAt250", {{250, 1000}}, 0},
        // Ten lower levels follow 245 inside the histogram, nine follow 246.
        DocCase{"PeakAt245", {{245, 1000}}, 1}, DocCase{"SpikeAt246", {{246, 1000}}, 0},
        DocCase{"ThirdPeak", {{40, 300}, {120, 250}, {200, 1000}}, 0},
        // A third peak above trunc(0.15 x 1000) = 150 counts even below
        // half the second (200).
        DocCase{"ThirdPeakAboveShareOfMain", {{40, 400}, {120, 160}, {200, 1000}}, 0},
        // A third peak within 20 levels of the second does not count.
        DocCase{"ThirdPeakCloseToSecond", {{40, 300}, {60, 250}, {200, 1000}}, 1},
        // Paper around a one-higher bin at 200: distances 27 + 26 are not
        // narrow, 26 + 25 are.
        DocCase{"PaperTooWide", Join({Flat(175, 225, 20), {{200, 21}}}), 0},
        DocCase{"PaperNarrowEnough", Join({Flat(176, 224, 20), {{200, 21}}}), 1},
        // A plateau peaks at its first level: 2 against 30 is lopsided.
        DocCase{"LopsidedPaper", Flat(150, 179, 20), 0},
        // Ink 2 + 10 wide against paper 2 + 1 is within the slack of 9;
        // 2 + 11 is not.
        DocCase{"InkWiderThanPaperWithinSlack", Join({Flat(30, 39, 30), {{200, 1000}}}), 1},
        DocCase{"InkWiderThanPaperBeyondSlack", Join({Flat(30, 40, 30), {{200, 1000}}}), 0}),
    [](const auto& info) { return info.param.name; });

// ---- CheckHistorgramIsDoc -------------------------------------------------

class Doc : public ::testing::TestWithParam<DocCase> {};

TEST_P(Doc, Decides)
{
    const Histogram h = Make(GetParam().bins);
    int32_t result = -1;
    EXPECT_EQ(CheckHistorgramIsDoc(h.data(), Total(h), &result), 0);
    EXPECT_EQ(result, GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Doc,
    ::testing::Values(DocCase{"PaperOnly", {{200, 1000}}, 1},
                      // A rival peak above trunc(0.35 x 1000) = 350.
                      DocCase{"RivalAtLimit", {{40, 350}, {200, 1000}}, 1},
                      DocCase{"RivalAboveLimit", {{40, 351}, {200, 1000}}, 0},
                      // 80 levels: 80 + 2 is too wide.
                      DocCase{"WidePeak", Flat(150, 229, 20), 0},
                      // A right tail above half the peak: lopsided with wide halves.
                      DocCase{"RightTailAboveHalf", Join({{{150, 1000}}, Flat(151, 180, 600)}), 0},
                      // The same tail below half the peak: the half widths are narrow.
                      DocCase{"RightTailBelowHalf", Join({{{150, 1000}}, Flat(151, 180, 400)}), 1},
                      // The mirror of the first tail: the left half distance counts only
                      // before the valley, and there it is never met, so lh = 0.
                      DocCase{"LeftTailAboveHalf", Join({Flat(70, 99, 600), {{100, 1000}}}), 1},
                      // A dark main peak with two other peaks above trunc(0.008 x total)
                      // = 8 is a picture; one is allowed, and a bright main allows both.
                      DocCase{"DarkMainTwoOthers", {{40, 1000}, {120, 50}, {200, 50}}, 0},
                      DocCase{"DarkMainOneOther", {{40, 1000}, {200, 50}}, 1},
                      DocCase{"DarkMainSmallOthers", {{40, 1000}, {120, 8}, {200, 8}}, 1},
                      DocCase{"BrightMainTwoOthers", {{40, 50}, {120, 50}, {200, 1000}}, 1}),
    [](const auto& info) { return info.param.name; });

}  // namespace
