// The paper level per channel. Pictures are built from per-channel sample
// lists, so each channel's histogram is known exactly; expected levels
// follow from the rules by hand (smoothed bins worked out with the 1-4-6-4-1
// taps where a case depends on them).
#include "frame/ChannelBackground.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

using Bins = std::vector<std::pair<int, int32_t>>;  // (level, count), in memory order
using Levels = std::array<int32_t, 3>;

std::vector<uint8_t> ChannelSamples(const Bins& bins)
{
    std::vector<uint8_t> samples;
    for (const auto& [level, count] : bins)
        samples.insert(samples.end(), static_cast<size_t>(count), static_cast<uint8_t>(level));
    return samples;
}

// count step x (reach + 1 - |k|) at center + k: a peak rising over reach
// levels on each side.
Bins Triangle(int center, int32_t step, int reach)
{
    Bins bins;
    for (int k = -reach; k <= reach; ++k)
        bins.emplace_back(center + k, step * (reach + 1 - (k < 0 ? -k : k)));
    return bins;
}

Bins JoinBins(std::initializer_list<Bins> parts)
{
    Bins all;
    for (const Bins& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

Levels LevelsOf(const Bins& c0, const Bins& c1, const Bins& c2)
{
    const std::array<std::vector<uint8_t>, 3> channels{ChannelSamples(c0), ChannelSamples(c1), ChannelSamples(c2)};
    EXPECT_EQ(channels[0].size(), channels[1].size());
    EXPECT_EQ(channels[0].size(), channels[2].size());
    const size_t pixels = channels[0].size();
    std::vector<uint8_t> image(pixels * 3);
    for (size_t p = 0; p < pixels; ++p)
        for (size_t c = 0; c < 3; ++c)
            image[p * 3 + c] = channels[c][p];
    Levels out{-1, -1, -1};
    EXPECT_EQ(ACDGetHistgramGrayMax(image.data(), static_cast<int32_t>(pixels), 1, &out[0], &out[1],
                                    &out[2]),
              0);
    return out;
}

struct LevelCase {
    const char* name;
    Bins c0, c1, c2;
    Levels expected;
};

class ChannelLevels : public ::testing::TestWithParam<LevelCase> {};

TEST_P(ChannelLevels, FindsThePaperLevel)
{
    const LevelCase& c = GetParam();
    EXPECT_EQ(LevelsOf(c.c0, c.c1, c.c2), c.expected);
}

// Paper: a triangle rising over nine levels to 1000 at 230 (smoothed 925,
// more than a quarter of any mode below).
const Bins kPaper = Triangle(230, 100, 9);  // 10,000 samples
// Text: a smaller triangle at 40, 750 samples.
const Bins kText = Triangle(40, 30, 4);
// A tall narrow text level that becomes the mode.
const Bins kTallText = {{40, 1200}};
// A dark page: a peak of 25,000 at 60 whose bins step by 2,500, too little
// for a spike.
const Bins kDarkPage = Triangle(60, 2500, 9);

INSTANTIATE_TEST_SUITE_P(
    Cases, ChannelLevels,
    ::testing::Values(
        // Three rising levels only: no peak, the modes are used.
        LevelCase{"Uniform", {{200, 100}}, {{200, 100}}, {{200, 100}}, {200, 200, 200}},
        LevelCase{"UniformPerChannel", {{200, 100}}, {{100, 100}}, {{50, 100}}, {200, 100, 50}},
        LevelCase{"PaperAndText",
                  JoinBins({kText, kPaper}),
                  JoinBins({kText, kPaper}),
                  JoinBins({kText, kPaper}),
                  {230, 230, 230}},
        LevelCase{"PeakWinsOverATallerMode",
                  JoinBins({kPaper, kTallText}),
                  JoinBins({kPaper, kTallText}),
                  JoinBins({kPaper, kTallText}),
                  {230, 230, 230}},
        // One channel without a peak sends all three to their modes.
        LevelCase{"OneChannelWithoutPeak",
                  JoinBins({kPaper, kTallText}),
                  {{200, 11200}},
                  JoinBins({kPaper, kTallText}),
                  {40, 200, 40}},
        // Channel 0's mode 250 rises strictly over 247..250 (0, 125, 500,
        // 750 smoothed) and replaces its peak at 230; level 10 lies outside
        // the mode range.
        LevelCase{"BrightModeOnAStrictRise",
                  JoinBins({kPaper, {{250, 2000}}}),
                  JoinBins({kPaper, {{10, 2000}}}),
                  JoinBins({kPaper, {{10, 2000}}}),
                  {250, 230, 230}},
        // 2,000 at 246 lifts bin 247 (500) above bin 248 (250): no strict
        // rise, the peak stays.
        LevelCase{"BrightModeWithoutAStrictRise",
                  JoinBins({kPaper, {{250, 2000}, {246, 2000}}}),
                  JoinBins({kPaper, {{10, 4000}}}),
                  JoinBins({kPaper, {{10, 4000}}}),
                  {230, 230, 230}},
        // Of equal counts the level that got there first is the mode.
        LevelCase{"ModeTieKeepsTheFirst",
                  {{100, 50}, {150, 50}},
                  {{150, 50}, {100, 50}},
                  {{100, 50}, {150, 50}},
                  {100, 150, 100}},
        // Dark peaks below their modes fall back to the modes ...
        LevelCase{"DarkPeaksBelowModes",
                  JoinBins({Triangle(60, 100, 9), {{100, 1200}}}),
                  JoinBins({Triangle(60, 100, 9), {{100, 1200}}}),
                  JoinBins({Triangle(60, 100, 9), {{100, 1200}}}),
                  {100, 100, 100}},
        // ... dark peaks above them stay.
        LevelCase{"DarkPeaksAboveModes",
                  JoinBins({Triangle(60, 100, 9), {{30, 1200}}}),
                  JoinBins({Triangle(60, 100, 9), {{30, 1200}}}),
                  JoinBins({Triangle(60, 100, 9), {{30, 1200}}}),
                  {60, 60, 60}},
        // Level 0 never becomes a mode; the spike levels, 0, are taken.
        LevelCase{"AllBlack", {{0, 100}}, {{0, 100}}, {{0, 100}}, {0, 0, 0}},
        // Bin 255 above 20,000 is a spike at 255.
        LevelCase{"AllWhiteAboveSpikeCount",
                  {{255, 20001}},
                  {{255, 20001}},
                  {{255, 20001}},
                  {255, 255, 255}},
        LevelCase{
            "AllWhiteAtSpikeCount", {{255, 20000}}, {{255, 20000}}, {{255, 20000}}, {0, 0, 0}},
        // A dark page with a clipped white area answers the white spike.
        LevelCase{"DarkPageWithWhiteSpike",
                  {{40, 5000}, {255, 21000}},
                  {{40, 5000}, {255, 21000}},
                  {{40, 5000}, {255, 21000}},
                  {255, 255, 255}},
        LevelCase{"DarkPageWithoutWhiteSpike",
                  {{40, 5000}, {255, 20000}},
                  {{40, 5000}, {255, 20000}},
                  {{40, 5000}, {255, 20000}},
                  {40, 40, 40}},
        // A spike inside the range (21,000 at 200, both neighbours 0) over
        // a dark page whose peak 60 lies more than 100 below it; at 20,000
        // it is no spike and the peak stays.
        LevelCase{"DarkPeakWithInnerSpike",
                  JoinBins({kDarkPage, {{200, 21000}}}),
                  JoinBins({kDarkPage, {{200, 21000}}}),
                  JoinBins({kDarkPage, {{200, 21000}}}),
                  {200, 200, 200}},
        LevelCase{"DarkPeakWithoutInnerSpike",
                  JoinBins({kDarkPage, {{200, 20000}}}),
                  JoinBins({kDarkPage, {{200, 20000}}}),
                  JoinBins({kDarkPage, {{200, 20000}}}),
                  {60, 60, 60}},
        LevelCase{"NoPixels", {}, {}, {}, {0, 0, 0}}),
    [](const auto& info) { return info.param.name; });

TEST(ChannelLevels, NoRowsReadsNothing)
{
    // Three pixels in memory, but height 0: nothing of them is counted.
    const uint8_t image[9] = {200, 200, 200, 200, 200, 200, 200, 200, 200};
    Levels out{-1, -1, -1};
    EXPECT_EQ(ACDGetHistgramGrayMax(image, 3, 0, &out[0], &out[1], &out[2]), 0);
    EXPECT_EQ(out, (Levels{0, 0, 0}));
}

}  // namespace
