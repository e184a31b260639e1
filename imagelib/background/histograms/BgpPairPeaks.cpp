// BgpPairPeaks - the peak of one channel of a pair histogram around a
// target colour (bgpGetCOIInfo2D; contract in BgpPeaks.h).
//
// The partner window keeps the samples whose other channel matches the
// colour, so a peak of another colour at the same target value does not
// widen the target's extents. The analysis runs at 60 % of the heights
// and area of the one-channel analysis: a window holds only part of a
// colour's samples.
#include "background/common/BgpCommon.h"
#include "background/histograms/BgpHistogram.h"
#include "background/histograms/BgpPeaks.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr const char* kUnit = "BGPDetection";
constexpr double kWindowShare = 0.6;

int32_t WindowShare(int32_t value)
{
    return bgpRounded(kWindowShare * value);
}

}  // namespace

int32_t bgpGetCOIInfo2D(const int32_t* pHistogram2D, int32_t orientation, int32_t targetCentre,
                        int32_t partnerCentre, int32_t partnerHalfWidth, int32_t row, int32_t cap,
                        int32_t peakHeight, int32_t minHeight, int32_t minArea, int32_t* pFound,
                        int32_t* pLeft, int32_t* pRight, int32_t* pShallowAround)
{
    const BgpLog log(kUnit, __func__, kBgpHistogramLevel, __LINE__);
    if (pHistogram2D == nullptr || pFound == nullptr || pLeft == nullptr || pRight == nullptr ||
        pShallowAround == nullptr ||
        (orientation != kBgpPairTargetFirst && orientation != kBgpPairTargetSecond) ||
        targetCentre < 0 || targetCentre >= kBgpPairBins || partnerCentre < 0 ||
        partnerCentre >= kBgpPairBins || partnerHalfWidth < 0 || row > kBgpFilterRows)
        return log.WrongParameters(__LINE__);
    *pFound = 0;

    // The target's histogram over the partner window, within the bins.
    BgpHistogram target = {};
    int32_t* h = target.bins();
    const int32_t from = std::max(partnerCentre - partnerHalfWidth, 0);
    const int32_t to = std::min(partnerCentre + partnerHalfWidth, kBgpPairBins - 1);
    for (int32_t v = 0; v < kBgpPairBins; ++v) {
        int64_t sum = 0;
        for (int32_t p = from; p <= to; ++p)
            sum += orientation == kBgpPairTargetFirst ? pHistogram2D[v * kBgpPairBins + p]
                                                      : pHistogram2D[p * kBgpPairBins + v];
        h[v] = static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX));
    }
    int32_t result = bgpGaussianBlur(h, h, kBgpHistogramBins, kBgpHistogramSpare, row, 1, 0);
    if (result != kBgpOk)
        return log.Return(__LINE__, result);
    if (h[targetCentre] < WindowShare(minHeight))
        return log.Return(__LINE__, kBgpOk);

    int32_t found = 0, peaks = 0, shallow = 0, pos = 0, left = 0, right = 0, valleySum = 0,
            shallowAround = 0, hasSecond = 0, secondPos = 0, secondPercent = 0;
    result = bgpGetCOIInfo(h, kBgpHistogramBins, WindowShare(peakHeight), WindowShare(minHeight),
                           WindowShare(minArea), kBgpValleyPercent, 1, targetCentre, 0, nullptr,
                           nullptr, &found, &peaks, &shallow, &pos, &left, &right, &valleySum,
                           &shallowAround, &hasSecond, &secondPos, &secondPercent);
    if (result != kBgpOk)
        return log.Return(__LINE__, result);
    if (found != 0) {
        *pFound = 1;
        *pLeft = static_cast<int32_t>(std::min<int64_t>(int64_t{targetCentre} - pos + left, cap));
        *pRight = static_cast<int32_t>(std::min<int64_t>(int64_t{pos} + right - targetCentre, cap));
        *pShallowAround = shallowAround;
    }
    return log.Return(__LINE__, kBgpOk);
}
