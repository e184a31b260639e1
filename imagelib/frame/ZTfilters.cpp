// ZTfilters - the mark-output helper, the 2 x 2 difference markers, the
// Sobel marker and the caller-kernel filters. Each makes one pass over the
// image and writes 255 where its test holds.
#include "frame/ZTfilters.h"

#include "frame/ZTresources.h"

#include <climits>
#include <cstdlib>

namespace {

constexpr uint8_t kMark = 255;

// Wraps to a signed 16-bit value, as the kernel filters compute.
int16_t Wrap16(int nValue)
{
    return static_cast<int16_t>(static_cast<uint16_t>(nValue));
}

// 16-bit magnitude: -32768 gives 32768.
int Magnitude16(int16_t nValue)
{
    return static_cast<uint16_t>(nValue < 0 ? -nValue : nValue);
}

// The three differences of the 2 x 2 block with top-left pixel p.
struct BlockDifferences {
    int nRows, nColumns, nDiagonals;
};

BlockDifferences Differences(const uint8_t* p, int32_t lWidth)
{
    const int a = p[0], b = p[1], d1 = p[lWidth], d2 = p[lWidth + 1];
    return {std::abs(a + b - d1 - d2), std::abs(a + d1 - b - d2), std::abs(a + d2 - b - d1)};
}

// Provides the mark image, then marks each pixel (i, c) with i from first
// to height - 2 and c from first to width - 2 for which test(pointer to the
// source pixel) holds: first 0 walks the top-left pixels of the 2 x 2
// blocks, first 1 the interior pixels, centres of the 3 x 3 windows.
template <typename Test>
int MarkEach(const uint8_t* pSource, int32_t lWidth, int32_t lHeight, uint8_t** ppOutput,
             const void* pKey, int first, Test test)
{
    int64_t nPixels = 0;
    const int nResult = ZTPrepareMarkOutput(pSource, lWidth, lHeight, ppOutput, pKey, &nPixels);
    if (nResult != ZT_OK)
        return nResult;
    for (int64_t i = first; i + 1 < lHeight; ++i) {
        const uint8_t* pRow = pSource + i * lWidth;
        uint8_t* pMarks = *ppOutput + i * lWidth;
        for (int32_t c = first; c + 1 < lWidth; ++c)
            if (test(pRow + c))
                pMarks[c] = kMark;
    }
    return ZT_OK;
}

// The eight neighbours of an interior pixel.
struct Ring {
    int nw, n, ne, w, e, sw, s, se;
};

Ring Around(const uint8_t* p, int64_t nWidth)
{
    const uint8_t* pUp = p - nWidth;
    const uint8_t* pDown = p + nWidth;
    return {pUp[-1], pUp[0], pUp[1], p[-1], p[1], pDown[-1], pDown[0], pDown[1]};
}

}  // namespace

int ZTPrepareMarkOutput(const uint8_t* pSource, int32_t lWidth, int32_t lHeight, uint8_t** ppOutput,
                        const void* pKey, int64_t* pnPixels)
{
    if (ppOutput == nullptr || pSource == nullptr || lWidth < 0 || lHeight < 0)
        return ZT_BAD_ARGUMENT;
    const int64_t nPixels = int64_t{lWidth} * lHeight;
    if (*ppOutput == nullptr) {
        if (nPixels > INT_MAX)
            return ZT_NO_MEMORY;
        *ppOutput = reinterpret_cast<uint8_t*>(ZTAllocateMemoryWithFunctionInfo(
            nullptr, static_cast<int>(nPixels), LF_ALLOC_ZEROFILL, pKey, __LINE__, __FILE__));
        if (*ppOutput == nullptr)
            return ZT_NO_MEMORY;
    }
    *pnPixels = nPixels;
    return ZT_OK;
}

extern "C" {

int ZTMarkGrayLevelWithinAInterval(const uint8_t* pSource, int32_t lWidth, int32_t lHeight,
                                   uint8_t** ppOutput, int nLow, int nHigh, const void* pKey)
{
    const auto inInterval = [nLow, nHigh](int d) { return d >= nLow && d <= nHigh; };
    return MarkEach(pSource, lWidth, lHeight, ppOutput, pKey, 0, [&](const uint8_t* p) {
        const BlockDifferences d = Differences(p, lWidth);
        return inInterval(d.nRows) || inInterval(d.nColumns) || inInterval(d.nDiagonals);
    });
}

int ZTMarkGrayLevelLargerThanASpecifiedTHreshold(const uint8_t* pSource, int32_t lWidth,
                                                 int32_t lHeight, uint8_t** ppOutput,
                                                 int nThreshold, const void* pKey)
{
    return MarkEach(pSource, lWidth, lHeight, ppOutput, pKey, 0, [&](const uint8_t* p) {
        const BlockDifferences d = Differences(p, lWidth);
        return d.nRows >= nThreshold || d.nColumns >= nThreshold || d.nDiagonals >= nThreshold;
    });
}

int ZTSobelEdgeDetectionOnGrayImg(const uint8_t* pSource, int32_t lWidth, int32_t lHeight,
                                  uint8_t** ppOutput, int16_t threshold, const void* pKey)
{
    return MarkEach(pSource, lWidth, lHeight, ppOutput, pKey, 1, [=](const uint8_t* p) {
        const Ring q = Around(p, lWidth);
        const int gy = (q.nw + 2 * q.n + q.ne) - (q.sw + 2 * q.s + q.se);
        const int gx = (q.nw + 2 * q.w + q.sw) - (q.ne + 2 * q.e + q.se);
        return std::abs(gx) + std::abs(gy) > threshold;
    });
}

int ZT3x3FilterOnGrayImg(const uint8_t* pSource, int32_t lWidth, int32_t lHeight,
                         uint8_t** ppOutput, const int16_t* pKernel, int16_t scale,
                         int16_t threshold, const void* pKey)
{
    if (pKernel == nullptr)
        return ZT_BAD_ARGUMENT;
    const int k0 = pKernel[0], k1 = pKernel[1], k2 = pKernel[2], k3 = pKernel[3];
    const int k5 = pKernel[5], k6 = pKernel[6], k7 = pKernel[7], k8 = pKernel[8];
    const int nLimit = scale * threshold;
    return MarkEach(pSource, lWidth, lHeight, ppOutput, pKey, 1, [=](const uint8_t* p) {
        const Ring q = Around(p, lWidth);
        const int16_t gx =
            Wrap16(k0 * q.nw + k2 * q.ne + k3 * q.w + k5 * q.e + k6 * q.sw + k8 * q.se);
        const int16_t gy =
            Wrap16(k0 * q.nw + k1 * q.n + k2 * q.ne + k6 * q.sw + k7 * q.s + k8 * q.se);
        return Magnitude16(gx) + Magnitude16(gy) > nLimit;
    });
}

int ZT2x2FilterOnGrayImg(const uint8_t* pSource, int32_t lWidth, int32_t lHeight,
                         uint8_t** ppOutput, const int16_t* pKernel, int16_t scale,
                         int16_t threshold, const void* pKey)
{
    if (pKernel == nullptr)
        return ZT_BAD_ARGUMENT;
    const int k0 = pKernel[0], k1 = pKernel[1], k2 = pKernel[2], k3 = pKernel[3];
    const int nLimit = scale * threshold;
    return MarkEach(pSource, lWidth, lHeight, ppOutput, pKey, 0, [=](const uint8_t* p) {
        const int16_t r = Wrap16(k0 * p[0] + k1 * p[1] + k2 * p[lWidth] + k3 * p[lWidth + 1]);
        return Magnitude16(r) > nLimit;
    });
}

}  // extern "C"
