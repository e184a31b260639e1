// Judgements on the caller's drop colours: the chroma measures, the
// shading roads against neutral, tinted and dark paper (expected outcomes
// worked by hand from the distances of black to each colour's line) and
// the hue classes with their lists.
#include "colour/dropout/ColorShading.h"

#include <gtest/gtest.h>

#include <vector>

using namespace dropout;

namespace {

constexpr PaperColour kWhitePaper{255, 255, 255};
constexpr PaperColour kCreamPaper{230, 220, 180};

TEST(ColourShading, CallerColourMeasuresTruncateTowardZero)
{
    // (100, 120, 95): C1 = 130.5, C2 = 139.25, ratio 100 x 130 / 139 = 93.5.
    const ACDColor c = CallerColourOf(100, 120, 95);
    EXPECT_EQ(c.byC1, 130);
    EXPECT_EQ(c.byC2, 139);
    EXPECT_EQ(c.lRatio, 93);
    // (30, 30, 200): C1 = 43, C2 = 85.5.
    const ACDColor blue = CallerColourOf(30, 30, 200);
    EXPECT_EQ(blue.byC1, 43);
    EXPECT_EQ(blue.byC2, 85);
}

TEST(ColourShading, RoadsFollowThePaperChannels)
{
    const struct {
        PaperColour paper;
        ShadingRoad road;
    } cases[] = {
        {{255, 255, 255}, ShadingRoad::None},   {{250, 240, 235}, ShadingRoad::None},
        {{230, 220, 180}, ShadingRoad::Loose},   // no dark channel
        {{100, 100, 200}, ShadingRoad::Strict},  // two dark channels
        {{240, 230, 90}, ShadingRoad::Strict},   // one dark, far from both
        {{200, 140, 170}, ShadingRoad::Loose},   // one dark, within 50 of another
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paper.r * 1000000 + c.paper.g * 1000 + c.paper.b);
        EXPECT_EQ(ShadingRoadOf(c.paper), c.road);
    }
}

TEST(ColourShading, PaperKindNamesTheDominantChannel)
{
    const struct {
        PaperColour paper;
        PaperKind kind;
    } cases[] = {
        {{255, 255, 255}, kPaperNeutral}, {{255, 234, 234}, kPaperRed},
        {{255, 235, 234}, kPaperNeutral},  // green only 20 below red
        {{210, 240, 219}, kPaperGreen},   {{200, 200, 230}, kPaperBlue},
        {{230, 220, 180}, kPaperNeutral},  // red 10 above green: no dominance
        {{100, 100, 200}, kPaperStrong},   // the strict road
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paper.r * 1000000 + c.paper.g * 1000 + c.paper.b);
        EXPECT_EQ(PaperKindOf(c.paper), c.kind);
    }
}

TEST(ColourShading, NeutralPaperGreysNothing)
{
    ACDColor paper = CallerColourOf(255, 255, 255);
    ACDColor shade = CallerColourOf(120, 120, 120);
    EXPECT_FALSE(ShadeCallerColour(paper, kWhitePaper, ShadingRoadOf(kWhitePaper)));
    EXPECT_FALSE(ShadeCallerColour(shade, kWhitePaper, ShadingRoadOf(kWhitePaper)));
    EXPECT_EQ(paper.lClass, kClassNone);
}

TEST(ColourShading, TintedPaperGreysItsOwnColourAndItsShades)
{
    const ShadingRoad road = ShadingRoadOf(kCreamPaper);
    // The paper itself, and half of it: a colour on the line from the paper
    // to black (black at distance 0 from that line).
    for (const ACDColor& start : {CallerColourOf(230, 220, 180), CallerColourOf(115, 110, 90)}) {
        ACDColor c = start;
        SCOPED_TRACE(int(c.byR));
        EXPECT_TRUE(ShadeCallerColour(c, kCreamPaper, road));
        const int mean = (start.byR + start.byG + start.byB) / 3;
        EXPECT_EQ(c.byR, mean);
        EXPECT_EQ(c.byG, mean);
        EXPECT_EQ(c.byB, mean);
        EXPECT_EQ(c.byC1, 128);
        EXPECT_EQ(c.byC2, 128);
        EXPECT_EQ(c.lRatio, 100);
        EXPECT_EQ(c.lClass, kClassGrey);
    }
    // Red (200, 30, 30): black lies |-197890 >> 10| = 194 levels from its
    // line through the paper; it stays.
    ACDColor red = CallerColourOf(200, 30, 30);
    EXPECT_FALSE(ShadeCallerColour(red, kCreamPaper, road));
    EXPECT_EQ(red.byR, 200);
}

TEST(ColourShading, StrictRoadGreysDarkColoursNearThePaperChroma)
{
    // Blue-grey paper (100, 100, 200): C1bg 78, C2bg 103, shade ratio
    // |-200 / -100| = 2. (100, 70, 110) has C1 123, C2 110 (outside the
    // paper's chroma +- 11), shade ratio |-5 / -18| = 0.28 within 2 of the
    // paper's, channels within 49 and lightness 93: greyed, though black
    // lies 105 levels from its line. (170, 140, 180) has the same chroma
    // but lightness 163 and black 230 levels from its line: kept.
    const PaperColour paper{100, 100, 200};
    ASSERT_EQ(ShadingRoadOf(paper), ShadingRoad::Strict);
    ACDColor dark = CallerColourOf(100, 70, 110);
    EXPECT_TRUE(ShadeCallerColour(dark, paper, ShadingRoad::Strict));
    ACDColor light = CallerColourOf(170, 140, 180);
    EXPECT_FALSE(ShadeCallerColour(light, paper, ShadingRoad::Strict));
    // On the loose road the dark one is judged by bounds and line alone.
    ACDColor loose = CallerColourOf(100, 70, 110);
    EXPECT_FALSE(ShadeCallerColour(loose, paper, ShadingRoad::Loose));
}

BGPColorOfInterest Detected(uint8_t r, uint8_t g, uint8_t b, int32_t l, int32_t c1, int32_t c2,
                            int32_t c1Min, int32_t c1Max, int32_t c2Min, int32_t c2Max)
{
    BGPColorOfInterest c{};
    c.lLabel = 1;
    c.lType = 1;
    c.lAreaPercent = 30;
    c.lHueRatio = 100 * c1 / c2;
    c.byR = r;
    c.byG = g;
    c.byB = b;
    c.lL = l;
    c.lC1 = c1;
    c.lC2 = c2;
    c.lC1Min = c1Min;
    c.lC1Max = c1Max;
    c.lC2Min = c2Min;
    c.lC2Max = c2Max;
    return c;
}

TEST(ColourShading, DetectedColoursAreJudgedWithTheirOwnBounds)
{
    // Cream paper (loose road): C1bg 153, C2bg 135. Red (200, 30, 30) lies
    // 194 levels from black's line, so only its box decides: the loose road
    // widens it by 2 on each side.
    const ShadingRoad loose = ShadingRoadOf(kCreamPaper);
    BGPColorOfInterest touching = Detected(200, 30, 30, 86, 213, 85, 155, 170, 137, 150);
    EXPECT_TRUE(ShadeDetectedColour(touching, kCreamPaper, loose));
    EXPECT_EQ(touching.byR, 86);
    EXPECT_EQ(touching.byG, 86);
    EXPECT_EQ(touching.lC1, 128);
    EXPECT_EQ(touching.lC2, 128);
    EXPECT_EQ(touching.lHueRatio, 100);
    EXPECT_EQ(touching.lType, kClassGrey);
    BGPColorOfInterest apart = Detected(200, 30, 30, 86, 213, 85, 156, 170, 137, 150);
    EXPECT_FALSE(ShadeDetectedColour(apart, kCreamPaper, loose));
    EXPECT_EQ(apart.byR, 200);
    EXPECT_EQ(apart.lType, 1);
    // The paper colour itself is greyed whatever its box.
    BGPColorOfInterest paper = Detected(230, 220, 180, 210, 153, 135, 0, 0, 0, 0);
    EXPECT_TRUE(ShadeDetectedColour(paper, kCreamPaper, loose));

    // Dark paper (strict road): C1bg 78, C2bg 103, inclusive bounds without
    // a margin, and only for a lightness up to 125. The record's chroma
    // (ratio |72 / 1| = 72) is far from the paper's shade ratio 2, and
    // black lies 230 levels from the line: the box alone decides.
    const PaperColour dark{100, 100, 200};
    const struct {
        int32_t l, c1Min;
        bool greyed;
    } cases[] = {{120, 78, true}, {120, 79, false}, {130, 78, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.l * 1000 + c.c1Min);
        BGPColorOfInterest colour = Detected(170, 140, 180, c.l, 200, 129, c.c1Min, 90, 103, 110);
        EXPECT_EQ(ShadeDetectedColour(colour, dark, ShadingRoad::Strict), c.greyed);
    }
}

TEST(ColourShading, CallerColoursEnterTheirClassLists)
{
    std::vector<ACDColor> colours = {
        CallerColourOf(100, 120, 95),   // near-grey, green dominant: raised
        CallerColourOf(240, 235, 215),  // near-grey, red dominant: 260 clamps
        CallerColourOf(128, 128, 128),  // neutral: grey flag only
        CallerColourOf(200, 30, 30),    // red region
        CallerColourOf(60, 160, 60),    // green region
        CallerColourOf(30, 30, 200),    // blue region
        CallerColourOf(30, 200, 30),    // C2 213: no region
    };
    const CallerColourClasses classes =
        ClassifyCallerColours(colours.data(), static_cast<int32_t>(colours.size()));
    EXPECT_TRUE(classes.grey);
    EXPECT_EQ(colours[2].lClass, kClassGrey);

    ASSERT_EQ(classes.green.count, 2);
    EXPECT_TRUE(classes.green.present);
    EXPECT_EQ(classes.green.entries[0].byR, 100);
    EXPECT_EQ(classes.green.entries[0].byG, 140);
    EXPECT_EQ(classes.green.entries[0].byB, 95);
    EXPECT_EQ(colours[0].byG, 120);  // the caller's entry keeps its colour
    EXPECT_EQ(classes.green.entries[1].byG, 160);

    ASSERT_EQ(classes.red.count, 2);
    EXPECT_EQ(classes.red.entries[0].byR, 255);
    EXPECT_EQ(classes.red.entries[0].byG, 235);
    EXPECT_EQ(classes.red.entries[1].byR, 200);

    ASSERT_EQ(classes.blue.count, 1);
    EXPECT_EQ(classes.blue.entries[0].byB, 200);
    ASSERT_EQ(classes.other.count, 1);
    EXPECT_EQ(classes.other.entries[0].byG, 200);
    EXPECT_EQ(colours[6].lClass, kClassOther);
}

TEST(ColourShading, UnusedListsStayAbsent)
{
    std::vector<ACDColor> colours = {CallerColourOf(200, 30, 30)};
    const CallerColourClasses classes = ClassifyCallerColours(colours.data(), 1);
    EXPECT_TRUE(classes.red.present);
    EXPECT_FALSE(classes.green.present);
    EXPECT_FALSE(classes.blue.present);
    EXPECT_FALSE(classes.other.present);
    EXPECT_FALSE(classes.grey);
}

}  // namespace
