// ColourShading - shading and classification of the caller's drop colours
// against the paper colour.
#include "colour/ColourShading.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// A paper whose three channels all lie within 20 of each other is neutral, and ShadingRoadOf gives
// it no shading road.
constexpr int32_t kNeutralSpread = 20;  // paper channels this close: neutral
// A channel below 150 counts as dark; two dark channels, or one lying more than kDarkApart from
// both others, put the paper on the strict road.
constexpr int32_t kDarkChannel = 150;
constexpr int32_t kDarkApart = 50;
constexpr int32_t kStrictLightness = 125;
// The strict road accepts a colour's shade ratio only strictly inside the paper's ratio plus or
// minus 2.
constexpr double kShadeRatioBand = 2.0;
constexpr int32_t kShadeChannelSpread = 49;
// A caller's colour is judged with a chroma box of its own C1 and C2 plus or minus 11 on both
// roads.
constexpr int32_t kCallerBoundsMargin = 11;
// On the loose road a detected colour's recorded chroma bounds are widened by 2 on every side.
constexpr int32_t kDetectedLooseMargin = 2;
constexpr int32_t kShadeDistance = 29;  // black this close to the line: a shade
// The unit normal is scaled by 1024 and truncated to integers, and the projection is shifted back
// by 10 bits.
constexpr double kNormalScale = 1024.0;
constexpr int kNormalShift = 10;
// Chroma is offset by 128, so a grey colour has C1 = C2 = 128.
constexpr int32_t kChromaZero = 128;
constexpr int32_t kGreyRatio = 100;

// Near-grey chroma and hue ratio, and the grey spread of a neutral colour.
constexpr int32_t kNearGreyLow = 121;
constexpr int32_t kNearGreyHigh = 145;
constexpr int32_t kNearGreyRatioLow = 93;
constexpr int32_t kNearGreyRatioHigh = 109;
constexpr int32_t kNeutralColourSpread = 20;  // all spreads below this
constexpr int32_t kDominantRaise = 20;
constexpr int32_t kPaperDominance = 21;  // a paper channel this far above both others

struct HueRegion {
    int32_t c1Low, c1High, c2Low, c2High;
    bool Contains(int32_t c1, int32_t c2) const
    {
        return c1 >= c1Low && c1 <= c1High && c2 >= c2Low && c2 <= c2High;
    }
};
// These regions overlap, and ClassifyCallerColours tests red, then green, then blue, so a pair in
// two regions takes the first.
constexpr HueRegion kRedRegion{143, 250, 16, 130};
constexpr HueRegion kGreenRegion{83, 210, 136, 194};
constexpr HueRegion kBlueRegion{1, 118, 47, 143};

// True when all three pairwise absolute differences are at most limit.
bool Within(int32_t a, int32_t b, int32_t c, int32_t limit)
{
    return std::abs(a - b) <= limit && std::abs(b - c) <= limit && std::abs(c - a) <= limit;
}

// Example paper (200,180,100): C1 = (100 >> 1) + 128 = 178.
int32_t PaperC1(const PaperColour& p)
{
    return ((p.r - p.b) >> 1) + kChromaZero;
}
// Same paper: C2 = (360 - 300) >> 2 + 128 = 143.
int32_t PaperC2(const PaperColour& p)
{
    return ((2 * p.g - p.r - p.b) >> 2) + kChromaZero;
}

// This is the unrounded (C1-128)/(C2-128), because (r-b)/2 over (2g-r-b)/4 equals 2(r-b)/(2g-r-b).
// Paper (200,180,100) gives 200/60 ≈ 3.33. When the denominator is 0, the result is |2(r-b)|
// itself.
double PaperShadeRatio(const PaperColour& p)
{
    const double num = 2.0 * (p.r - p.b);
    const int32_t den = 2 * p.g - p.r - p.b;
    return std::fabs(den == 0 ? num : num / den);
}

// When C2 sits at 128, the ratio falls back to |C1-128|, matching PaperShadeRatio's
// zero-denominator case.
double ShadeRatio(int32_t c1, int32_t c2)
{
    return c2 == kChromaZero ? std::abs(c1 - kChromaZero)
                             : std::fabs(double(c1 - kChromaZero) / double(c2 - kChromaZero));
}

// Whether black lies within the shade distance of the line through the
// paper colour and the colour. A line through black counts as distance 0.
bool OnLineTowardBlack(const PaperColour& p, int32_t r, int32_t g, int32_t b)
{
    // IsPaperShade tests equality with the paper before calling this, so d is never zero and dd
    // never divides by zero.
    const double d[3] = {double(r - p.r), double(g - p.g), double(b - p.b)};
    const double paper[3] = {double(p.r), double(p.g), double(p.b)};
    const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    // t puts Q = paper + t·d at the point of the line nearest black, so Q is perpendicular to d. v
    // = -Q points from that point toward black.
    const double t = -(paper[0] * d[0] + paper[1] * d[1] + paper[2] * d[2]) / dd;
    double v[3];
    for (int c = 0; c < 3; ++c)
        v[c] = -(paper[c] + t * d[c]);
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length == 0)
        return true;
    int32_t n[3];
    for (int c = 0; c < 3; ++c)
        n[c] = static_cast<int32_t>(std::trunc(v[c] / length * kNormalScale));
    // Because Q·d = 0, paper·v equals -|Q|². Divided by |Q| and scaled by 1024, s is about -1024
    // times the distance from black to the line.
    const int32_t s = n[0] * p.r + n[1] * p.g + n[2] * p.b;
    return std::abs(s >> kNormalShift) <= kShadeDistance;
}

// The integer mean truncates; for example (10,20,31) gives 61/3 = 20.
uint8_t GreyOf(int32_t r, int32_t g, int32_t b)
{
    return static_cast<uint8_t>((r + g + b) / 3);
}

// A colour's chroma box, inclusive.
struct ChromaBox {
    int32_t c1Low, c1High, c2Low, c2High;
    bool Contains(int32_t c1, int32_t c2) const
    {
        return c1 >= c1Low && c1 <= c1High && c2 >= c2Low && c2 <= c2High;
    }
};

// What shading reads of a detected or a caller's colour.
struct ShadeCandidate {
    int32_t r, g, b;
    int32_t lightness;
    int32_t c1, c2;
    ChromaBox strictBox;  // the box the paper chroma is tested in, per road
    ChromaBox looseBox;
};

// The strict road needs lightness of at most 125. It also needs either a ratio inside the band
// with all channels within 49 of each other, or the paper's chroma inside the strict box. The
// loose road needs only the paper chroma inside the loose box. Either road also accepts the exact
// paper colour or a line passing near black.
bool IsPaperShade(const ShadeCandidate& c, const PaperColour& paper, ShadingRoad road)
{
    if (road == ShadingRoad::None)
        return false;
    const int32_t c1bg = PaperC1(paper), c2bg = PaperC2(paper);
    bool greyed = false;
    if (road == ShadingRoad::Strict) {
        const double ratio = ShadeRatio(c.c1, c.c2);
        const double paperRatio = PaperShadeRatio(paper);
        const bool shadeRatio = ratio > paperRatio - kShadeRatioBand &&
                                ratio < paperRatio + kShadeRatioBand &&
                                Within(c.r, c.g, c.b, kShadeChannelSpread);
        greyed =
            c.lightness <= kStrictLightness && (shadeRatio || c.strictBox.Contains(c1bg, c2bg));
    } else {
        greyed = c.looseBox.Contains(c1bg, c2bg);
    }
    return greyed || (c.r == paper.r && c.g == paper.g && c.b == paper.b) ||
           OnLineTowardBlack(paper, c.r, c.g, c.b);
}

// Only the first kCallerColourLimit entries are stored, but present is set on every call.
void Append(ACDColorList& list, const ACDColor& c)
{
    if (list.count < kCallerColourLimit)
        list.entries[list.count++] = c;
    list.present = true;
}

// Saturates at 255; for example 240 becomes 255.
uint8_t Raised(uint8_t channel)
{
    return static_cast<uint8_t>(std::min(channel + kDominantRaise, 255));
}

}  // namespace

// Example (230,200,90): not neutral; only blue is dark, and it lies 140 and 110 from the others,
// so the road is Strict. Example (230,220,160): no channel is dark, so the road is Loose.
ShadingRoad ShadingRoadOf(const PaperColour& p)
{
    if (Within(p.r, p.g, p.b, kNeutralSpread))
        return ShadingRoad::None;
    const int32_t ch[3] = {p.r, p.g, p.b};
    int dark = 0, darkIndex = 0;
    for (int i = 0; i < 3; ++i)
        if (ch[i] < kDarkChannel) {
            ++dark;
            darkIndex = i;
        }
    if (dark >= 2)
        return ShadingRoad::Strict;
    if (dark == 1) {
        // The other two channels, taken cyclically after the dark one.
        const int32_t a = ch[(darkIndex + 1) % 3], b = ch[(darkIndex + 2) % 3];
        if (std::abs(ch[darkIndex] - a) > kDarkApart && std::abs(ch[darkIndex] - b) > kDarkApart)
            return ShadingRoad::Strict;
    }
    return ShadingRoad::Loose;
}

PaperKind PaperKindOf(const PaperColour& p)
{
    // The strict road wins before any dominance test. Since 21 must be exceeded over both other
    // channels, at most one channel can dominate.
    if (ShadingRoadOf(p) == ShadingRoad::Strict)
        return kPaperStrong;
    const auto above = [](int32_t a, int32_t b, int32_t c) {
        return a - b >= kPaperDominance && a - c >= kPaperDominance;
    };
    if (above(p.r, p.g, p.b))
        return kPaperRed;
    if (above(p.g, p.r, p.b))
        return kPaperGreen;
    if (above(p.b, p.r, p.g))
        return kPaperBlue;
    return kPaperNeutral;
}

// Example (200,100,50): C1 = trunc(75 + 128) = 203, C2 = trunc(-12.5 + 128) = 115, ratio =
// trunc(100·203/115) = 176.
ACDColor CallerColourOf(uint8_t r, uint8_t g, uint8_t b)
{
    ACDColor c{r, g, b, 0, 0, 0, kClassNone};
    c.byC1 = static_cast<uint8_t>(std::trunc((r - b) * 0.5 + kChromaZero));
    c.byC2 = static_cast<uint8_t>(std::trunc((2 * g - r - b) * 0.25 + kChromaZero));
    c.lRatio = static_cast<int32_t>(std::trunc(100.0 * c.byC1 / c.byC2));
    return c;
}

bool ShadeCallerColour(ACDColor& c, const PaperColour& paper, ShadingRoad road)
{
    // The same box serves as both the strict and the loose box, so both roads ask whether the
    // paper chroma lies within 11 of this colour's chroma.
    const ChromaBox box{c.byC1 - kCallerBoundsMargin, c.byC1 + kCallerBoundsMargin,
                        c.byC2 - kCallerBoundsMargin, c.byC2 + kCallerBoundsMargin};
    const ShadeCandidate candidate{c.byR,  c.byG,  c.byB, (c.byR + c.byG + c.byB) / 3,
                                   c.byC1, c.byC2, box,   box};
    if (!IsPaperShade(candidate, paper, road))
        return false;
    // The mean is taken before any channel is overwritten.
    c.byR = c.byG = c.byB = GreyOf(c.byR, c.byG, c.byB);
    c.byC1 = c.byC2 = kChromaZero;
    c.lRatio = kGreyRatio;
    c.lClass = kClassGrey;
    return true;
}

bool ShadeDetectedColour(BGPColorOfInterest& c, const PaperColour& paper, ShadingRoad road)
{
    // The strict road tests the paper chroma against the record's own bounds.
    const ChromaBox strict{c.lC1Min, c.lC1Max, c.lC2Min, c.lC2Max};
    const ChromaBox loose{c.lC1Min - kDetectedLooseMargin, c.lC1Max + kDetectedLooseMargin,
                          c.lC2Min - kDetectedLooseMargin, c.lC2Max + kDetectedLooseMargin};
    const ShadeCandidate candidate{c.byR, c.byG, c.byB, c.lL, c.lC1, c.lC2, strict, loose};
    if (!IsPaperShade(candidate, paper, road))
        return false;
    c.byR = c.byG = c.byB = GreyOf(c.byR, c.byG, c.byB);
    c.lC1 = c.lC2 = kChromaZero;
    c.lHueRatio = kGreyRatio;
    c.lType = kClassGrey;
    return true;
}

CallerColourClasses ClassifyCallerColours(ACDColor* colours, int32_t count)
{
    CallerColourClasses classes{};
    // Colours past kCallerColourLimit are neither classed nor listed.
    for (int32_t i = 0; i < std::min(count, kCallerColourLimit); ++i) {
        ACDColor& c = colours[i];
        // A near-grey colour has C1 and C2 in 121..145 and a ratio in 93..109.
        const bool nearGrey = c.byC1 >= kNearGreyLow && c.byC1 <= kNearGreyHigh &&
                              c.byC2 >= kNearGreyLow && c.byC2 <= kNearGreyHigh &&
                              c.lRatio >= kNearGreyRatioLow && c.lRatio <= kNearGreyRatioHigh;
        if (nearGrey) {
            // A limit of 19 means every spread is below 20. Such a colour is classed grey and
            // enters no list.
            if (Within(c.byR, c.byG, c.byB, kNeutralColourSpread - 1)) {
                c.lClass = kClassGrey;
                classes.grey = true;
                continue;
            }
            ACDColor raised = c;
            // Ties go to red, then green. The caller's colour keeps its channels; only the listed
            // copy is raised.
            if (c.byR >= c.byG && c.byR >= c.byB) {
                c.lClass = kClassRed;
                raised.byR = Raised(c.byR);
            } else if (c.byG >= c.byB) {
                c.lClass = kClassGreen;
                raised.byG = Raised(c.byG);
            } else {
                c.lClass = kClassBlue;
                raised.byB = Raised(c.byB);
            }
            raised.lClass = c.lClass;
            Append(c.lClass == kClassRed     ? classes.red
                   : c.lClass == kClassGreen ? classes.green
                                             : classes.blue,
                   raised);
            continue;
        }
        // Example (200,100,50) with C1 203 and C2 115 falls in the red region.
        if (kRedRegion.Contains(c.byC1, c.byC2)) {
            c.lClass = kClassRed;
            Append(classes.red, c);
        } else if (kGreenRegion.Contains(c.byC1, c.byC2)) {
            c.lClass = kClassGreen;
            Append(classes.green, c);
        } else if (kBlueRegion.Contains(c.byC1, c.byC2)) {
            c.lClass = kClassBlue;
            Append(classes.blue, c);
        } else {
            c.lClass = kClassOther;
            Append(classes.other, c);
        }
    }
    return classes;
}
