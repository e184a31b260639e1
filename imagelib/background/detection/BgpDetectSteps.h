// BgpDetectSteps - the decisions inside bgpColorDetect that stand on their
// own: the alternative peaks kept while a colour is refined, a colour's
// type, and the merge test's scoring of an earlier colour.
//
//   BgpAlternatives        two slots, the second peak closest to 100 % first
//   bgpColourType          chromatic, neutral or unclassified
//   BgpMergePeaks          the peaks of an earlier colour joined with the new
//   BgpMergeChoice         the merge test's candidate so far
//   bgpScoreMergePartner   weighs one earlier colour
#pragma once

#include "background/common/BgpRecords.h"

#include <cstdint>

// A channel's second peak, offered as another place for the colour's
// centre. percent is its area x 100 / the dominant peak's.
struct BgpAlternative {
    int32_t channel;
    int32_t position;
    int32_t percent;
    int32_t centre;  // set when the alternative is taken as a range
    int32_t lower;
    int32_t upper;
    bool taken;
};

// Two slots holding the alternatives closest to 100 %, the closest first.
// An offer at least as close as the first slot's takes the first slot and
// moves that one to the second; a farther one takes an empty second slot,
// or replaces the second slot's when it is closer, else it is dropped.
class BgpAlternatives {
public:
    static constexpr int32_t kSlots = 2;

    void Clear();
    void Offer(int32_t channel, int32_t position, int32_t percent);
    void Drop(int32_t slot) { used_[slot] = false; }
    bool Used(int32_t slot) const { return used_[slot]; }
    BgpAlternative& operator[](int32_t slot) { return slots_[slot]; }
    const BgpAlternative& operator[](int32_t slot) const { return slots_[slot]; }
    // The first alternative not yet taken of `channel`, then of `partner`
    // (the first slot before the second), marked taken; NULL when none.
    BgpAlternative* Take(int32_t channel, int32_t partner);

private:
    BgpAlternative slots_[kSlots] = {};
    bool used_[kSlots] = {};
};

// The type of a colour from its centre, with e(C) the chroma deviation,
// d = |lHueRatio - 100| and M = (chromaHigh + chromaLow) / 2:
//   chromatic when ((e(C1) >= M or e(C2) >= M) and d >= chromaHigh) or
//             (e(C1) >= chromaHigh and e(C2) >= chromaHigh);
//   neutral when e(C1) < M, e(C2) < M and d <= chromaLow;
//   else unclassified. A mixed colour is only tested for neutral.
int32_t bgpColourType(const BGPCOIRecord& record, bool mixed, int32_t chromaHigh,
                      int32_t chromaLow);

// The peak analysis of an earlier colour's samples joined with the new
// colour's, per LCC channel (only L on a grey page).
struct BgpMergePeaks {
    int32_t peaks[3];
    int32_t shallow[3];
    int32_t lShallowAround;  // of L's dominant peak
};

struct BgpMergeRules {
    int32_t channels;
    int32_t lccCap;
    int32_t ratioTolerance;
};

// The earlier colour the new one may join: a strong candidate joins it
// at once, as does any candidate with a best score below 2; another
// candidate joins when the two colours touch enough.
struct BgpMergeChoice {
    int32_t candidate = 0;  // record position, 0 for none
    bool strong = false;
    int32_t bestScore = 4;
    int32_t bestT = 6;

    bool JoinsAtOnce() const { return candidate > 0 && (strong || bestScore < 2); }
};

// Weighs the earlier colour at position `earlierPosition` against the new
// colour `added` by the peaks of their joined histograms. With P the
// peaks, H the shallow peaks, X = sum over C1, C2 of (peaks - 1 - shallow),
// Y the shallow peaks of C1 and C2, and o from L (-1 two separate L
// peaks, 0 one, +1 a shallow pair whose L boxes intersect, -1 a shallow
// pair whose boxes are apart or only touch):
//   - channels + 1 < X + P - H: a candidate only when o > 0,
//     P - o - channels < 2, both are neutral, the earlier L lies in the
//     new colour's L range widened by lccCap and the L centres are at most
//     48 apart;
//   - else with t = X + P - channels: above the best score, a strong
//     candidate when t is below the best t, X = 0 and the hue ratios are
//     within ratioTolerance; otherwise with Y = 0, a candidate with best
//     score t unless o = -1; otherwise, when the hue ratios are close and
//     the types equal, or X = 0, o is not 0 and both L centres are above
//     227, a candidate (strong when o > 0) with best t = t.
void bgpScoreMergePartner(const BgpMergePeaks& peaks, const BGPCOIRecord& earlier,
                          int32_t earlierPosition, const BGPCOIRecord& added,
                          const BgpMergeRules& rules, BgpMergeChoice& choice);
