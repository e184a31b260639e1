// The per-device rules: background use of a first document, the side's
// background thresholds, flags and margins of every analysis and the
// carrier-sheet defaults. Expected values are worked by hand from the
// rules; identities are looked up by series or group.
#include "CropTestSupport.h"
#include "crop/records/CdcModelRules.h"
#include "crop/records/CdcRecords.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

using namespace croptest;

namespace {

using Group = CDCIdentityGroup;

// The side and request a rule sees.
struct Situation {
    // The device's vid and pid; {0, 0} matches no identity, so cdcCheckSeries reports series 0 for
    // it and only the class rules that need no identity can apply.
    Identity id{0, 0};
    // Handed to cdcCheckModel as its first argument; the cases that set it to 0 show the series 1
    // to 4 shadow trims, the horizontal-group rule and the series 1 luminance rule being skipped.
    int internal = 1;
    // 0 is the front and 1 the rear; the shadow-trim cases give a different left margin for each.
    int side = 0;
    bool bgReady = true;
    // The learnt background level of both sides. In these cases 20 and 0 count as black, since
    // they clear the top corner, while 25 keeps it.
    int32_t level = 200;
    // Written to DoDetectHorizontal of both sides; a rule may change the analysed side's copy,
    // which RunCheckModel reads back as Outputs::horizontal.
    int h = 1;
    bool linePair = false;
    bool sideDetected = true;
    int resolution = 300;
    // Passed straight through to cdcCheckModel; in the chrominance group a 1 here clears the top
    // corner.
    int roughCropForCS = 0;
};

// What cdcCheckModel may change; the defaults are how the analysis enters
// it with a request for shadows and fill.
struct Outputs {
    // Every field is both an input and an output of cdcCheckModel, so a case edits them in `given`
    // and the expectation starts from the edited copy.
    int keepShadow = 0;
    int disableBadPixels = 0, fillBadPixels = 1, pageMode = 0, useLum = 0, useChr = 1;
    int cornerTop = 1, cornerBottom = 1, scanArea = 1;
    // Starts at 0; series 5 sets it to 0.1, and series 10 and the bottom-corner group set it to
    // 0.4.
    double sideRange = 0.0;
    double extraT = 0.1, extraB = 0.1, extraL = 0.1, extraR = 0.1;
    double shadowT = 0.2, shadowB = 0.2, shadowL = 0.2, shadowR = 0.2;
    // Not passed to cdcCheckModel. The loop in the test sets it to the situation's h before the
    // call, and RunCheckModel overwrites it with the side's flag afterwards.
    int horizontal = 1;  // the side's DoDetectHorizontal afterwards
};

// Writes the same values to both sides, so RunCheckModel can check that the side not analysed
// still holds s.h afterwards. DoDetectSide is 1 on both sides in every case.
CDCBackground MakeBackground(const Situation& s)
{
    CDCBackground bg{};
    for (int side : {0, 1}) {
        bg.nIsBgReady[side] = s.bgReady ? 1 : 0;
        bg.backgroundVal[side] = s.level;
        bg.DoDetectHorizontal[side] = s.h;
        bg.IsLinePair[side] = s.linePair ? 1 : 0;
        bg.DoDetectSide[side] = 1;
        bg.nIsSideBgEven[side] = s.sideDetected ? 1 : 0;
    }
    return bg;
}

// Takes the outputs by value and returns them as cdcCheckModel left them. The series is looked up
// first because cdcCheckModel takes it as an argument next to vid and pid.
Outputs RunCheckModel(const Situation& s, Outputs o)
{
    CDCBackground bg = MakeBackground(s);
    // Starts at -1 so that a lookup which leaves it unset would not pass as series 0.
    int series = -1;
    cdcCheckSeries(s.id.vid, s.id.pid, &series);
    // No case changes these three, so each case also checks that no rule turns off cropping or
    // deskew, or asks for a background switch.
    int crop = 1, deskew = 1, switchBackground = 0;
    // Apart from the situation's fields, the arguments are fixed literals, the same in every case.
    cdcCheckModel(s.internal, s.id.vid, s.id.pid, series, 1, s.side, &bg, 24, s.resolution, 300, 0,
                  s.roughCropForCS, &crop, &deskew, &o.keepShadow, &switchBackground,
                  &o.disableBadPixels, &o.fillBadPixels, &o.pageMode, &o.useLum, &o.useChr,
                  &o.cornerTop, &o.cornerBottom, &o.scanArea, &o.sideRange, &o.extraT, &o.extraB,
                  &o.extraL, &o.extraR, &o.shadowT, &o.shadowB, &o.shadowL, &o.shadowR);
    EXPECT_EQ(crop, 1);
    EXPECT_EQ(deskew, 1);
    EXPECT_EQ(switchBackground, 0);
    EXPECT_EQ(bg.DoDetectHorizontal[1 - s.side], s.h) << "the other side is left alone";
    // Taken from the analysed side only. Cases such as series 9 on black expect it to go from 0 to
    // 1, and cases such as line pairs in the horizontal group expect it to stay 0.
    o.horizontal = bg.DoDetectHorizontal[s.side];
    return o;
}

// The margins are compared with EXPECT_DOUBLE_EQ, so an expected value worked as 0.2 - 0.025 need
// only agree with the rule's own subtraction to a few units in the last place.
void ExpectOutputs(const Outputs& got, const Outputs& want)
{
    EXPECT_EQ(got.keepShadow, want.keepShadow);
    EXPECT_EQ(got.disableBadPixels, want.disableBadPixels);
    EXPECT_EQ(got.fillBadPixels, want.fillBadPixels);
    EXPECT_EQ(got.pageMode, want.pageMode);
    EXPECT_EQ(got.useLum, want.useLum);
    EXPECT_EQ(got.useChr, want.useChr);
    EXPECT_EQ(got.cornerTop, want.cornerTop);
    EXPECT_EQ(got.cornerBottom, want.cornerBottom);
    EXPECT_EQ(got.scanArea, want.scanArea);
    EXPECT_EQ(got.horizontal, want.horizontal);
    EXPECT_DOUBLE_EQ(got.sideRange, want.sideRange);
    EXPECT_DOUBLE_EQ(got.extraT, want.extraT);
    EXPECT_DOUBLE_EQ(got.extraB, want.extraB);
    EXPECT_DOUBLE_EQ(got.extraL, want.extraL);
    EXPECT_DOUBLE_EQ(got.extraR, want.extraR);
    EXPECT_DOUBLE_EQ(got.shadowT, want.shadowT);
    EXPECT_DOUBLE_EQ(got.shadowB, want.shadowB);
    EXPECT_DOUBLE_EQ(got.shadowL, want.shadowL);
    EXPECT_DOUBLE_EQ(got.shadowR, want.shadowR);
}

// `changes` edits a copy of the inputs after `given` has run, so a case lists only the outputs its
// rules move; an empty `changes` means nothing may move.
struct ModelCase {
    const char* name;
    std::function<void(Situation&, Outputs& in)> given;
    std::function<void(Outputs& out)> changes;  // on top of the inputs
};

}  // namespace

TEST(CdcCheckModel, RulesByClassSeriesAndIdentity)
{
    const ModelCase cases[] = {
        {"600 dpi is page mode", [](Situation& s, Outputs&) { s.resolution = 600; },
         [](Outputs& o) { o.pageMode = 1; }},
        {"400 dpi is not", [](Situation& s, Outputs&) { s.resolution = 400; }, [](Outputs&) {}},
        {"unknown identity on white with h: nothing",
         [](Situation&, Outputs& in) { in.keepShadow = 1; }, [](Outputs&) {}},
        {"unknown identity without h: no chrominance, no bad-pixel search",
         [](Situation& s, Outputs& in) {
             s.h = 0;
             // With filling off and h clear, the bad-pixel search is disabled. The next case keeps
             // filling on and the search stays, so the two differ only in fillBadPixels.
             in.fillBadPixels = 0;
         },
         [](Outputs& o) {
             o.useChr = 0;
             o.disableBadPixels = 1;
             o.horizontal = 0;
         }},
        {"without h but filling: the search stays", [](Situation& s, Outputs&) { s.h = 0; },
         [](Outputs& o) {
             o.useChr = 0;
             o.horizontal = 0;
         }},
        {"line pairs: no filling", [](Situation& s, Outputs&) { s.linePair = true; },
         [](Outputs& o) { o.fillBadPixels = 0; }},
        {"line pairs on a dark side: luminance",
         [](Situation& s, Outputs&) {
             s.linePair = true;
             // Line pairs with a level of 64 and no side detected add luminance. With the defaults
             // of 200 and a detected side, the line-pairs case only stops the filling.
             s.level = 64;
             s.sideDetected = false;
         },
         [](Outputs& o) {
             o.fillBadPixels = 0;
             o.useLum = 1;
         }},
        {"black side detected", [](Situation& s, Outputs&) { s.level = 20; },
         [](Outputs& o) {
             o.useLum = 1;
             o.cornerTop = 0;
         }},
        {"level 25 keeps the top corner", [](Situation& s, Outputs&) { s.level = 25; },
         [](Outputs& o) { o.useLum = 1; }},
        {"grey side not detected: luminance as asked",
         [](Situation& s, Outputs&) {
             s.level = 96;
             s.sideDetected = false;
         },
         [](Outputs&) {}},
        {"unknown background counts as no class",
         [](Situation& s, Outputs&) {
             // A background that is not ready, even at level 0, is not treated as black: nothing
             // changes, whereas level 0 on a ready background clears the top corner in the series
             // 3 case.
             s.bgReady = false;
             s.level = 0;
         },
         [](Outputs&) {}},
        {"series 5 on a grey side",
         [](Situation& s, Outputs&) {
             s.id = FindIdentity(5);
             s.level = 80;
             s.sideDetected = false;
         },
         [](Outputs& o) {
             o.scanArea = 0;  // a vendor-1 identity
             o.pageMode = 1;
             o.fillBadPixels = 0;
             o.sideRange = 0.1;
             // Series 5 trims 0.012 off the top extra margin on a grey or dark side, but not on
             // the light side keeping shadows, where the top shadow margin loses 0.025 instead.
             o.extraT = 0.1 - 0.012;
         }},
        {"series 5 on a light side keeping shadows",
         [](Situation& s, Outputs& in) {
             s.id = FindIdentity(5);
             in.useLum = 1;
             in.keepShadow = 1;
         },
         [](Outputs& o) {
             o.scanArea = 0;
             o.pageMode = 1;
             o.fillBadPixels = 0;
             o.sideRange = 0.1;
             // Series 5 on a light side turns off the luminance the caller asked for. On the dark
             // line-pairs side of the next case it stays on.
             o.useLum = 0;
             o.shadowT = 0.2 - 0.025;
         }},
        {"series 5 on a dark side with line pairs",
         [](Situation& s, Outputs& in) {
             s.id = FindIdentity(5);
             s.level = 30;
             s.linePair = true;
             in.useLum = 1;
         },
         [](Outputs& o) {
             o.scanArea = 0;
             o.pageMode = 1;
             o.fillBadPixels = 0;
             o.extraT = 0.1 - 0.012;
         }},
        {"series 4 on a light side",
         [](Situation& s, Outputs& in) {
             s.id = FindIdentity(4);
             s.internal = 0;
             in.useLum = 1;
         },
         [](Outputs& o) {
             o.scanArea = 0;
             o.useLum = 0;
         }},
        {"series 9 black without line pairs turns h on",
         [](Situation& s, Outputs&) {
             s.id = FindIdentity(9);
             s.level = 10;
             s.h = 0;
         },
         [](Outputs& o) {
             o.scanArea = 0;
             o.useChr = 0;  // rule 2 saw h clear
             o.useLum = 1;
             // h turns on for the analysed side, but useChr is still cleared: the rule that drops
             // chrominance for a clear h runs before series 9 sets it.
             o.horizontal = 1;
         }},
        {"series 9 grey with h",
         [](Situation& s, Outputs&) {
             s.id = FindIdentity(9);
             s.level = 90;
             s.sideDetected = false;
         },
         [](Outputs& o) {
             o.scanArea = 0;
             o.useLum = 1;
         }},
        {"series 10 keeping shadows",
         [](Situation& s, Outputs& in) {
             s.id = FindIdentity(10);
             in.keepShadow = 1;
         },
         [](Outputs& o) {
             o.scanArea = 0;
             // Series 10 gives the same 0.4 side range with or without shadows. It trims 0.025 top
             // and bottom and 0.03 left and right off the shadow margins when shadows are kept,
             // and off the extra margins on a dark side.
             o.sideRange = 0.4;
             o.shadowT = 0.2 - 0.025;
             o.shadowL = 0.2 - 0.03;
             o.shadowR = 0.2 - 0.025;
             o.shadowB = 0.2 - 0.025;
         }},
        {"series 10 on a dark side cropping extra",
         [](Situation& s, Outputs&) {
             s.id = FindIdentity(10);
             s.level = 50;
             s.sideDetected = false;
         },
         [](Outputs& o) {
             o.scanArea = 0;
             o.extraT = 0.1 - 0.025;
             o.extraL = 0.1 - 0.03;
             o.extraR = 0.1 - 0.03;
             o.extraB = 0.1 - 0.025;
         }},
        {"shadow-trim group, dark front",
         [](Situation& s, Outputs&) {
             s.id = FindIdentity(11, Group::ShadowTrim);
             s.level = 40;
             s.sideDetected = false;
         },
         [](Outputs& o) {
             o.shadowT = 0.2 - 0.025;
             // The left shadow trim is 0.035 on the front and 0.025 on the rear; the other three
             // margins match between the two sides.
             o.shadowL = 0.2 - 0.035;
             o.shadowR = 0.2 - 0.03;
             o.shadowB = 0.2 - 0.025;
         }},
        {"shadow-trim group, dark rear",
         [](Situation& s, Outputs&) {
             s.id = FindIdentity(11, Group::ShadowTrim);
             s.side = 1;
             s.level = 40;
             s.sideDetected = false;
         },
         [](Outputs& o) {
             o.shadowT = 0.2 - 0.025;
             o.shadowL = 0.2 - 0.025;
             o.shadowR = 0.2 - 0.03;
             o.shadowB = 0.2 - 0.025;
         }},
        {"shadow-trim group, light side",
         [](Situation& s, Outputs&) { s.id = FindIdentity(11, Group::ShadowTrim); },
         [](Outputs&) {}},
        {"chrominance group, rough carrier crop",
         [](Situation& s, Outputs&) {
             s.id = FindIdentity(6, Group::ChrominanceBackground);
             s.roughCropForCS = 1;
         },
         [](Outputs& o) { o.cornerTop = 0; }},
        {"chrominance group alone",
         [](Situation& s, Outputs&) { s.id = FindIdentity(6, Group::ChrominanceBackground); },
         [](Outputs&) {}},
        {"no-top-corner group",
         [](Situation& s, Outputs&) { s.id = FindIdentity(7, Group::NoTopCorner); },
         [](Outputs& o) {
             o.scanArea = 0;
             o.cornerTop = 0;
         }},
        {"series 1 with h: luminance", [](Situation& s, Outputs&) { s.id = FindIdentity(1); },
         [](Outputs& o) {
             o.scanArea = 0;
             o.useLum = 1;
         }},
        {"series 1 rear keeping shadows",
         [](Situation& s, Outputs& in) {
             s.id = FindIdentity(1);
             s.side = 1;
             s.h = 0;
             in.keepShadow = 1;
         },
         [](Outputs& o) {
             o.scanArea = 0;
             o.useChr = 0;
             o.horizontal = 0;
             o.shadowT = 0.2 - 0.045;
             o.shadowB = 0.2 - 0.09;
             o.shadowL = 0.2 - 0.06;
             o.shadowR = 0.2 - 0.06;
         }},
        {"series 2 front without shadow margins ends negative",
         [](Situation& s, Outputs& in) {
             s.id = FindIdentity(2);
             in.keepShadow = 1;
             // With all four shadow margins at 0, the series 2 trims come out as negative margins.
             // Nothing in the rule stops a margin from going below 0.
             in.shadowT = in.shadowB = in.shadowL = in.shadowR = 0.0;
         },
         [](Outputs& o) {
             o.scanArea = 0;
             o.shadowT = -0.1;
             o.shadowB = -0.03;
             o.shadowL = -0.06;
             o.shadowR = -0.06;
         }},
        {"series 3 front on a grey side",
         [](Situation& s, Outputs& in) {
             s.id = FindIdentity(3);
             s.level = 70;
             s.sideDetected = false;
             in.keepShadow = 1;
         },
         [](Outputs& o) {
             o.scanArea = 0;
             // Series 3 on a grey side trims 0.05, 0.08, 0.06 and 0.06 off the top, bottom, left
             // and right. On the black side below, the same request gets no trim and loses the top
             // corner.
             o.shadowT = 0.2 - 0.05;
             o.shadowB = 0.2 - 0.08;
             o.shadowL = 0.2 - 0.06;
             o.shadowR = 0.2 - 0.06;
         }},
        {"series 4 rear on an unknown side",
         [](Situation& s, Outputs& in) {
             s.id = FindIdentity(4);
             s.side = 1;
             s.bgReady = false;
             in.keepShadow = 1;
         },
         [](Outputs& o) {
             o.scanArea = 0;
             // For series 4, the rear trims apply even though the background is not ready.
             o.shadowT = 0.2 - 0.065;
             o.shadowB = 0.2 - 0.04;
             o.shadowL = 0.2 - 0.06;
             o.shadowR = 0.2 - 0.06;
         }},
        {"series 3 on a black side: no shadow trim",
         [](Situation& s, Outputs& in) {
             s.id = FindIdentity(3);
             s.level = 0;
             s.sideDetected = false;
             in.keepShadow = 1;
         },
         [](Outputs& o) {
             o.scanArea = 0;
             o.cornerTop = 0;
         }},
        {"horizontal group without line pairs turns h on",
         [](Situation& s, Outputs& in) {
             s.id = FindIdentity(2, Group::HorizontalWithoutLinePair);
             s.h = 0;
             in.fillBadPixels = 0;
         },
         [](Outputs& o) {
             o.scanArea = 0;
             o.useChr = 0;
             o.horizontal = 1;
         }},
        {"horizontal group with line pairs",
         [](Situation& s, Outputs&) {
             s.id = FindIdentity(1, Group::HorizontalWithoutLinePair);
             s.h = 0;
             s.linePair = true;
         },
         [](Outputs& o) {
             o.scanArea = 0;
             o.useChr = 0;
             o.fillBadPixels = 0;
             o.disableBadPixels = 1;
             o.horizontal = 0;
         }},
        {"bottom-corner group trades h for the bottom corner",
         [](Situation& s, Outputs& in) {
             s.id = FindIdentity(10, Group::HorizontalToBottomCorner);
             in.cornerBottom = 0;
             in.fillBadPixels = 0;
         },
         [](Outputs& o) {
             o.scanArea = 0;
             o.sideRange = 0.4;
             o.extraT = 0.1 - 0.025;
             o.extraL = 0.1 - 0.03;
             o.extraR = 0.1 - 0.03;
             o.extraB = 0.1 - 0.025;
             // The group turns the bottom corner back on and turns h off on the analysed side.
             // With h off and filling already 0, the bad-pixel search is then disabled as well.
             o.cornerBottom = 1;
             o.horizontal = 0;
             o.disableBadPixels = 1;
         }},
        {"without internal settings: no series 1-4 trims",
         [](Situation& s, Outputs& in) {
             s.id = FindIdentity(2);
             s.internal = 0;
             in.keepShadow = 1;
         },
         [](Outputs& o) { o.scanArea = 0; }},
        {"without internal settings: no horizontal group rule, rule 8 still",
         [](Situation& s, Outputs& in) {
             s.id = FindIdentity(1, Group::HorizontalWithoutLinePair);
             s.internal = 0;
             s.h = 0;
             in.fillBadPixels = 0;
         },
         [](Outputs& o) {
             o.scanArea = 0;
             o.useChr = 0;
             o.horizontal = 0;
             // Without internal settings the horizontal group leaves h clear, but the rule for a
             // clear h without filling still disables the bad-pixel search.
             o.disableBadPixels = 1;
         }},
        {"without internal settings: series 1 leaves luminance",
         [](Situation& s, Outputs&) {
             s.id = FindIdentity(1);
             s.internal = 0;
         },
         [](Outputs& o) { o.scanArea = 0; }},
    };
    for (const ModelCase& c : cases) {
        SCOPED_TRACE(c.name);
        Situation situation;
        Outputs in;
        c.given(situation, in);
        // Outputs::horizontal defaults to 1, so without this line every case that clears h would
        // wrongly expect it back as 1.
        in.horizontal = situation.h;
        // The expectation is built from the inputs after `given` has run, so a value a case sets
        // in `given` is also expected unchanged unless `changes` says otherwise.
        Outputs want = in;
        c.changes(want);
        ExpectOutputs(RunCheckModel(situation, in), want);
    }
}

TEST(CdcCheckModel, UnknownIdentityIsSeriesZero)
{
    // Starts at -1 so that the expected 0 has to come from cdcCheckSeries itself.
    int series = -1;
    cdcCheckSeries(0, 0, &series);
    EXPECT_EQ(series, 0);
    // The same series 6 lookup serves both background groups later, so a group identity is
    // expected to report its series number.
    const Identity s6 = FindIdentity(6, Group::LuminanceBackground);
    cdcCheckSeries(s6.vid, s6.pid, &series);
    EXPECT_EQ(series, 6);
}

TEST(CdcCheckModelBg, BackgroundGroupsWithInternalSettingsOnly)
{
    const struct {
        Group group;
        // The chrominance group raises only chr and the luminance group only lum, and either one
        // only while internal is 1. A series 1 identity raises neither.
        int internal, lum, chr;
    } cases[] = {
        {Group::ChrominanceBackground, 1, 0, 1},
        {Group::LuminanceBackground, 1, 1, 0},
        {Group::ChrominanceBackground, 0, 0, 0},
        {Group::LuminanceBackground, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const Identity id = FindIdentity(6, c.group);
        int lum = 0, chr = 0;
        cdcCheckModelBg(c.internal, id.vid, id.pid, 6, &lum, &chr);
        EXPECT_EQ(lum, c.lum) << static_cast<int>(c.group) << " " << c.internal;
        EXPECT_EQ(chr, c.chr) << static_cast<int>(c.group) << " " << c.internal;
    }
    const Identity series1 = FindIdentity(1);
    int lum = 0, chr = 0;
    cdcCheckModelBg(1, series1.vid, series1.pid, 1, &lum, &chr);
    EXPECT_EQ(lum + chr, 0);
}

TEST(CdcCheckModelBgAdjust, ThresholdsBySeriesGroupAndRoughCrop)
{
    const struct {
        const char* name;
        Identity id;
        int side, h, level, rough, roughForCS;
        // Traced from the table: a rough crop raises BackgroundLumDiff to at least 25, and raises
        // LumVDiff to at least 28 only while h is on; values already higher are kept. A carrier
        // rough crop does the same at level 24 but not at 25.
        int32_t lumDiff, lumVDiff, wantLumDiff, wantLumVDiff;
    } cases[] = {
        {"series 7", FindIdentity(7), 0, 1, 200, 0, 0, 20, 30, 17, 24},
        {"series 7 from high", FindIdentity(7), 1, 1, 200, 0, 0, 45, 23, 36, 17},
        {"series 5 capped", FindIdentity(5), 0, 1, 200, 0, 0, 35, 20, 36, 24},
        {"rough crop with h", Identity{0, 0}, 0, 1, 200, 1, 0, 10, 20, 25, 28},
        {"rough crop without h", Identity{0, 0}, 1, 0, 200, 1, 0, 24, 20, 25, 20},
        {"rough crop keeps higher", Identity{0, 0}, 0, 1, 200, 1, 0, 30, 31, 30, 31},
        {"carrier rough crop on black", Identity{0, 0}, 0, 1, 24, 0, 1, 10, 20, 25, 28},
        {"carrier rough crop on dark", Identity{0, 0}, 0, 1, 25, 0, 1, 10, 20, 10, 20},
        {"bottom-corner group with h", FindIdentity(10, Group::HorizontalToBottomCorner), 0, 1, 200,
         0, 0, 20, 20, 14, 20},
        {"bottom-corner group floor", FindIdentity(10, Group::HorizontalToBottomCorner), 0, 1, 200,
         0, 0, 12, 20, 10, 20},
        {"bottom-corner group without h", FindIdentity(10, Group::HorizontalToBottomCorner), 0, 0,
         200, 0, 0, 20, 20, 20, 20},
        {"series 1: nothing", FindIdentity(1), 0, 1, 200, 0, 0, 20, 20, 20, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDCBackground bg{};
        for (int side : {0, 1}) {
            bg.nIsBgReady[side] = 1;
            bg.backgroundVal[side] = c.level;
            bg.DoDetectHorizontal[side] = c.h;
            bg.BackgroundLumDiff[side] = c.lumDiff;
            bg.BackgroundLumVDiff[side] = c.lumVDiff;
        }
        int series = 0;
        cdcCheckSeries(c.id.vid, c.id.pid, &series);
        cdcCheckModelBgAdjust(c.side, 1, c.id.vid, c.id.pid, series, c.rough, c.roughForCS, &bg);
        EXPECT_EQ(bg.BackgroundLumDiff[c.side], c.wantLumDiff);
        EXPECT_EQ(bg.BackgroundLumVDiff[c.side], c.wantLumVDiff);
        // Only LumDiff of the other side is checked; LumVDiff there is not compared.
        EXPECT_EQ(bg.BackgroundLumDiff[1 - c.side], c.lumDiff) << "the other side is left alone";
    }
}

TEST(CdcCheckModelCS, CarrierSheetDefaults)
{
    const Identity vendor2 = FindIdentity(11, Group::ShadowTrim);
    // Confirms that the shadow-trim identity belongs to kCdcVendor2, so the first five rows
    // exercise that vendor's default.
    ASSERT_EQ(vendor2.vid, kCdcVendor2);
    const Identity chrominance = FindIdentity(6, Group::ChrominanceBackground);
    const Identity luminance = FindIdentity(6, Group::LuminanceBackground);
    const Identity vendor1 = FindIdentity(1);
    const struct {
        Identity id;
        int type, pass, wantType, wantPass;
    } cases[] = {
        {vendor2, 0, 1, 25, 1},     {vendor2, 7, 1, 7, 1},   {vendor2, 31, 1, 31, 1},
        {vendor2, 32, 1, 25, 1},    {vendor2, -1, 1, 25, 1}, {vendor1, 0, 1, 0, 1},
        {chrominance, 0, 1, 25, 0}, {luminance, 3, 1, 3, 1},
    };
    for (const auto& c : cases) {
        int type = c.type, pass = c.pass;
        // Neither gap bound is changed in any row, so the exact double comparisons below hold.
        double gapMin = 0.25, gapMax = 0.5;
        cdcCheckModelCS(1, c.id.vid, c.id.pid, 0, &type, &gapMin, &gapMax, &pass);
        EXPECT_EQ(type, c.wantType)
            << std::hex << c.id.vid << ":" << c.id.pid << std::dec << " " << c.type;
        EXPECT_EQ(pass, c.wantPass);
        EXPECT_EQ(gapMin, 0.25);
        EXPECT_EQ(gapMax, 0.5);
    }
}
