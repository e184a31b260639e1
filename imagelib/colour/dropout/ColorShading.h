// ColorShading - the judgements of the automatic colour dropout on the
// detected and the caller's colours: the chroma measures, shading against
// the paper colour (a darker or lighter shade of the paper is greyed, never
// dropped), the hue classes, the selection of one hue's drop colours and
// the hue the dominant-colour filter drops.
#pragma once

#include "colour/dropout/DropColor.h"

#include "background/Background.h"

#include <cstdint>

// Hue classes of a judged colour.
enum ACDColorClass : int32_t {
    kClassNone = 0,
    kClassGrey = 2,
    kClassRed = 3,
    kClassGreen = 4,
    kClassBlue = 5,
    kClassOther = 6,
};

namespace dropout {

// Most colours the caller may give, and so the size of each class list.
constexpr int32_t kCallerColourLimit = 10;

struct PaperColour {
    int32_t r, g, b;
};

// How shading treats a page: nothing on a neutral paper, else the strict
// road on dark paper and the loose road on light tinted paper.
enum class ShadingRoad { None, Strict, Loose };
ShadingRoad ShadingRoadOf(const PaperColour& paper);

// The paper's kind for the detected colours: 4 on the strict road, else
// 1, 2 or 3 when red, green or blue exceeds both other channels by at
// least 21, else 0 (also a neutral paper).
enum PaperKind : int32_t {
    kPaperNeutral = 0,
    kPaperRed = 1,
    kPaperGreen = 2,
    kPaperBlue = 3,
    kPaperStrong = 4,
};
PaperKind PaperKindOf(const PaperColour& paper);

// The caller's colour with its chroma pair and hue ratio; class none.
ACDColor CallerColourOf(uint8_t r, uint8_t g, uint8_t b);

// Greys the caller's colour (R = G = B = their mean, C1 = C2 = 128, ratio
// 100, class grey) when it is only a shade of the paper; true when greyed.
bool ShadeCallerColour(ACDColor& colour, const PaperColour& paper, ShadingRoad road);

// Greys the detected colour (R = G = B = their mean, C1 = C2 = 128, hue
// ratio 100, kind 2) when it is only a shade of the paper, judged with the
// record's chroma bounds; true when greyed.
bool ShadeDetectedColour(BGPColorOfInterest& colour, const PaperColour& paper, ShadingRoad road);

struct ACDColorList {
    ACDColor entries[kCallerColourLimit];
    int32_t count;
    bool present;
};

// The caller's colours sorted by hue: near-grey colours with a dominant
// channel enter their list with that channel raised by 20.
struct CallerColourClasses {
    ACDColorList red;
    ACDColorList green;
    ACDColorList blue;
    ACDColorList other;
    bool grey;
};

// Classifies the first count (at most kCallerColourLimit) shaded colours in
// their order, writing each one's lClass; the lists start empty.
CallerColourClasses ClassifyCallerColours(ACDColor* colours, int32_t count);

// The mask value that marks no pixel: no light neutral was found.
constexpr int32_t kNoLightNeutral = 254;

// What the judgement of the detected colours leaves for the dropout.
struct DetectedJudgement {
    PaperKind paperKind;
    int32_t dominantClass;  // kClassNone when no colour was classed
    int32_t redArea;        // area sums of the colours classed 3, 4 and 5
    int32_t greenArea;
    int32_t blueArea;
    int32_t lightNeutralLabel;  // its pixels keep their own G in the drop
};

// Shades the first count detected colours (largest area first), then
// classifies them up to the first with an area below 2, writing each
// class into its kind word. A dark neutral colour (black ink, even with a
// cast) gets no class, so it is never dropped.
DetectedJudgement JudgeDetectedColours(BGPColorOfInterest* colours, int32_t count,
                                       const PaperColour& paper);

// Most colours one hue selects.
constexpr int32_t kSelectedColourLimit = 5;

struct SelectedColours {
    ACDColor entries[kSelectedColourLimit];
    int32_t count;  // 0: the hue's palette is dropped instead
};

// The drop colours of one hue class (red, green or blue) among the
// judged colours, in area order.
SelectedColours SelectHueColours(const BGPColorOfInterest* colours, int32_t count,
                                 ACDColorClass hue);

// The hue the dominant-colour filter drops: red, green or blue (then
// selected as SelectHueColours does), other (the first class-6 colour
// alone, see FirstOtherColour) or none (nothing to drop).
ACDColorClass ChooseDominantHue(const DetectedJudgement& judgement);

// The first class-6 colour with an area of at least 2; false when none.
bool FirstOtherColour(const BGPColorOfInterest* colours, int32_t count, ACDColor& colour);

}  // namespace dropout
