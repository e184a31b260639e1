// HistogramPeaks - see the header for the index.
//
// Method: the block analysis reads a histogram's shape through its peaks.
// A level is a peak once the histogram has stayed below it for ten levels;
// a peak's valley distance is how far one has to go to each side before the
// bins drop under both the peak's count and a floor that scales with the
// number of samples. Narrow, balanced peaks are text on paper; wide or
// lopsided ones are pictures or shading.
#include "frame/HistogramPeaks.h"

#include <array>
#include <cstddef>
#include <cstdlib>

namespace {

// Bright and dark peaks of a block are split at this level.
constexpr int kDarkPeakMaxLevel = 128;
// The fallback peak searches start here and compare this many neighbours
// on each side.
constexpr int kFallbackStartLevel = 122;
constexpr int kFallbackLowestLevel = 6;
constexpr int kFallbackNeighbours = 6;
// Levels below the running count after which the peak scan records a peak.
constexpr int kPeakFallLevels = 10;
// Distance that marks a side of one peak as running into the other peak.
constexpr int32_t kWidthPastOtherPeak = 100;

constexpr double kWidthFloorShare = 0.0025;
constexpr double kDocOnlyFloorShare = 0.0037;
constexpr double kDocFloorShare = 0.0027;
constexpr double kSymmetryFloorShare = 0.0027;

bool InHistogram(int level)
{
    return level >= 0 && level <= kHistogramMaxLevel;
}

int32_t Truncated(double value)
{
    return static_cast<int32_t>(value);
}

// A non-empty level above every existing bin within six levels of it.
bool IsIsolatedPeak(const int32_t* hist, int level)
{
    const int32_t count = hist[level];
    if (count == 0)
        return false;
    for (int k = level - kFallbackNeighbours; k <= level + kFallbackNeighbours; ++k)
        if (k != level && InHistogram(k) && hist[k] >= count)
            return false;
    return true;
}

// The fallback search: of the isolated peaks below countLimit met from
// level 122 in the direction step, the first one, or a later one with a
// greater count, becomes the peak.
void SearchIsolatedPeak(const int32_t* hist, int step, int lastLevel, int32_t countLimit,
                        int32_t* level, int32_t* count)
{
    for (int n = kFallbackStartLevel; step > 0 ? n <= lastLevel : n >= lastLevel; n += step)
        if (IsIsolatedPeak(hist, n) && hist[n] < countLimit && hist[n] > *count) {
            *level = n;
            *count = hist[n];
        }
}

struct Peak {
    int32_t count = 0;
    int level = 0;
};

struct PeakScan {
    Peak main;
    std::array<Peak, kHistogramLevels> recorded{};  // at most one a level
    size_t recordedCount = 0;
};

PeakScan ScanPeaks(const int32_t* hist)
{
    PeakScan scan;
    scan.main = Peak{hist[0], 0};
    Peak current;
    bool rising = false;
    bool afterPeak = false;
    int fallLevels = 0;
    for (int i = 0; i < kHistogramLevels; ++i) {
        const int32_t v = hist[i];
        if (afterPeak && v > hist[i - 1] && hist[i - 1] < current.count) {
            rising = true;
            afterPeak = false;
            current = Peak{v, i};
        } else if (v > current.count) {
            rising = true;
            current = Peak{v, i};
        } else if (rising && v < current.count) {
            if (++fallLevels == kPeakFallLevels) {
                scan.recorded[scan.recordedCount++] = current;
                if (current.count > scan.main.count)
                    scan.main = current;
                fallLevels = 0;
                afterPeak = true;
                rising = false;
                current.count = v;
            }
        }
    }
    return scan;
}

// Valley distances: the first level beside the peak whose bin is below
// `below`. The left one counts one more than the right one for the same gap.
int32_t RightDistance(const int32_t* hist, int level, int32_t below)
{
    for (int k = level + 1; k <= kHistogramMaxLevel; ++k)
        if (hist[k] < below)
            return k - level;
    return kHistogramMaxLevel - level;
}

int32_t LeftDistance(const int32_t* hist, int level, int32_t below)
{
    for (int k = level - 1; k >= 0; --k)
        if (hist[k] < below)
            return level + 1 - k;
    return level + 1;
}

int32_t ValleyBelow(int32_t peakCount, int32_t floor)
{
    return peakCount < floor ? peakCount : floor;
}

// Left and right valley distances; a side at the end of the histogram is 0.
void ValleyDistances(const int32_t* hist, Peak peak, int32_t floor, int32_t* left, int32_t* right)
{
    const int32_t below = ValleyBelow(peak.count, floor);
    *left = peak.level == 0 ? 0 : LeftDistance(hist, peak.level, below);
    *right = peak.level == kHistogramMaxLevel ? 0 : RightDistance(hist, peak.level, below);
}

// One side of a peak for LFCalculateWidthOfTwoPeak.
struct WidthSide {
    bool closed = false;
    int32_t width = 0;
    void Close(int32_t value)
    {
        closed = true;
        width = value;
    }
};

}  // namespace

extern "C" {

int LFGetGrayLevelHistorgram(const uint8_t* pImage, int32_t lStride, int32_t /*lUnusedHeight*/,
                             int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t* pHistogram,
                             int32_t* pTotal, int32_t* pDarkLevel, int32_t* pDarkCount,
                             int32_t* pBrightLevel, int32_t* pBrightCount)
{
    *pDarkLevel = *pDarkCount = *pBrightLevel = *pBrightCount = 0;
    for (int32_t y = y0; y <= y1; ++y) {
        const uint8_t* row = pImage + static_cast<ptrdiff_t>(y) * lStride;
        for (int32_t x = x0; x <= x1; ++x) {
            const uint8_t level = row[x];
            const int32_t count = ++pHistogram[level];
            ++*pTotal;
            // >= lets the level that reached the count last win a tie.
            if (level > kDarkPeakMaxLevel) {
                if (count >= *pBrightCount) {
                    *pBrightLevel = level;
                    *pBrightCount = count;
                }
            } else if (count >= *pDarkCount) {
                *pDarkLevel = level;
                *pDarkCount = count;
            }
        }
    }
    if (*pBrightCount == 0 && *pBrightLevel == 0)
        SearchIsolatedPeak(pHistogram, -1, kFallbackLowestLevel, *pDarkCount, pBrightLevel,
                           pBrightCount);
    if (*pDarkCount == 0 && *pDarkLevel == 0)
        SearchIsolatedPeak(pHistogram, +1, kHistogramMaxLevel, *pBrightCount, pDarkLevel,
                           pDarkCount);
    return 0;
}

int SumHistorgram(const int32_t* pHistogram, int32_t lTotal, int32_t* pSumHistogram,
                  int32_t* pSumTotal)
{
    for (int n = 0; n < kHistogramLevels; ++n)
        pSumHistogram[n] += pHistogram[n];
    *pSumTotal += lTotal;
    return 0;
}

int LFCalculateWidthOfTwoPeak(const int32_t* pHistogram, int32_t lTotal, int32_t lDarkLevel,
                              int32_t lDarkCount, int32_t lBrightLevel, int32_t lBrightCount,
                              int32_t* pDarkWidth, int32_t* pBrightWidth)
{
    const int32_t floor = Truncated(lTotal * kWidthFloorShare);
    WidthSide darkLeft, darkRight, brightLeft, brightRight;
    if (lDarkLevel == 0) {
        darkLeft.Close(0);
        darkRight.Close(0);
    }
    if (lBrightLevel == 0) {
        brightLeft.Close(0);
        brightRight.Close(0);
    }
    // Positions outside the histogram are absent and close nothing.
    auto below = [&](int level, int32_t peakCount, bool atFloor) {
        if (!InHistogram(level))
            return false;
        const int32_t v = pHistogram[level];
        return v < peakCount && (atFloor ? v <= floor : v < floor);
    };
    for (int32_t d = 1;; ++d) {
        if (darkLeft.closed && darkRight.closed && brightLeft.closed && brightRight.closed) {
            *pDarkWidth = darkLeft.width + darkRight.width;
            *pBrightWidth = brightLeft.width + brightRight.width;
            return 0;
        }
        if (d > kHistogramMaxLevel)
            return 0;
        if (!darkLeft.closed && below(lDarkLevel - d, lDarkCount, true))
            darkLeft.Close(d + 1);
        if (!darkRight.closed && below(lDarkLevel + d, lDarkCount, true))
            darkRight.Close(lDarkLevel + d > lBrightLevel ? kWidthPastOtherPeak : d);
        if (!brightLeft.closed && below(lBrightLevel - d, lBrightCount, false))
            brightLeft.Close(lBrightLevel - d < lDarkLevel ? kWidthPastOtherPeak : d + 1);
        if (!brightRight.closed && below(lBrightLevel + d, lBrightCount, false))
            brightRight.Close(d);
    }
}

int HistogramGaussianSmooth(int32_t* pHistogram)
{
    static constexpr int64_t kTaps[] = {1, 4, 6, 4, 1};
    constexpr int kReach = 2;
    constexpr int kShift = 4;  // the taps sum to 16
    std::array<int32_t, kHistogramLevels> old;
    for (int n = 0; n < kHistogramLevels; ++n)
        old[n] = pHistogram[n];
    for (int n = 0; n < kHistogramLevels; ++n) {
        int64_t sum = 0;
        for (int k = -kReach; k <= kReach; ++k)
            if (InHistogram(n + k))
                sum += kTaps[k + kReach] * old[n + k];
        pHistogram[n] = static_cast<int32_t>(sum >> kShift);
    }
    return 0;
}

int CheckHistorgramIsDocOnly(const int32_t* pHistogram, int32_t lTotal, int32_t* pResult)
{
    *pResult = 0;
    int32_t floor = Truncated(lTotal * kDocOnlyFloorShare);
    if (floor < 1)
        floor = 1;
    const PeakScan scan = ScanPeaks(pHistogram);
    const Peak main = scan.main;

    Peak second;  // of equal counts the earlier one
    for (size_t i = 0; i < scan.recordedCount; ++i) {
        const Peak& p = scan.recorded[i];
        if (p.level != main.level && p.count > second.count)
            second = p;
    }
    const int32_t strongShare = Truncated(0.15 * main.count);
    const bool strongSecond = second.count > strongShare;

    bool thirdPeak = false;
    if (strongSecond && scan.recordedCount > 2) {
        constexpr int kThirdPeakApart = 20;
        for (size_t i = 0; i < scan.recordedCount && !thirdPeak; ++i) {
            const Peak& p = scan.recorded[i];
            thirdPeak = p.level != main.level && p.level != second.level &&
                        (p.count > (second.count >> 1) || p.count > strongShare) &&
                        std::abs(p.level - main.level) > kThirdPeakApart &&
                        std::abs(p.level - second.level) > kThirdPeakApart;
        }
    }

    // A mid-gray main peak is shading unless ink or paper stands beside it.
    constexpr int kMidGrayFirst = 46;
    constexpr int kMidGrayLast = 139;
    const bool gate = main.level >= kMidGrayFirst && main.level <= kMidGrayLast
                          ? strongSecond
                          : second.count < (main.count >> 1);
    if (!gate)
        return 0;

    int32_t l1, r1, l2 = 0, r2 = 0;
    ValleyDistances(pHistogram, main, floor, &l1, &r1);
    if (second.count != 0)
        ValleyDistances(pHistogram, second, floor, &l2, &r2);

    constexpr int32_t kNarrowPeak = 52;
    constexpr int32_t kWidthSlack = 9;
    constexpr int32_t kLopsided = 25;
    *pResult = l1 + r1 < kNarrowPeak && l2 + r2 < kNarrowPeak && l1 + r1 >= l2 + r2 - kWidthSlack &&
               std::abs(l1 - r1) < kLopsided && std::abs(l2 - r2) < kLopsided && !thirdPeak;
    return 0;
}

int CheckHistorgramIsDoc(const int32_t* pHistogram, int32_t lTotal, int32_t* pResult)
{
    *pResult = 1;
    const PeakScan scan = ScanPeaks(pHistogram);
    const Peak main = scan.main;
    const int32_t rivalShare = Truncated(0.35 * main.count);
    for (size_t i = 0; i < scan.recordedCount; ++i)
        if (scan.recorded[i].level != main.level && scan.recorded[i].count > rivalShare) {
            *pResult = 0;
            return 0;
        }

    const int32_t valleyBelow = ValleyBelow(main.count, Truncated(lTotal * kDocFloorShare));
    const int32_t halfBelow = Truncated(main.count * 0.5);
    const int L = main.level;

    int32_t r = 0, rh = 0;
    if (L != kHistogramMaxLevel) {
        r = RightDistance(pHistogram, L, valleyBelow);
        rh = RightDistance(pHistogram, L, halfBelow);
    }

    // The left half distance only counts before the valley.
    int32_t l = 0, lh = 0;
    if (L != 0) {
        bool valley = false, half = false;
        for (int k = L - 1; k >= 0 && !valley; --k) {
            if (pHistogram[k] < valleyBelow) {
                valley = true;
                l = L + 1 - k;
            } else if (!half && pHistogram[k] < halfBelow) {
                half = true;
                lh = L + 1 - k;
            }
        }
        if (!valley) {
            l = L + 1;
            if (!half)
                lh = L + 1;
        }
    }

    constexpr int32_t kWidePeak = 71;
    constexpr int32_t kLopsided = 25;
    constexpr int32_t kWideHalf = 25;
    if (l + r >= kWidePeak || (std::abs(r - l) > kLopsided && lh + rh > kWideHalf))
        *pResult = 0;

    // A dark main peak with more than one sizeable other peak is a picture.
    constexpr int kDarkMainBelow = 80;
    if (*pResult == 1 && L < kDarkMainBelow && scan.recordedCount > 0) {
        const int32_t sizeable = Truncated(0.008 * lTotal);
        int others = 0;
        for (size_t i = 0; i < scan.recordedCount; ++i)
            if (scan.recorded[i].level != L && scan.recorded[i].count > sizeable)
                ++others;
        if (others > 1)
            *pResult = 0;
    }
    return 0;
}

int CheckHistorgramIsSymmetry(const int32_t* pHistogram, int32_t lTotal, int32_t* pResult,
                              int32_t* pRightDistance, int32_t* pLeftDistance)
{
    const PeakScan scan = ScanPeaks(pHistogram);
    const Peak main = scan.main;
    const int32_t below = ValleyBelow(main.count, Truncated(lTotal * kSymmetryFloorShare));
    if (main.level != kHistogramMaxLevel)
        *pRightDistance = RightDistance(pHistogram, main.level, below);
    if (main.level != 0)
        *pLeftDistance = LeftDistance(pHistogram, main.level, below);
    constexpr int32_t kSymmetric = 4;
    *pResult = std::abs(*pRightDistance - *pLeftDistance) <= kSymmetric;
    return 0;
}

}  // extern "C"
