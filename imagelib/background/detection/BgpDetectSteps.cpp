// BgpDetectSteps - alternatives, colour types, the merge test's scoring
// and the record comparison (contracts in BgpDetectSteps.h and
// BgpDetection.h).
#include "background/detection/BgpDetectSteps.h"

#include "background/common/BgpColorSpace.h"
#include "background/common/BgpCommon.h"
#include "background/detection/BgpDetection.h"

#include <cstdlib>
#include <initializer_list>

namespace {

// Unit name that bgpColorMerge passes to BgpLog for its log lines.
constexpr const char* kUnit = "BGPDetection";
// Farther apart than this, two L centres are not one colour's shades.
constexpr int32_t kShadeLReach = 48;
// Light colours whose chroma peaks are single may join across hue.
constexpr int32_t kLightL = 227;
// Percent at which a second peak's area equals the dominant peak's; alternatives are ranked by
// their distance from it.
constexpr int32_t kFullShare = 100;
// Result of bgpColorMerge when some channel fails the overlap test, kept apart from the -2 given
// for wrong parameters.
constexpr int32_t kCannotMerge = -1;

// Above and below count alike: 80 and 120 both give 20, so a peak smaller or larger than the
// dominant one by the same share ranks equal.
int32_t DistanceFromFull(int32_t percent)
{
    return std::abs(percent - kFullShare);
}

// Inclusive: with tolerance 4, ratios 100 and 104 are close, but 100 and 105 are not.
bool HuesClose(const BGPCOIRecord& a, const BGPCOIRecord& b, int32_t tolerance)
{
    return std::abs(a.lHueRatio - b.lHueRatio) <= tolerance;
}

// Whether the L boxes [min, max) share a value; boxes that only touch
// ([226, 241) and [241, 256)) do not.
bool LBoxesIntersect(const BGPCOIRecord& a, const BGPCOIRecord& b)
{
    // Half-open test: for [226, 241) and [241, 256), 226 < 256 holds but 241 < 241 fails, so they
    // do not intersect.
    return a.lLMin < b.lLMax && b.lLMin < a.lLMax;
}

}  // namespace

// Only the flags are reset; Offer and Take read a slot only while its flag is set.
void BgpAlternatives::Clear()
{
    used_[0] = used_[1] = false;
}

void BgpAlternatives::Offer(int32_t channel, int32_t position, int32_t percent)
{
    // The centre starts at the peak's position, the extents at 0, not yet taken.
    const BgpAlternative offer = {channel, position, percent, position, 0, 0, false};
    if (!used_[0]) {
        slots_[0] = offer;
        used_[0] = true;
    } else if (DistanceFromFull(percent) <= DistanceFromFull(slots_[0].percent)) {
        slots_[1] = slots_[0];
        used_[1] = true;
        slots_[0] = offer;
    } else if (!used_[1] || DistanceFromFull(percent) < DistanceFromFull(slots_[1].percent)) {
        slots_[1] = offer;
        used_[1] = true;
    }
}

BgpAlternative* BgpAlternatives::Take(int32_t channel, int32_t partner)
{
    // Both slots are searched for `channel` before either is searched for `partner`, so a
    // second-slot match of `channel` wins over a first-slot match of `partner`.
    for (const int32_t wanted : {channel, partner})
        for (int32_t s = 0; s < kSlots; ++s)
            if (used_[s] && !slots_[s].taken && slots_[s].channel == wanted) {
                // Marking it taken stops a later Take from handing out the same slot; the pointer
                // stays valid only until Offer or Clear rewrites the slot.
                slots_[s].taken = true;
                return &slots_[s];
            }
    return nullptr;
}

int32_t bgpColourType(const BGPCOIRecord& record, bool mixed, int32_t chromaHigh, int32_t chromaLow)
{
    const int32_t e1 = bgpChromaDeviation(record.lC1);
    const int32_t e2 = bgpChromaDeviation(record.lC2);
    const int32_t d = std::abs(record.lHueRatio - kFullShare);
    // Integer mean: with chromaHigh 6 and chromaLow 2, middle is 4.
    const int32_t middle = (chromaHigh + chromaLow) / 2;
    // Example: e1 3, e2 1 and lHueRatio 101 give d 1 <= 2 with both below 4, so the colour is
    // neutral.
    const bool neutral = e1 < middle && e2 < middle && d <= chromaLow;
    // Example: e1 5, e2 0 and ratio 110 give d 10 >= 6 with e1 >= 4, so it is chromatic; e1 = e2 =
    // 7 is chromatic whatever d is.
    const bool chromatic = ((e1 >= middle || e2 >= middle) && d >= chromaHigh) ||
                           (e1 >= chromaHigh && e2 >= chromaHigh);
    // Neutral needs both deviations below middle, and chromatic needs one at or above it, so the
    // two never hold together; a mixed colour that would be chromatic becomes unclassified.
    if (!mixed && chromatic)
        return kBgpChromatic;
    return neutral ? kBgpNeutral : kBgpUnclassified;
}

void bgpScoreMergePartner(const BgpMergePeaks& peaks, const BGPCOIRecord& earlier,
                          int32_t earlierPosition, const BGPCOIRecord& added,
                          const BgpMergeRules& rules, BgpMergeChoice& choice)
{
    // p and h count all peaks and shallow peaks; x counts the clear peaks of C1 and C2 beyond each
    // one's first, and y only their shallow peaks. Channel 0 is L.
    int32_t p = 0, h = 0, x = 0, y = 0;
    for (int32_t c = 0; c < rules.channels; ++c) {
        p += peaks.peaks[c];
        h += peaks.shallow[c];
        if (c > 0) {
            // Example: C1 with 3 peaks, 1 of them shallow, adds 3 - 1 - 1 = 1.
            x += peaks.peaks[c] - 1 - peaks.shallow[c];
            y += peaks.shallow[c];
        }
    }
    int32_t o = 0;
    // With no shallow peak around L's dominant peak, several L peaks give -1 and one gives 0;
    // otherwise the L boxes decide.
    if (peaks.lShallowAround == 0)
        o = peaks.peaks[0] > 1 ? -1 : 0;
    else
        o = LBoxesIntersect(earlier, added) ? 1 : -1;

    // Example with 3 channels: one peak each gives 3 < 3, false, so scoring goes on; C1 with 3
    // clear peaks gives x 2 and p 5, so 4 < 7 takes this branch.
    if (rules.channels + 1 < x + p - h) {
        // Only a weak candidate is set, and bestScore and bestT stay as they were, so a later
        // earlier colour can still replace it.
        if (o > 0 && p - o - rules.channels < 2 && earlier.lType == kBgpNeutral &&
            added.lType == kBgpNeutral && added.lLMin - rules.lccCap <= earlier.lL &&
            earlier.lL < added.lLMax + rules.lccCap &&
            std::abs(earlier.lL - added.lL) <= kShadeLReach) {
            choice.candidate = earlierPosition;
            choice.strong = false;
        }
        return;
    }
    // Unlike the test above, shallow peaks are not taken off; one peak in each of 3 channels gives
    // t = 0.
    const int32_t t = x + p - rules.channels;
    const bool huesClose = HuesClose(earlier, added, rules.ratioTolerance);
    // bestScore starts at 4 and bestT at 6; a strong candidate here lowers bestT but leaves
    // bestScore, which JoinsAtOnce also reads.
    if (t > choice.bestScore) {
        if (t < choice.bestT && x == 0 && huesClose) {
            choice.candidate = earlierPosition;
            choice.strong = true;
            choice.bestT = t;
        }
    } else if (y == 0) {
        if (o != -1) {
            choice.candidate = earlierPosition;
            choice.strong = false;
            choice.bestScore = t;
        }
    } else if ((huesClose && earlier.lType == added.lType) ||
               (x == 0 && o != 0 && earlier.lL > kLightL && added.lL > kLightL)) {
        choice.candidate = earlierPosition;
        // Strong only when L has a shallow pair whose boxes intersect.
        choice.strong = o > 0;
        choice.bestT = t;
    }
}

int32_t bgpColorMerge(const BGPCOIRecord* pFirst, const BGPCOIRecord* pSecond)
{
    const BgpLog log(kUnit, __func__, kBgpHelperLevel, __LINE__);
    // Returns -2 without reading either record.
    if (pFirst == nullptr || pSecond == nullptr)
        return log.WrongParameters(__LINE__);
    struct Channel {
        int32_t centre, min, max;
    };
    // L, C1 and C2 are laid out alike so that one loop tests each channel.
    const Channel first[3] = {{pFirst->lL, pFirst->lLMin, pFirst->lLMax},
                              {pFirst->lC1, pFirst->lC1Min, pFirst->lC1Max},
                              {pFirst->lC2, pFirst->lC2Min, pFirst->lC2Max}};
    const Channel second[3] = {{pSecond->lL, pSecond->lLMin, pSecond->lLMax},
                               {pSecond->lC1, pSecond->lC1Min, pSecond->lC1Max},
                               {pSecond->lC2, pSecond->lC2Min, pSecond->lC2Max}};
    int32_t distance = 0;
    for (int32_t c = 0; c < 3; ++c) {
        // Closed range, unlike LBoxesIntersect. Only the second record's centre and bounds are
        // tested against the first's box, so swapping the records can change the result.
        const auto within = [&](int32_t v) { return first[c].min <= v && v <= first[c].max; };
        if (!within(second[c].centre) && !within(second[c].min) && !within(second[c].max))
            return log.Return(__LINE__, kCannotMerge);
        // Example: L 120 vs 112, C1 130 vs 128, C2 125 vs 125 give 64 + 4 + 0 = 68.
        const int32_t d = first[c].centre - second[c].centre;
        distance += d * d;
    }
    return log.Return(__LINE__, distance);
}
