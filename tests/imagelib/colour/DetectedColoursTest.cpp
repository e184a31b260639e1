// Judgements on detected colours: shading and classification against the
// paper, the light neutral, the dominant class, one hue's selection and the
// dominant-colour filter's hue. Records are made by hand; their chroma and
// bounds follow the detection's definitions, computed here on their own.
#include "colour/dropout/ColorShading.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace dropout;

namespace {

constexpr PaperColour kWhiteSheet{255, 255, 255};
constexpr PaperColour kCreamSheet{230, 220, 180};
constexpr int32_t kRange = 20;  // the detection's colour range

// A detected colour as the detection reports it: L, C1, C2, hue ratio and
// bounds of +- kRange (upper bound + 1, at most 256).
BGPColorOfInterest Found(int r, int g, int b, int32_t area, int32_t kind, int32_t label)
{
    BGPColorOfInterest c{};
    c.lLabel = label;
    c.lGroup = label;
    c.lType = kind;
    c.lAreaPercent = area;
    c.byR = static_cast<uint8_t>(r);
    c.byG = static_cast<uint8_t>(g);
    c.byB = static_cast<uint8_t>(b);
    c.lL = (r + g + b) / 3;
    c.lC1 = (r - b) / 2 + 128;
    c.lC2 = (2 * g - r - b) / 4 + 128;
    c.lHueRatio = 100 * c.lC1 / c.lC2;
    c.lLMin = std::max(c.lL - kRange, 0);
    c.lC1Min = std::max(c.lC1 - kRange, 0);
    c.lC2Min = std::max(c.lC2 - kRange, 0);
    c.lLMax = std::min(c.lL + kRange + 1, 256);
    c.lC1Max = std::min(c.lC1 + kRange + 1, 256);
    c.lC2Max = std::min(c.lC2 + kRange + 1, 256);
    return c;
}

DetectedJudgement Judge(std::vector<BGPColorOfInterest>& colours, const PaperColour& paper)
{
    return JudgeDetectedColours(colours.data(), static_cast<int32_t>(colours.size()), paper);
}

TEST(DetectedColours, PaperColourOnNeutralPaperIsNeutralAndUnclassed)
{
    // White on white: C1 = C2 = 128, ratio 100 (near-grey), spreads 0.
    std::vector<BGPColorOfInterest> colours = {Found(255, 255, 255, 60, 2, 1),
                                               Found(250, 250, 250, 20, 0, 2)};
    const DetectedJudgement j = Judge(colours, kWhiteSheet);
    EXPECT_EQ(j.paperKind, kPaperNeutral);
    EXPECT_EQ(j.dominantClass, kClassNone);
    EXPECT_EQ(colours[0].lType, 2);  // a near-grey kind stays
    EXPECT_EQ(colours[1].lType, kClassNone);
    EXPECT_EQ(colours[0].byR, 255);  // nothing greyed on neutral paper
    EXPECT_EQ(j.lightNeutralLabel, kNoLightNeutral);
}

TEST(DetectedColours, PaperColourOnTintedPaperIsGreyedAndNeverSelected)
{
    std::vector<BGPColorOfInterest> colours = {Found(230, 220, 180, 60, 1, 1)};
    const DetectedJudgement j = Judge(colours, kCreamSheet);
    // (230 + 220 + 180) / 3 = 210.
    EXPECT_EQ(colours[0].byR, 210);
    EXPECT_EQ(colours[0].byB, 210);
    EXPECT_EQ(colours[0].lType, kClassGrey);
    EXPECT_EQ(j.dominantClass, kClassNone);
    for (ACDColorClass hue : {kClassRed, kClassGreen, kClassBlue})
        EXPECT_EQ(SelectHueColours(colours.data(), 1, hue).count, 0);
}

TEST(DetectedColours, LightGreyBecomesTheLightNeutral)
{
    // (200, 200, 200) lies 55 from white in every channel, G >= 160.
    std::vector<BGPColorOfInterest> colours = {Found(30, 30, 30, 50, 2, 4),
                                               Found(200, 200, 200, 30, 2, 7),
                                               Found(190, 190, 190, 10, 2, 9)};
    const DetectedJudgement j = Judge(colours, kWhiteSheet);
    EXPECT_EQ(j.lightNeutralLabel, 7);  // the first one only; dark grey fails G
    EXPECT_EQ(j.dominantClass, kClassNone);

    // As large as 80 % of the foreground, or close to the paper: no light
    // neutral.
    std::vector<BGPColorOfInterest> large = {Found(200, 200, 200, 80, 2, 7)};
    EXPECT_EQ(Judge(large, kWhiteSheet).lightNeutralLabel, kNoLightNeutral);
    std::vector<BGPColorOfInterest> near = {Found(240, 240, 240, 30, 2, 7)};
    EXPECT_EQ(Judge(near, kWhiteSheet).lightNeutralLabel, kNoLightNeutral);
}

TEST(DetectedColours, HueOfThePaperIsGreyedOnTintedPaper)
{
    // Pink paper (255, 230, 230): red exceeds both by 25 (kind 1), loose
    // road; the paper chroma (140, 121) lies outside red's box.
    const PaperColour pink{255, 230, 230};
    ASSERT_EQ(PaperKindOf(pink), kPaperRed);
    std::vector<BGPColorOfInterest> colours = {Found(200, 30, 30, 40, 1, 1),
                                               Found(30, 160, 40, 20, 1, 2)};
    const DetectedJudgement j = Judge(colours, pink);
    EXPECT_EQ(colours[0].lType, kClassGrey);
    EXPECT_EQ(colours[0].byR, 86);
    EXPECT_EQ(colours[1].lType, kClassGreen);
    EXPECT_EQ(j.dominantClass, kClassGreen);
    EXPECT_EQ(j.greenArea, 20);
    EXPECT_EQ(j.redArea, 0);

    // The same red on white paper is red.
    std::vector<BGPColorOfInterest> onWhite = {Found(200, 30, 30, 40, 1, 1)};
    EXPECT_EQ(Judge(onWhite, kWhiteSheet).dominantClass, kClassRed);
    EXPECT_EQ(onWhite[0].lType, kClassRed);
}

TEST(DetectedColours, ClassesByRegionChannelAndArea)
{
    const struct {
        BGPColorOfInterest colour;
        int32_t cls;
    } cases[] = {
        {Found(200, 30, 30, 10, 1, 1), kClassRed},      // C1 213, C2 85
        {Found(50, 10, 10, 10, 1, 1), kClassNone},      // red box, R below 60, dark
        {Found(30, 160, 40, 10, 1, 1), kClassGreen},    // C1 123, C2 190
        {Found(30, 60, 200, 10, 1, 1), kClassBlue},     // C1 43, C2 101
        {Found(200, 170, 120, 10, 1, 1), kClassOther},  // C1 168, C2 133: no box
        {Found(200, 40, 200, 10, 1, 1), kClassOther},   // C1 128, C2 48: no box
        {Found(40, 20, 50, 10, 1, 1), kClassNone},      // C1 123, C2 116: no box, dark
        // Near-grey, kind 1: the dominance rule (G ahead); kind 0 whose
        // channel spreads reach 20: no class.
        {Found(100, 120, 95, 10, 1, 1), kClassGreen},
        {Found(100, 120, 95, 10, 0, 1), kClassNone},
        {Found(130, 125, 120, 10, 1, 1), kClassRed},
        // Dark, its channels parting by 20, a fifth of its largest (grey
        // 86): black ink under a cast, no class. One more level of red
        // parts them by more: C1 138, C2 123, ratio 112, no box.
        {Found(100, 80, 80, 10, 1, 1), kClassNone},
        {Found(101, 80, 80, 10, 1, 1), kClassOther},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colour.byR * 1000000 + c.colour.byG * 1000 + c.colour.byB);
        std::vector<BGPColorOfInterest> one = {c.colour};
        const DetectedJudgement j = Judge(one, kWhiteSheet);
        EXPECT_EQ(one[0].lType, c.cls);
        EXPECT_EQ(j.dominantClass, c.cls);
    }

    // Classification ends at the first area below 2.
    std::vector<BGPColorOfInterest> tail = {Found(30, 60, 200, 1, 1, 1),
                                            Found(200, 30, 30, 5, 1, 2)};
    const DetectedJudgement j = Judge(tail, kWhiteSheet);
    EXPECT_EQ(j.dominantClass, kClassNone);
    EXPECT_EQ(tail[1].lType, 1);
}

TEST(DetectedColours, AHueCloseInAreaOvertakesTheOtherClass)
{
    for (const int32_t blueArea : {16, 15}) {
        SCOPED_TRACE(blueArea);
        std::vector<BGPColorOfInterest> colours = {Found(200, 170, 120, 20, 1, 1),
                                                   Found(30, 60, 200, blueArea, 1, 2)};
        const DetectedJudgement j = Judge(colours, kWhiteSheet);
        // 20 - 16 = 4 is less than 5 below; 20 - 15 = 5 is not.
        EXPECT_EQ(j.dominantClass, blueArea == 16 ? kClassBlue : kClassOther);
        EXPECT_EQ(j.blueArea, blueArea);
    }
}

TEST(DetectedColours, SelectionTakesStrongColoursOfTheHueFirst)
{
    std::vector<BGPColorOfInterest> colours = {
        Found(30, 60, 200, 30, 1, 1), Found(200, 30, 30, 20, 1, 2), Found(70, 10, 5, 10, 1, 3),
        Found(160, 40, 40, 8, 1, 4),  Found(230, 90, 90, 6, 1, 5),  Found(120, 20, 20, 5, 1, 6),
        Found(250, 60, 60, 4, 1, 7),  Found(180, 30, 60, 3, 1, 8),  Found(210, 50, 40, 1, 1, 9),
    };
    Judge(colours, kWhiteSheet);
    const SelectedColours red = SelectHueColours(colours.data(), 9, kClassRed);
    // R >= 80 and area >= 2, in area order, at most five; R 70 waits for
    // the second pass, which is not needed.
    ASSERT_EQ(red.count, 5);
    const int expectedR[] = {200, 160, 230, 120, 250};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(red.entries[i].byR, expectedR[i]);

    const SelectedColours blue = SelectHueColours(colours.data(), 9, kClassBlue);
    ASSERT_EQ(blue.count, 1);
    EXPECT_EQ(blue.entries[0].byB, 200);
}

TEST(DetectedColours, SecondPassTakesWeakHueAndLeadingChannels)
{
    // No class-3 colour with R >= 80: (70, 10, 5) is red with R >= 60, and
    // (200, 170, 120), class 6, leads green and blue by more than 20;
    // (200, 185, 120) (green by its box) leads green by only 15.
    std::vector<BGPColorOfInterest> colours = {
        Found(30, 60, 200, 40, 1, 1), Found(200, 170, 120, 20, 1, 2),
        Found(200, 185, 120, 15, 1, 3), Found(70, 10, 5, 10, 1, 4)};
    Judge(colours, kWhiteSheet);
    ASSERT_EQ(colours[1].lType, kClassOther);
    ASSERT_EQ(colours[3].lType, kClassRed);
    const SelectedColours red = SelectHueColours(colours.data(), 4, kClassRed);
    ASSERT_EQ(red.count, 2);
    EXPECT_EQ(red.entries[0].byG, 170);
    EXPECT_EQ(red.entries[1].byR, 70);

    // Nothing red at all: the palette.
    std::vector<BGPColorOfInterest> blueOnly = {Found(30, 60, 200, 40, 1, 1)};
    Judge(blueOnly, kWhiteSheet);
    EXPECT_EQ(SelectHueColours(blueOnly.data(), 1, kClassRed).count, 0);
}

TEST(DetectedColours, DominantFilterPicksTheLargestAreaSum)
{
    // Blue is the largest single area, the red areas add up to more.
    std::vector<BGPColorOfInterest> colours = {
        Found(30, 60, 200, 30, 1, 1), Found(200, 30, 30, 20, 1, 2), Found(160, 40, 40, 15, 1, 3)};
    const DetectedJudgement j = Judge(colours, kWhiteSheet);
    EXPECT_EQ(j.dominantClass, kClassBlue);
    EXPECT_EQ(j.redArea, 35);
    EXPECT_EQ(ChooseDominantHue(j), kClassRed);

    // A tie leaves the choice to the dominant class.
    DetectedJudgement tie = j;
    tie.redArea = 30;
    EXPECT_EQ(ChooseDominantHue(tie), kClassBlue);

    DetectedJudgement none = j;
    none.dominantClass = kClassNone;
    EXPECT_EQ(ChooseDominantHue(none), kClassNone);
}

TEST(DetectedColours, DominantOtherClassDropsItsFirstColour)
{
    std::vector<BGPColorOfInterest> colours = {Found(200, 170, 120, 30, 1, 1),
                                               Found(30, 60, 200, 10, 1, 2)};
    const DetectedJudgement j = Judge(colours, kWhiteSheet);
    EXPECT_EQ(ChooseDominantHue(j), kClassOther);
    ACDColor colour{};
    ASSERT_TRUE(FirstOtherColour(colours.data(), 2, colour));
    EXPECT_EQ(colour.byR, 200);
    EXPECT_EQ(colour.byG, 170);
    EXPECT_EQ(colour.byB, 120);
}

}  // namespace
