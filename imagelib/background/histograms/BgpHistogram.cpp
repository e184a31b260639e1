// BgpHistogram - histogram counting and Gaussian smoothing.
#include "background/histograms/BgpHistogram.h"

#include "background/common/BgpCommon.h"

#include <algorithm>
#include <cstdint>

namespace {

// Builds masked 8-bit histograms and smooths them with a fixed-point Gaussian. bgpGetHistogram
// adds one count for each pixel whose mask byte equals value. bgpGaussianBlur convolves a
// histogram with one row of the Filter table, symmetric about each bin, out to the radius in
// FilterRadius. bgpGetImageHistogram runs both for each channel of up to two plane sets, blurring
// each histogram in place. Histograms carry kBgpHistogramSpare spare bins on each side, which the
// blur reads as zero and clears in the destination.
constexpr const char* kUnit = "BGPDetection";

}  // namespace

// clang-format off
const int32_t Filter[kBgpFilterRows][kBgpFilterTaps] = {
    {13073, 1769,    4,    0,   0,   0,   0,   0,   0},
    { 6536, 3964,  885,   73,   2,   0,   0,   0,   0},
    { 4358, 3489, 1791,  590, 124,  17,   1,   0,   0},
    { 3268, 2884, 1982, 1061, 442, 144,  36,   7,   1},
    { 2615, 2413, 1899, 1273, 727, 354, 147,  52,  16},
    { 2179, 2061, 1745, 1321, 896, 543, 295, 143,  62},
    { 1868, 1793, 1586, 1293, 972, 673, 430, 253, 137},
    { 1634, 1584, 1442, 1233, 991, 748, 531, 353, 221},
};
// clang-format on
const int32_t FilterRadius[kBgpFilterRows] = {2, 3, 6, 7, 9, 9, 9, 9};

// Row 1..kBgpFilterRows picks the filter. margin must cover the radius - 1 neighbours read on each
// side, and pDst must own margin writable bins before and after its bins.
int32_t bgpGaussianBlur(const int32_t* pSrc, int32_t* pDst, int32_t bins, int32_t margin,
                        int32_t row, int32_t everyBin, int32_t minValue)
{
    const BgpLog log(kUnit, __func__, kBgpHistogramLevel, __LINE__);
    if (pSrc == nullptr || pDst == nullptr || bins < 1)
        return log.WrongParameters(__LINE__);
    // Row 0 or below means no smoothing, only a plain copy.
    if (row <= 0) {
        std::copy(pSrc, pSrc + bins, pDst);
        return log.Return(__LINE__, kBgpOk);
    }
    if (row > kBgpFilterRows || margin < FilterRadius[row - 1] - 1)
        return log.WrongParameters(__LINE__);

    // The bins with cleared spare bins around them, so that src may be dst.
    BgpBlock<int32_t> copy(uint64_t(bins) + 2 * uint64_t(margin));
    if (!copy)
        return log.NoMemory(__LINE__, copy.bytes());
    int32_t* h = copy.get() + margin;
    std::fill(copy.get(), h, 0);
    std::copy(pSrc, pSrc + bins, h);
    std::fill(h + bins, h + bins + margin, 0);
    std::fill(pDst - margin, pDst, 0);
    std::fill(pDst + bins, pDst + bins + margin, 0);

    const int32_t* F = Filter[row - 1];
    const int32_t radius = FilterRadius[row - 1];
    for (int32_t i = 0; i < bins; ++i) {
        // With everyBin 0, bins at or below minValue are copied unsmoothed, though their counts
        // still enter their neighbours' sums.
        if (everyBin == 0 && h[i] <= minValue) {
            pDst[i] = h[i];
            continue;
        }
        // Taps 1..radius-1 weight both neighbours alike, and taps past the radius are never read:
        // row 1 has radius 2, so only F[0] and F[1] are used. The sum is taken in 64 bits, and
        // adding half before the shift rounds to nearest.
        int64_t sum = int64_t{h[i]} * F[0];
        for (int32_t j = 1; j < radius; ++j)
            sum += (int64_t{h[i - j]} + h[i + j]) * F[j];
        pDst[i] = static_cast<int32_t>((sum + (1 << (kBgpFilterShift - 1))) >> kBgpFilterShift);
    }
    return log.Return(__LINE__, kBgpOk);
}

int32_t bgpGetHistogram(const uint8_t* pPlane, const uint8_t* pMask, int32_t* pHistogram,
                        int32_t value, int32_t width, int32_t height, int32_t planeStride,
                        int32_t maskStride)
{
    const BgpLog log(kUnit, __func__, kBgpHistogramLevel, __LINE__);
    if (pPlane == nullptr || pMask == nullptr || pHistogram == nullptr || width < 1 || height < 1 ||
        planeStride < width || maskStride < width)
        return log.WrongParameters(__LINE__);
    // Counts add to what pHistogram already holds. It is indexed by the pixel byte, so it needs
    // 256 entries. Plane and mask share the width but each has its own stride.
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* plane = pPlane + int64_t{y} * planeStride;
        const uint8_t* mask = pMask + int64_t{y} * maskStride;
        for (int32_t x = 0; x < width; ++x)
            if (mask[x] == value)
                ++pHistogram[plane[x]];
    }
    return log.Return(__LINE__, kBgpOk);
}

// A set (A or B) is skipped when its plane list is null. All pointers are checked before any
// histogram is written, so these argument failures leave the histograms untouched.
int32_t bgpGetImageHistogram(int32_t clear, const uint8_t* const* ppPlanesA,
                             const uint8_t* const* ppPlanesB, const uint8_t* pMask, int32_t value,
                             int32_t* const* ppHistsA, int32_t* const* ppHistsB, int32_t channels,
                             int32_t width, int32_t height, int32_t planeStride, int32_t maskStride,
                             const int32_t* pRowsA, const int32_t* pRowsB, int32_t everyBin,
                             int32_t minValue)
{
    const BgpLog log(kUnit, __func__, kBgpHistogramLevel, __LINE__);
    struct Set {
        const uint8_t* const* planes;
        int32_t* const* hists;
        const int32_t* rows;
    };
    const Set sets[] = {{ppPlanesA, ppHistsA, pRowsA}, {ppPlanesB, ppHistsB, pRowsB}};
    if (pMask == nullptr || (channels != 1 && channels != 3) || width < 1 || height < 1 ||
        planeStride < width || maskStride < width)
        return log.WrongParameters(__LINE__);
    for (const Set& set : sets) {
        if (set.planes == nullptr)
            continue;
        if (set.hists == nullptr || set.rows == nullptr)
            return log.WrongParameters(__LINE__);
        for (int32_t c = 0; c < channels; ++c)
            if (set.planes[c] == nullptr || set.hists[c] == nullptr)
                return log.WrongParameters(__LINE__);
    }

    // Channels run outer and sets inner. A failing count or blur returns at once, with the earlier
    // histograms already finished.
    for (int32_t c = 0; c < channels; ++c)
        for (const Set& set : sets) {
            if (set.planes == nullptr)
                continue;
            int32_t* h = set.hists[c];
            // Clearing covers the spare bins too, which the blur reads as zero. Without clear, the
            // counts add to the histogram's old contents.
            if (clear != 0)
                std::fill(h - kBgpHistogramSpare, h + kBgpHistogramBins + kBgpHistogramSpare, 0);
            int32_t result = bgpGetHistogram(set.planes[c], pMask, h, value, width, height,
                                             planeStride, maskStride);
            if (result == kBgpOk)
                result = bgpGaussianBlur(h, h, kBgpHistogramBins, kBgpHistogramSpare,
                                         std::min(set.rows[c], kBgpFilterRows), everyBin, minValue);
            if (result != kBgpOk)
                return log.Return(__LINE__, result);
        }
    return log.Return(__LINE__, kBgpOk);
}
