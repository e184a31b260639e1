// ColorShading - shading and classification of the detected and the
// caller's colours against the paper colour, the selection of one hue's
// drop colours and the dominant-colour filter's hue.
#include "colour/dropout/ColorShading.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace dropout {

namespace {

constexpr int32_t kNeutralSpread = 20;  // paper channels this close: neutral
constexpr int32_t kDarkChannel = 150;
constexpr int32_t kDarkApart = 50;
constexpr int32_t kStrictLightness = 125;
constexpr double kShadeRatioBand = 2.0;
constexpr int32_t kShadeChannelSpread = 49;
constexpr int32_t kCallerBoundsMargin = 11;
constexpr int32_t kDetectedLooseMargin = 2;
constexpr int32_t kShadeDistance = 29;  // black this close to the line: a shade
constexpr double kNormalScale = 1024.0;
constexpr int kNormalShift = 10;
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
constexpr HueRegion kRedRegion{143, 250, 16, 130};
constexpr HueRegion kGreenRegion{83, 210, 136, 194};
constexpr HueRegion kBlueRegion{1, 118, 47, 143};

// Detected colours: the hue regions need their channel at this level, the
// other class one of these, and only areas from kLeastArea count.
constexpr int32_t kRegionChannel = 60;
constexpr int32_t kOtherRed = 60;
constexpr int32_t kOtherGreenBlue = 80;
constexpr int32_t kLeastArea = 2;
constexpr int32_t kLightNeutralArea = 80;  // light neutrals are smaller
constexpr int32_t kLightNeutralGreen = 160;
constexpr int32_t kPaperNear = 20;      // channels all below this from the paper
constexpr int32_t kOtherOvertaken = 5;  // a hue this close to class 6's area
constexpr int32_t kSelectChannel = 80;  // first selection pass
constexpr int32_t kFallbackChannel = 60;
constexpr int32_t kFallbackLead = 20;  // a channel ahead of both others by more
// A dark colour whose channels part by at most a fifth of the largest is
// black ink: ink seen through a pastel tint keeps the tint's channel
// ratios, and pastels part by less than that. Black ink found at the
// detection's resolution, its strokes' edges blurred in, stays below this
// level; a mid grey does not.
constexpr int32_t kDarkNeutralLevel = 120;
constexpr int32_t kNeutralCastParts = 5;

bool NearGrey(int32_t c1, int32_t c2, int32_t ratio)
{
    return c1 >= kNearGreyLow && c1 <= kNearGreyHigh && c2 >= kNearGreyLow && c2 <= kNearGreyHigh &&
           ratio >= kNearGreyRatioLow && ratio <= kNearGreyRatioHigh;
}

// The dominance rule: the largest channel names the class, red before
// green before blue on ties.
ACDColorClass DominantChannelClass(int32_t r, int32_t g, int32_t b)
{
    if (r >= g && r >= b)
        return kClassRed;
    return g >= b ? kClassGreen : kClassBlue;
}

// The hue region holding (c1, c2) whose channel is at least channelMinimum;
// kClassNone outside them.
ACDColorClass HueRegionOf(int32_t c1, int32_t c2, int32_t r, int32_t g, int32_t b,
                          int32_t channelMinimum)
{
    if (r >= channelMinimum && kRedRegion.Contains(c1, c2))
        return kClassRed;
    if (g >= channelMinimum && kGreenRegion.Contains(c1, c2))
        return kClassGreen;
    if (b >= channelMinimum && kBlueRegion.Contains(c1, c2))
        return kClassBlue;
    return kClassNone;
}

bool Within(int32_t a, int32_t b, int32_t c, int32_t limit)
{
    return std::abs(a - b) <= limit && std::abs(b - c) <= limit && std::abs(c - a) <= limit;
}

int32_t PaperC1(const PaperColour& p)
{
    return ((p.r - p.b) >> 1) + kChromaZero;
}
int32_t PaperC2(const PaperColour& p)
{
    return ((2 * p.g - p.r - p.b) >> 2) + kChromaZero;
}

double PaperShadeRatio(const PaperColour& p)
{
    const double num = 2.0 * (p.r - p.b);
    const int32_t den = 2 * p.g - p.r - p.b;
    return std::fabs(den == 0 ? num : num / den);
}

double ShadeRatio(int32_t c1, int32_t c2)
{
    return c2 == kChromaZero ? std::abs(c1 - kChromaZero)
                             : std::fabs(double(c1 - kChromaZero) / double(c2 - kChromaZero));
}

// Whether black lies within the shade distance of the line through the
// paper colour and the colour. A line through black counts as distance 0.
bool OnLineTowardBlack(const PaperColour& p, int32_t r, int32_t g, int32_t b)
{
    const double d[3] = {double(r - p.r), double(g - p.g), double(b - p.b)};
    const double paper[3] = {double(p.r), double(p.g), double(p.b)};
    const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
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
    const int32_t s = n[0] * p.r + n[1] * p.g + n[2] * p.b;
    return std::abs(s >> kNormalShift) <= kShadeDistance;
}

uint8_t GreyOf(int32_t r, int32_t g, int32_t b)
{
    return static_cast<uint8_t>((r + g + b) / 3);
}

// Dark ink with at most a cast. Dropping such a colour would fade the black
// entries on a form, so it is never a drop colour.
bool IsDarkNeutral(int32_t r, int32_t g, int32_t b)
{
    const int32_t high = std::max({r, g, b}), low = std::min({r, g, b});
    return (high - low) * kNeutralCastParts <= high && GreyOf(r, g, b) < kDarkNeutralLevel;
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

void Append(ACDColorList& list, const ACDColor& c)
{
    if (list.count < kCallerColourLimit)
        list.entries[list.count++] = c;
    list.present = true;
}

void GreyDetected(BGPColorOfInterest& c)
{
    c.byR = c.byG = c.byB = GreyOf(c.byR, c.byG, c.byB);
    c.lC1 = c.lC2 = kChromaZero;
    c.lHueRatio = kGreyRatio;
    c.lType = kClassGrey;
}

uint8_t Raised(uint8_t channel)
{
    return static_cast<uint8_t>(std::min(channel + kDominantRaise, 255));
}

}  // namespace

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
        const int32_t a = ch[(darkIndex + 1) % 3], b = ch[(darkIndex + 2) % 3];
        if (std::abs(ch[darkIndex] - a) > kDarkApart && std::abs(ch[darkIndex] - b) > kDarkApart)
            return ShadingRoad::Strict;
    }
    return ShadingRoad::Loose;
}

PaperKind PaperKindOf(const PaperColour& p)
{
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
    const ChromaBox box{c.byC1 - kCallerBoundsMargin, c.byC1 + kCallerBoundsMargin,
                        c.byC2 - kCallerBoundsMargin, c.byC2 + kCallerBoundsMargin};
    const ShadeCandidate candidate{c.byR,  c.byG,  c.byB, (c.byR + c.byG + c.byB) / 3,
                                   c.byC1, c.byC2, box,   box};
    if (!IsPaperShade(candidate, paper, road))
        return false;
    c.byR = c.byG = c.byB = GreyOf(c.byR, c.byG, c.byB);
    c.byC1 = c.byC2 = kChromaZero;
    c.lRatio = kGreyRatio;
    c.lClass = kClassGrey;
    return true;
}

bool ShadeDetectedColour(BGPColorOfInterest& c, const PaperColour& paper, ShadingRoad road)
{
    const ChromaBox strict{c.lC1Min, c.lC1Max, c.lC2Min, c.lC2Max};
    const ChromaBox loose{c.lC1Min - kDetectedLooseMargin, c.lC1Max + kDetectedLooseMargin,
                          c.lC2Min - kDetectedLooseMargin, c.lC2Max + kDetectedLooseMargin};
    const ShadeCandidate candidate{c.byR, c.byG, c.byB, c.lL, c.lC1, c.lC2, strict, loose};
    if (!IsPaperShade(candidate, paper, road))
        return false;
    GreyDetected(c);
    return true;
}

CallerColourClasses ClassifyCallerColours(ACDColor* colours, int32_t count)
{
    CallerColourClasses classes{};
    for (int32_t i = 0; i < std::min(count, kCallerColourLimit); ++i) {
        ACDColor& c = colours[i];
        if (NearGrey(c.byC1, c.byC2, c.lRatio)) {
            if (Within(c.byR, c.byG, c.byB, kNeutralColourSpread - 1)) {
                c.lClass = kClassGrey;
                classes.grey = true;
                continue;
            }
            ACDColor raised = c;
            c.lClass = DominantChannelClass(c.byR, c.byG, c.byB);
            uint8_t& channel = c.lClass == kClassRed     ? raised.byR
                               : c.lClass == kClassGreen ? raised.byG
                                                         : raised.byB;
            channel = Raised(channel);
            raised.lClass = c.lClass;
            Append(c.lClass == kClassRed     ? classes.red
                   : c.lClass == kClassGreen ? classes.green
                                             : classes.blue,
                   raised);
            continue;
        }
        // The caller's colours need no channel minimum.
        c.lClass = HueRegionOf(c.byC1, c.byC2, c.byR, c.byG, c.byB, 0);
        if (c.lClass == kClassNone)
            c.lClass = kClassOther;
        Append(c.lClass == kClassRed     ? classes.red
               : c.lClass == kClassGreen ? classes.green
               : c.lClass == kClassBlue  ? classes.blue
                                         : classes.other,
               c);
    }
    return classes;
}

DetectedJudgement JudgeDetectedColours(BGPColorOfInterest* colours, int32_t count,
                                       const PaperColour& paper)
{
    const ShadingRoad road = ShadingRoadOf(paper);
    for (int32_t i = 0; i < count; ++i)
        ShadeDetectedColour(colours[i], paper, road);

    DetectedJudgement j{PaperKindOf(paper), kClassNone, 0, 0, 0, kNoLightNeutral};
    bool lightNeutralKnown = false;
    int32_t otherArea = 0;  // area of the first class-6 colour
    for (int32_t i = 0; i < count && colours[i].lAreaPercent >= kLeastArea; ++i) {
        BGPColorOfInterest& c = colours[i];
        const int32_t r = c.byR, g = c.byG, b = c.byB;
        ACDColorClass cls = kClassNone;
        bool fromRegion = false;
        if (IsDarkNeutral(r, g, b)) {
            if (c.lType != kClassGrey)
                c.lType = kClassNone;
            continue;
        }
        if (NearGrey(c.lC1, c.lC2, c.lHueRatio)) {
            const bool nearPaper = std::abs(r - paper.r) < kPaperNear &&
                                   std::abs(g - paper.g) < kPaperNear &&
                                   std::abs(b - paper.b) < kPaperNear;
            if (c.lAreaPercent < kLightNeutralArea && !nearPaper && g >= kLightNeutralGreen &&
                !lightNeutralKnown && Within(r, g, b, kNeutralColourSpread)) {
                lightNeutralKnown = true;
                j.lightNeutralLabel = c.lLabel;
            }
            // Only a colour the detection found strongly coloured is
            // classed; the channel spreads do not decide it.
            if (c.lType == 1) {
                cls = DominantChannelClass(r, g, b);
            } else if (c.lType != kClassGrey) {
                c.lType = kClassNone;
                continue;
            } else {
                continue;
            }
        } else {
            cls = HueRegionOf(c.lC1, c.lC2, r, g, b, kRegionChannel);
            fromRegion = cls != kClassNone;
            const bool paperHue = (cls == kClassRed && j.paperKind == kPaperRed) ||
                                  (cls == kClassGreen && j.paperKind == kPaperGreen) ||
                                  (cls == kClassBlue && j.paperKind == kPaperBlue);
            if (paperHue) {
                GreyDetected(c);
                continue;
            }
            if (cls == kClassNone &&
                (r >= kOtherRed || g >= kOtherGreenBlue || b >= kOtherGreenBlue))
                cls = kClassOther;
        }
        c.lType = cls;
        if (cls == kClassNone)
            continue;
        if (j.dominantClass == kClassNone) {
            j.dominantClass = cls;
            if (cls == kClassOther)
                otherArea = c.lAreaPercent;
        } else if (j.dominantClass == kClassOther && fromRegion &&
                   otherArea - c.lAreaPercent < kOtherOvertaken) {
            j.dominantClass = cls;
        }
        if (cls == kClassRed)
            j.redArea += c.lAreaPercent;
        else if (cls == kClassGreen)
            j.greenArea += c.lAreaPercent;
        else if (cls == kClassBlue)
            j.blueArea += c.lAreaPercent;
    }
    return j;
}

SelectedColours SelectHueColours(const BGPColorOfInterest* colours, int32_t count,
                                 ACDColorClass hue)
{
    const auto channelOf = [hue](const BGPColorOfInterest& c) {
        return hue == kClassRed ? c.byR : hue == kClassGreen ? c.byG : c.byB;
    };
    // A colour whose channel leads both others by more than kFallbackLead.
    const auto leads = [&](const BGPColorOfInterest& c) {
        const int32_t ch[3] = {c.byR, c.byG, c.byB};
        const int32_t own = hue == kClassRed ? 0 : hue == kClassGreen ? 1 : 2;
        return ch[own] - ch[(own + 1) % 3] > kFallbackLead &&
               ch[own] - ch[(own + 2) % 3] > kFallbackLead;
    };
    SelectedColours selected{};
    const auto take = [&](const auto& accepts) {
        for (int32_t i = 0; i < count && selected.count < kSelectedColourLimit; ++i) {
            const BGPColorOfInterest& c = colours[i];
            if (accepts(c))
                selected.entries[selected.count++] = {c.byR, c.byG, c.byB, 0, 0, 0, hue};
        }
    };
    const auto ofHue = [&](const BGPColorOfInterest& c, int32_t channel) {
        return c.lType == hue && channelOf(c) >= channel && c.lAreaPercent >= kLeastArea;
    };
    take([&](const BGPColorOfInterest& c) { return ofHue(c, kSelectChannel); });
    if (selected.count == 0)
        take([&](const BGPColorOfInterest& c) { return ofHue(c, kFallbackChannel) || leads(c); });
    return selected;
}

ACDColorClass ChooseDominantHue(const DetectedJudgement& j)
{
    switch (j.dominantClass) {
    case kClassRed:
    case kClassGreen:
    case kClassBlue:
        if (j.redArea > j.greenArea && j.redArea > j.blueArea)
            return kClassRed;
        if (j.greenArea > j.redArea && j.greenArea > j.blueArea)
            return kClassGreen;
        if (j.blueArea > j.redArea && j.blueArea > j.greenArea)
            return kClassBlue;
        return static_cast<ACDColorClass>(j.dominantClass);
    case kClassOther:
        return kClassOther;
    default:
        return kClassNone;
    }
}

bool FirstOtherColour(const BGPColorOfInterest* colours, int32_t count, ACDColor& colour)
{
    for (int32_t i = 0; i < count; ++i) {
        const BGPColorOfInterest& c = colours[i];
        if (c.lType == kClassOther && c.lAreaPercent >= kLeastArea) {
            colour = {c.byR, c.byG, c.byB, 0, 0, 0, kClassOther};
            return true;
        }
    }
    return false;
}

}  // namespace dropout
