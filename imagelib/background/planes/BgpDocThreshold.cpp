// BgpDocThreshold - the page's background threshold from its histogram
// (bgpDetectDocThreshold; method in BgpMasks.h).
#include "background/planes/BgpMasks.h"

#include "background/common/BgpCommon.h"
#include "background/histograms/BgpHistogram.h"
#include "background/histograms/BgpPeaks.h"

#include "frame/debug.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr const char* kUnit = "BGPInfoSettings";

// Shares of detectRes^2: the peak height and the least height.
constexpr double kPeakHeightShare = 0.03;
// At detectRes 100 the square is 10000 samples, so a peak needs a height of 300 and the least
// height is 50.
constexpr double kLeastHeightShare = 0.005;
// Smoothing: the widest row, with spare bins for it and more.
constexpr int32_t kSmoothingRow = 8;
// The histogram h starts 32 bins into cells, leaving zeroed bins on both sides; the blur is told
// of them.
constexpr int32_t kSpareBins = 32;
// Cleared share of the samples: peaks still offer their edge up to this,
// and the search ends at that.
constexpr int64_t kLastOfferPercent = 89;
// Once 60 % of all samples have been cleared the search stops, after that peak has had its chance
// to offer.
constexpr int64_t kEnoughPercent = 60;

// Samples a side of length pixels gives at detectRes, computed in 64 bits and capped at the
// int32_t limit: 2550 pixels at 300 dpi give 850 at 100 dpi.
int32_t SampleCount(int32_t length, int32_t detectRes, int32_t resolution)
{
    const int64_t count = int64_t{length} * detectRes / resolution;
    return static_cast<int32_t>(std::min<int64_t>(count, std::numeric_limits<int32_t>::max()));
}

}  // namespace

int32_t bgpDetectDocThreshold(const uint8_t* pSrc, int32_t bits, int32_t channels, int32_t width,
                              int32_t height, int32_t stride, int32_t xRes, int32_t yRes,
                              int32_t detectRes, double areaRatio, int32_t defaultThreshold,
                              int32_t lowestPeak, int32_t lowestEdge, int32_t* pThreshold)
{
    const BgpLog log(kUnit, __func__, kBgpStepLevel, __LINE__);
    // *pThreshold is left alone on every failure; the caller's value stands.
    if (pSrc == nullptr || pThreshold == nullptr || bits != 8 || (channels != 1 && channels != 3) ||
        width < 1 || height < 1 || stride < int64_t{width} * channels ||
        xRes < kBgpLeastResolution || yRes < kBgpLeastResolution ||
        detectRes < kBgpLeastResolution || !std::isfinite(areaRatio) || areaRatio < 0)
        return log.WrongParameters(__LINE__);

    const double square = double(detectRes) * detectRes;
    const int32_t peakHeight = bgpRounded(square * kPeakHeightShare);
    const int32_t leastHeight = bgpRounded(square * kLeastHeightShare);
    // With areaRatio 0.2 at 100 dpi the area is 2000.
    const int32_t area = bgpRounded(square * areaRatio);

    const int32_t columnCount = SampleCount(width, detectRes, xRes);
    const int32_t rowCount = SampleCount(height, detectRes, yRes);
    BgpPositionTable columns, rows;
    int32_t result = bgpBuildPositions(log, __LINE__, columns, detectRes, xRes, columnCount, width);
    if (result != kBgpOk)
        return result;
    result = bgpBuildPositions(log, __LINE__, rows, detectRes, yRes, rowCount, height);
    if (result != kBgpOk)
        return result;

    // Zero-initialised, so h is empty before counting and its spare bins stay zero.
    int32_t cells[kBgpHistogramBins + 2 * kSpareBins] = {};
    int32_t* h = cells + kSpareBins;
    for (int32_t y = 0; y < rowCount; ++y) {
        const uint8_t* row = pSrc + int64_t{rows[y]} * stride;
        for (int32_t x = 0; x < columnCount; ++x) {
            const uint8_t* p = row + int64_t{columns[x]} * channels;
            // Colour samples weigh green twice: R 200, G 100, B 40 gives (200 + 200 + 40) / 4 =
            // 110.
            ++h[channels == 1 ? p[0] : (p[0] + 2 * p[1] + p[2]) / 4];
        }
    }
    const int64_t samples = int64_t{columnCount} * rowCount;
    // Smoothed in place; samples was counted before, so the percentages below are shares of the
    // unsmoothed sample count.
    result = bgpGaussianBlur(h, h, kBgpHistogramBins, kSpareBins, kSmoothingRow, 1, 0);
    if (result != kBgpOk)
        return log.Return(__LINE__, result);

    // The dominant peak of what is left, again and again: its bins are
    // cleared, and its left edge offered while little enough is cleared.
    int32_t threshold = defaultThreshold;
    // Whether any peak has offered; the first offer is taken whatever its value.
    bool accepted = false;
    int64_t cleared = 0;
    for (;;) {
        int32_t found = 0, peaks = 0, shallow = 0, pos = 0, left = 0, right = 0;
        int32_t valleySum = 0, shallowAround = 0, hasSecond = 0, secondPos = 0, secondPercent = 0;
        result =
            bgpGetCOIInfo(h, kBgpHistogramBins, peakHeight, leastHeight, area, kBgpValleyPercent, 0,
                          0, 0, nullptr, nullptr, &found, &peaks, &shallow, &pos, &left, &right,
                          &valleySum, &shallowAround, &hasSecond, &secondPos, &secondPercent);
        if (result != kBgpOk)
            return log.Return(__LINE__, result);
        if (found == 0)
            break;
        // The peak's bins run from pos - left up to pos + right (excluded), clipped to the
        // histogram; edge itself may be negative and is what gets compared and offered.
        const int64_t edge = int64_t{pos} - left;
        const int64_t from = std::max<int64_t>(edge, 0);
        const int64_t to = std::min<int64_t>(int64_t{pos} + right, kBgpHistogramBins);
        int64_t taken = 0;
        for (int64_t b = from; b < to; ++b) {
            taken += h[b];
            h[b] = 0;
        }
        cleared += taken;
        // A running share over every peak cleared so far, not this peak's alone.
        const int64_t percent = cleared * 100 / samples;
        // Past 89 % a peak offers only if none has yet; a peak below lowestPeak, or whose edge is
        // below lowestEdge, never offers.
        if ((percent <= kLastOfferPercent || !accepted) && pos >= lowestPeak &&
            edge >= lowestEdge) {
            const auto candidate = static_cast<int32_t>(std::clamp<int64_t>(edge, 0, 255));
            // The lowest edge offered wins: edges 180 then 150 leave 150.
            if (!accepted || candidate < threshold)
                threshold = candidate;
            accepted = true;
        }
        // With nothing taken the same peak would come back for ever.
        if (percent >= kEnoughPercent || taken == 0)
            break;
    }

    MDBG(kBgpStepLevel, "", "", "[%s:%d] %s Threshold: %d\n", kUnit, __LINE__, __func__, threshold);
    *pThreshold = threshold;
    return log.Return(__LINE__, kBgpOk);
}
