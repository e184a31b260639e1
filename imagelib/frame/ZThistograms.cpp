// ZThistograms - gray-level histograms, the row and column profiles of a
// level interval, and the iterative two-class mean threshold.
#include "frame/ZTconversions.h"

#include <cstring>

namespace {

// Upper bound on threshold estimates; the iteration returns its latest estimate once this many
// have been computed.
constexpr int kThresholdComputations = 15;
constexpr uint64_t kHistogramBytes = ZT_HISTOGRAM_LEVELS * sizeof(int32_t);

// Widening both sizes to 64 bits before multiplying keeps the product from overflowing int.
uint64_t PixelCount(int nWidth, int nHeight)
{
    return static_cast<uint64_t>(nWidth) * static_cast<uint64_t>(nHeight);
}

bool BadImage(const uint8_t* pSrc, int nWidth, int nHeight)
{
    // A NULL image is accepted only when width x height is 0, so empty images pass without pixels.
    return nWidth < 0 || nHeight < 0 || (pSrc == nullptr && PixelCount(nWidth, nHeight) != 0);
}

// A profile block: the one the pointer holds, or a new one.
int ProfileBlock(int** ppProfile, int nCounters, const void* pKey, bool* pMade)
{
    *pMade = false;
    // A block the caller supplies is used as is; *pMade stays false so that a later failure never
    // frees it.
    if (*ppProfile != nullptr)
        return ZT_OK;
    *ppProfile = reinterpret_cast<int*>(
        ZTAllocateOutput(static_cast<uint64_t>(nCounters) * sizeof(int), pKey));
    if (*ppProfile == nullptr)
        return ZT_NO_MEMORY;
    *pMade = true;
    return ZT_OK;
}

// The mean bin rounded up; count must not be 0.
int64_t MeanRoundedUp(int64_t nCount, int64_t nMoment)
{
    // Integer ceiling of moment / count. For count 3 and moment 7 it gives (3 + 7 - 1) / 3 = 3.
    return (nCount + nMoment - 1) / nCount;
}

}  // namespace

extern "C" {

int ZTGetGrayLevelDistributionOfGrayImg(const uint8_t* pSrc, int nWidth, int nHeight, void* pOutput,
                                        unsigned nCapacity, int nMode, const void* pKey)
{
    if (pOutput == nullptr || BadImage(pSrc, nWidth, nHeight))
        return ZT_BAD_ARGUMENT;
    uint8_t* pBlock = nullptr;
    // The block comes from the caller's capacity and mode. Counts are gathered in a local array
    // and copied only after the block is in hand.
    const int nResult = ZTObtainOutput(pOutput, kHistogramBytes, nCapacity, nMode, pKey, &pBlock);
    if (nResult != ZT_OK)
        return nResult;
    int32_t histogram[ZT_HISTOGRAM_LEVELS] = {};
    for (uint64_t i = 0; i < PixelCount(nWidth, nHeight); ++i)
        ++histogram[pSrc[i]];
    std::memcpy(pBlock, histogram, sizeof histogram);
    return ZT_OK;
}

int ZTProjectGrayLevelsOfAGrayImgToXYAxis(const uint8_t* pSrc, int nWidth, int nHeight,
                                          int** ppColumns, int** ppRows, uint8_t bLow,
                                          uint8_t bHigh, int nFlags, const void* pKey)
{
    if (ppColumns == nullptr || ppRows == nullptr || bHigh < bLow ||
        BadImage(pSrc, nWidth, nHeight))
        return ZT_BAD_ARGUMENT;
    // Both blocks are settled before either is written.
    if ((*ppRows == nullptr && (nFlags & 1) == 0) || (*ppColumns == nullptr && (nFlags & 2) == 0))
        return ZT_BAD_ARGUMENT;
    bool rowsMade;
    int nResult = ProfileBlock(ppRows, nHeight, pKey, &rowsMade);
    if (nResult != ZT_OK)
        return nResult;
    bool columnsMade;
    nResult = ProfileBlock(ppColumns, nWidth, pKey, &columnsMade);
    if (nResult != ZT_OK) {
        // Only a rows block made in this call is released. That leaves the caller's pointers as
        // they were on entry.
        if (rowsMade) {
            ZTReleaseOutput(*ppRows, pKey);
            *ppRows = nullptr;
        }
        return nResult;
    }
    int* pRows = *ppRows;
    int* pColumns = *ppColumns;
    // Both profiles are cleared whether supplied or new, so counts never accumulate across calls.
    std::memset(pRows, 0, static_cast<uint64_t>(nHeight) * sizeof(int));
    std::memset(pColumns, 0, static_cast<uint64_t>(nWidth) * sizeof(int));
    for (uint64_t y = 0; y < static_cast<uint64_t>(nHeight); ++y) {
        const uint8_t* pLine = pSrc + y * static_cast<uint64_t>(nWidth);
        for (uint64_t x = 0; x < static_cast<uint64_t>(nWidth); ++x)
            if (pLine[x] >= bLow && pLine[x] <= bHigh) {
                ++pRows[y];
                ++pColumns[x];
            }
    }
    return ZT_OK;
}

int ZTGetGrayLevelDistribution(const uint8_t* pSrc, int nWidth, int nHeight, int* pHistogram,
                               uint8_t bLow, uint8_t bHigh)
{
    // Unlike the other histogram functions, a NULL image fails here even when it is empty.
    if (pHistogram == nullptr || pSrc == nullptr || nWidth < 0 || nHeight < 0)
        return ZT_BAD_ARGUMENT;
    // Counts are added to what pHistogram already holds. Levels outside [bLow, bHigh] are skipped.
    for (uint64_t i = 0; i < PixelCount(nWidth, nHeight); ++i)
        if (pSrc[i] >= bLow && pSrc[i] <= bHigh)
            ++pHistogram[pSrc[i]];
    return ZT_OK;
}

int ZTGetGrayLevelHistogramWithAImgFilter(const uint8_t* pSrc, const uint8_t* pMask,
                                          uint8_t bMaskValue, int nWidth, int nHeight,
                                          int* pHistogram, int* pCounted)
{
    if (pHistogram == nullptr || BadImage(pSrc, nWidth, nHeight) ||
        BadImage(pMask, nWidth, nHeight))
        return ZT_BAD_ARGUMENT;
    int nCounted = 0;
    for (uint64_t i = 0; i < PixelCount(nWidth, nHeight); ++i)
        if (pMask[i] == bMaskValue) {
            ++pHistogram[pSrc[i]];
            ++nCounted;
        }
    if (pCounted != nullptr)
        *pCounted += nCounted;
    return ZT_OK;
}

int ZTGetGrayLevelHistogram(const uint8_t* pSrc, int nWidth, int nHeight, int* pHistogram,
                            int* pCounted)
{
    if (pHistogram == nullptr || BadImage(pSrc, nWidth, nHeight))
        return ZT_BAD_ARGUMENT;
    const uint64_t n = PixelCount(nWidth, nHeight);
    for (uint64_t i = 0; i < n; ++i)
        ++pHistogram[pSrc[i]];
    if (pCounted != nullptr)
        *pCounted += static_cast<int>(n);
    return ZT_OK;
}

int ZTGetImgLevelHist(const ZTImageDescription* pImage, int* pH0, int nSize0, int* pH1, int nSize1,
                      int* pH2, int nSize2)
{
    if (pImage == nullptr)
        return ZT_BAD_ARGUMENT;
    // Sizes are checked only for the histograms actually supplied.
    if ((pH0 != nullptr && nSize0 < ZT_HISTOGRAM_LEVELS) ||
        (pH1 != nullptr && nSize1 < ZT_HISTOGRAM_LEVELS) ||
        (pH2 != nullptr && nSize2 < ZT_HISTOGRAM_LEVELS))
        return ZT_BUFFER_TOO_SMALL;
    const uint8_t* pSrc = pImage->pPixels;
    if (BadImage(pSrc, pImage->lWidth, pImage->lHeight))
        return ZT_BAD_ARGUMENT;
    const uint64_t n = PixelCount(pImage->lWidth, pImage->lHeight);
    // An 8-bit image needs pH0. A 24-bit image has three interleaved bytes per pixel, and byte c
    // goes to histogram c when that one is given. Any other depth returns ZT_OK with nothing
    // counted.
    if (pImage->bBitsPerPixel == 8) {
        if (pH0 == nullptr)
            return ZT_BAD_ARGUMENT;
        for (uint64_t i = 0; i < n; ++i)
            ++pH0[pSrc[i]];
    } else if (pImage->bBitsPerPixel == 24) {
        int* channels[3] = {pH0, pH1, pH2};
        if (pH0 == nullptr && pH1 == nullptr && pH2 == nullptr)
            return ZT_BAD_ARGUMENT;
        for (int c = 0; c < 3; ++c)
            if (channels[c] != nullptr)
                for (uint64_t i = 0; i < n; ++i)
                    ++channels[c][pSrc[3 * i + static_cast<uint64_t>(c)]];
    }
    return ZT_OK;
}

// Two parts split at the current threshold, each with its count and moment;
// each step moves the bins between the old and new threshold across and
// takes the midpoint of the two means. An empty histogram, or a part that
// empties, ends the iteration without dividing.
int ZTGetThresholdViaTwoPieceAvg(const int* pHistogram, int nBins)
{
    if (pHistogram == nullptr || nBins <= 0)
        return ZT_BAD_ARGUMENT;
    int64_t nLowCount = 0, nLowMoment = 0, nHighCount = 0, nHighMoment = 0;
    // The first split is at nBins / 2. Bins below it start in the low part, the rest in the high
    // part.
    int64_t nCurrent = nBins / 2;
    for (int64_t i = 0; i < nBins; ++i) {
        int64_t& count = i < nCurrent ? nLowCount : nHighCount;
        int64_t& moment = i < nCurrent ? nLowMoment : nHighMoment;
        count += pHistogram[i];
        moment += i * pHistogram[i];
    }
    // An empty histogram returns the starting split without dividing.
    if (nLowCount + nHighCount == 0)
        return static_cast<int>(nCurrent);
    // The first estimate is the mean of the whole histogram, rounded up. For bins [2, 0, 0, 2]
    // that is ceil(6 / 4) = 2, which equals the start, so 2 is returned at once.
    int64_t nNext = MeanRoundedUp(nLowCount + nHighCount, nLowMoment + nHighMoment);
    for (int nComputed = 1;; ++nComputed) {
        if (nNext == nCurrent || nComputed == kThresholdComputations)
            return static_cast<int>(nNext);
        // Bins between the thresholds change sides.
        const int64_t sign = nNext < nCurrent ? -1 : 1;
        // When the threshold rises, bins in [current, next) move from high to low, with sign +1.
        // When it falls, bins in [next, current) move back, with sign -1.
        for (int64_t i = nNext < nCurrent ? nNext : nCurrent;
             i < (nNext < nCurrent ? nCurrent : nNext); ++i) {
            nLowCount += sign * pHistogram[i];
            nLowMoment += sign * i * pHistogram[i];
            nHighCount -= sign * pHistogram[i];
            nHighMoment -= sign * i * pHistogram[i];
        }
        nCurrent = nNext;
        if (nLowCount == 0 || nHighCount == 0)
            return static_cast<int>(nCurrent);
        // The next estimate is the midpoint of the two rounded-up means, truncated. For means 1
        // and 6 it is 3.
        nNext = (MeanRoundedUp(nLowCount, nLowMoment) + MeanRoundedUp(nHighCount, nHighMoment)) / 2;
    }
}

}  // extern "C"
