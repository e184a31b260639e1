// BpPeaks - histogram and peak analysis of the working page (contract in
// BpPeaks.h).
//
// The smoothing runs in place in increasing level order, so each level
// already sees this pass's values below it; that is the filter, not an
// accident. Sums are formed in 64 bits.
#include "blankpage/firststage/BpPeaks.h"

#include <cstdlib>

namespace {

constexpr int64_t kSpikeExcess = 20000;  // a spike stands this far above both neighbours
constexpr int32_t kLeastPeak = 100;      // a peak counts more than this
constexpr int kSmoothingPasses = 2;
constexpr int kSmoothFirst = 2;
constexpr int kSmoothLast = 252;
constexpr int kPeakFirst = 1;
constexpr int kPeakLast = 253;
constexpr int kExtremeDarkLast = 2;      // levels 0..2
constexpr int kExtremeLightFirst = 240;  // levels 240..255
constexpr int32_t kNoSpike = 255;
constexpr int32_t kSpikeRouteGap = 20;  // a spike this far from the peak is backing

// The earlier first peak becomes the second.
void PromoteFirstPeak(int32_t level, int32_t count, BpLevels* L)
{
    L->SecondPeakLevel = L->FirstPeakLevel;
    L->SecondPeakNum = L->FirstPeakNum;
    L->FirstPeakLevel = level;
    L->FirstPeakNum = count;
}

void FlattenSpikes(int32_t* H, BpLevels* L)
{
    if (int64_t{H[0]} - H[1] > kSpikeExcess)
        H[0] = H[1] < 1 ? 0 : H[1] - 1;
    H[kBpLevels - 1] = H[kBpLevels - 2];
    L->SpikeLevel = kNoSpike;
    for (int l = 1; l <= kBpLevels - 2; ++l) {
        if (int64_t{H[l]} - H[l - 1] > kSpikeExcess && int64_t{H[l]} - H[l + 1] > kSpikeExcess) {
            H[l] = static_cast<int32_t>((int64_t{H[l - 1]} + H[l + 1]) / 2);
            L->SpikeLevel = l;
        }
    }
}

void Smooth(int32_t* H)
{
    for (int pass = 0; pass < kSmoothingPasses; ++pass) {
        for (int l = kSmoothFirst; l <= kSmoothLast; ++l) {
            const int64_t sum =
                int64_t{H[l - 2]} + H[l - 1] + int64_t{H[l]} + H[l + 1] + int64_t{H[l + 2]};
            H[l] = static_cast<int32_t>(sum / 5);
        }
    }
}

}  // namespace

void bpCountLevels(const uint8_t* G, int64_t count, int32_t* H)
{
    for (int l = 0; l < kBpLevels; ++l)
        H[l] = 0;
    for (int64_t i = 0; i < count; ++i)
        ++H[G[i]];
}

int32_t bpCountExtreme(const int32_t* H)
{
    int64_t n = 0;
    for (int l = 0; l <= kExtremeDarkLast; ++l)
        n += H[l];
    for (int l = kExtremeLightFirst; l < kBpLevels; ++l)
        n += H[l];
    return static_cast<int32_t>(n);
}

void bpFindPeaks(int32_t* H, BpLevels* L)
{
    FlattenSpikes(H, L);
    Smooth(H);

    // Level -1 counts as empty.
    const auto at = [H](int l) { return l < 0 ? 0 : H[l]; };
    for (int l = kPeakFirst; l <= kPeakLast; ++l) {
        const bool rising = at(l - 2) < at(l - 1) && at(l - 1) <= H[l];
        const bool falling = H[l] > H[l + 1] && H[l + 1] > H[l + 2];
        if (rising && falling && H[l] > kLeastPeak) {
            ++L->NumOfPeak;
            if (L->NumOfPeak == 1) {
                L->FirstPeakLevel = l;
                L->FirstPeakNum = H[l];
            } else if (L->NumOfPeak == 2) {
                L->SecondPeakLevel = l;
                L->SecondPeakNum = H[l];
            }
        }
        // The valley: the first level after the first peak where the
        // histogram stops falling.
        if (L->NumOfPeak == 1 && L->ValleyLevel == 0 && at(l - 2) >= at(l - 1) &&
            at(l - 1) >= H[l] && H[l] <= H[l + 1] && H[l + 1] <= H[l + 2])
            L->ValleyLevel = l;
        if (H[l] > L->nMaxHistValue) {
            L->nMaxHistValue = H[l];
            L->nMaxHistIndex = l;
        }
    }

    if (H[1] > H[0] && H[1] > H[2] && H[1] > kLeastPeak) {
        ++L->NumOfPeak;
        if (L->NumOfPeak == 2 || L->NumOfPeak == 3) {
            PromoteFirstPeak(1, H[1], L);
            L->ValleyLevel = 0;
        }
        if (H[1] > L->nMaxHistValue) {
            L->nMaxHistValue = H[1];
            L->nMaxHistIndex = 1;
        }
    }
    L->PaperLevel = L->NumOfPeak == 1 ? L->FirstPeakLevel : 0;
}

int32_t bpTrimmedHeight(const uint8_t* G, int32_t w, int32_t h, int32_t SpikeLevel)
{
    if (SpikeLevel == kNoSpike)
        return h;
    for (int32_t y = h - 1; y >= 0; --y) {
        if (G[int64_t{y} * w] != SpikeLevel) {
            // Fewer rows than this would leave the verdict nothing to read.
            return y - 1 >= kBpLeastWorkingHeight ? y - 1 : h;
        }
    }
    return h;
}

void bpLevelZeroPeak(const int32_t* H, BpLevels* L)
{
    if (H[0] > L->nMaxHistValue / 2) {
        ++L->NumOfPeak;
        PromoteFirstPeak(0, H[0], L);
        L->ValleyLevel = 0;
        L->SpikeLevel = 0;
    }
}

BpRoute bpPeakRoute(const BpLevels& L)
{
    if (L.NumOfPeak == 2)
        return BpRoute::CentreProfile;
    if (L.NumOfPeak == 1)
        return L.SpikeLevel != kNoSpike &&
                       std::abs(L.FirstPeakLevel - L.SpikeLevel) > kSpikeRouteGap
                   ? BpRoute::SpikeSplit
                   : BpRoute::BorderBlocks;
    return BpRoute::NoPeak;
}
