// ColourShading - the judgements of the automatic colour dropout on the
// caller's drop colours: the chroma measures, shading against the paper
// colour (a darker or lighter shade of the paper is greyed, never dropped)
// and the hue classes with their lists.
#pragma once

#include "colour/DropColor.h"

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
