// ZTconversions - gray to 1 bit and back, gray to two levels, colour to
// gray, RGB to HSI, and the output modes they share.
#include "frame/ZTconversions.h"

#include "frame/Public.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace {

// Converts between 8-bit gray, 1-bit and 24-bit colour images, and turns an RGB triple into hue,
// saturation and intensity. The moded functions get their output through ZTObtainOutput, which
// checks a caller buffer's capacity or allocates under the caller's key, and then write every
// output byte. ZTGrayToBW and ZTGrayTo2ValueGray instead allocate a zero-filled block with
// ZTAllocateOutput, and only when *ppOut is NULL. Sizes are computed in 64 bits, so width times
// height cannot overflow before the INT_MAX limit is checked.
uint64_t PixelCount(int nWidth, int nHeight)
{
    return static_cast<uint64_t>(nWidth) * static_cast<uint64_t>(nHeight);
}

uint64_t BitRowBytes(int nWidth)
{
    // Rounds up to whole bytes: width 10 gives 2 bytes, and width 0 gives 0.
    return (static_cast<uint64_t>(nWidth) + 7) / 8;
}

bool KnownMode(int nMode)
{
    return nMode == ZT_OUTPUT_ALLOCATE || nMode == ZT_OUTPUT_BUFFER ||
           nMode == ZT_OUTPUT_BUFFER_ALT;
}

}  // namespace

uint8_t* ZTAllocateOutput(uint64_t nBytes, const void* pKey)
{
    // Sizes above INT_MAX return NULL, since the allocator takes an int size.
    if (nBytes > INT_MAX)
        return nullptr;
    // A zero-sized result still gets a block the caller can release.
    const int nSize = nBytes == 0 ? 1 : static_cast<int>(nBytes);
    return reinterpret_cast<uint8_t*>(ZTAllocateMemoryWithFunctionInfo(
        nullptr, nSize, LF_ALLOC_ZEROFILL, pKey, __LINE__, __FILE__));
}

void ZTReleaseOutput(void* pBlock, const void* pKey)
{
    // Blocks taken under ZT_KEY_UNTRACKED go back through FreeMemory; all others go through the
    // tracked release.
    if (pKey == ZT_KEY_UNTRACKED)
        FreeMemory(pBlock);
    else
        ZTFreeMemoryOfASpecifiedAddress(pBlock);
}

int ZTObtainOutput(void* pOutput, uint64_t nNeeded, int64_t nCapacity, int nMode, const void* pKey,
                   uint8_t** ppOut)
{
    if (!KnownMode(nMode) || pOutput == nullptr)
        return ZT_BAD_ARGUMENT;
    if (nMode != ZT_OUTPUT_ALLOCATE) {
        // A negative capacity counts as too small. An adequate buffer is handed back as it is,
        // with no clearing.
        if (nCapacity < 0 || static_cast<uint64_t>(nCapacity) < nNeeded)
            return ZT_BUFFER_TOO_SMALL;
        *ppOut = static_cast<uint8_t*>(pOutput);
        return ZT_OK;
    }
    uint8_t** ppBlock = static_cast<uint8_t**>(pOutput);
    uint8_t* pBlock = nullptr;
    // Sizes above INT_MAX skip the allocation, so *ppBlock ends NULL and the call returns
    // ZT_NO_MEMORY. Otherwise the block *ppBlock held is passed to the allocator along with the
    // size.
    if (nNeeded <= INT_MAX) {
        // The caller writes all nNeeded bytes; only the byte standing in
        // for an empty result is filled here.
        const int nSize = nNeeded == 0 ? 1 : static_cast<int>(nNeeded);
        pBlock = reinterpret_cast<uint8_t*>(ZTAllocateMemoryWithFunctionInfo(
            *ppBlock, nSize, nNeeded == 0 ? LF_ALLOC_ZEROFILL : 0, pKey, __LINE__, __FILE__));
    }
    *ppBlock = pBlock;
    if (pBlock == nullptr)
        return ZT_NO_MEMORY;
    *ppOut = pBlock;
    return ZT_OK;
}

extern "C" {

int ZTGrayToBW_V2(const uint8_t* pSrc, int nWidth, int nHeight, uint8_t bLow, uint8_t bHigh,
                  void* pOutput, int nCapacity, int nMode, uint16_t* pBytesPerLine,
                  const void* pKey)
{
    if (nWidth < 0 || nHeight < 0)
        return ZT_BAD_ARGUMENT;
    // *pBytesPerLine is written before the source check, so it holds the row size even when the
    // call fails, and it keeps only the low 16 bits.
    const uint64_t nRow = BitRowBytes(nWidth);
    if (pBytesPerLine != nullptr)
        *pBytesPerLine = static_cast<uint16_t>(nRow);
    if (pSrc == nullptr && PixelCount(nWidth, nHeight) != 0)
        return ZT_BAD_ARGUMENT;
    uint8_t* pOut = nullptr;
    const int nResult = ZTObtainOutput(pOutput, nRow * static_cast<uint64_t>(nHeight), nCapacity,
                                       nMode, pKey, &pOut);
    if (nResult != ZT_OK)
        return nResult;
    // All bits start at 1, so padding bits past the width stay set: width 10 gives 2 bytes per row
    // whose last 6 bits are 1.
    std::memset(pOut, 0xFF, nRow * static_cast<uint64_t>(nHeight));
    for (uint64_t y = 0; y < static_cast<uint64_t>(nHeight); ++y) {
        const uint8_t* pLine = pSrc + y * static_cast<uint64_t>(nWidth);
        uint8_t* pBits = pOut + y * nRow;
        // Pixel x sits in byte x / 8 under mask 0x80 >> (x mod 8), so x = 9 clears bit 0x40 of
        // byte 1.
        for (uint64_t x = 0; x < static_cast<uint64_t>(nWidth); ++x)
            if (pLine[x] >= bLow && pLine[x] <= bHigh)
                pBits[x >> 3] &= static_cast<uint8_t>(~(0x80u >> (x & 7)));
    }
    return ZT_OK;
}

int ZTGrayToBW(uint8_t** ppOut, int* pBytesPerLine, const uint8_t* pSrc, int nWidth, int nHeight,
               int nLow, int nHigh, const void* pKey)
{
    if (nWidth < 0 || nHeight < 0)
        return ZT_BAD_ARGUMENT;
    const uint64_t nRow = BitRowBytes(nWidth);
    if (pBytesPerLine != nullptr)
        *pBytesPerLine = static_cast<int>(nRow);
    if (ppOut == nullptr || (pSrc == nullptr && PixelCount(nWidth, nHeight) != 0))
        return ZT_BAD_ARGUMENT;
    if (*ppOut == nullptr) {
        *ppOut = ZTAllocateOutput(nRow * static_cast<uint64_t>(nHeight), pKey);
        if (*ppOut == nullptr)
            return ZT_NO_MEMORY;
    }
    for (uint64_t y = 0; y < static_cast<uint64_t>(nHeight); ++y) {
        const uint8_t* pLine = pSrc + y * static_cast<uint64_t>(nWidth);
        uint8_t* pBits = *ppOut + y * nRow;
        // Each row is cleared before its bits are set, so a reused caller block needs no clearing.
        // A range with nLow above 255 or above nHigh sets no bit.
        std::memset(pBits, 0, nRow);
        for (uint64_t x = 0; x < static_cast<uint64_t>(nWidth); ++x)
            if (pLine[x] >= nLow && pLine[x] <= nHigh)
                pBits[x >> 3] |= static_cast<uint8_t>(0x80u >> (x & 7));
    }
    return ZT_OK;
}

int ZTBWTo2ValueGray(uint8_t* pSrc, int nWidth, int nHeight, int, void* pOutput, int nCapacity,
                     int nMode, int nPolarity, const void* pKey)
{
    if (nWidth < 0)
        return ZT_BAD_ARGUMENT;
    // A height of 0 or less returns ZT_OK before the mode, output and source are checked.
    if (nHeight <= 0)
        return ZT_OK;
    if (pSrc == nullptr)
        return ZT_BAD_ARGUMENT;
    uint8_t* pOut = nullptr;
    const int nResult =
        ZTObtainOutput(pOutput, PixelCount(nWidth, nHeight), nCapacity, nMode, pKey, &pOut);
    if (nResult != ZT_OK)
        return nResult;
    const uint64_t nRow = BitRowBytes(nWidth);
    // The inversion runs only after the output was obtained, so a failed call leaves the source as
    // it was.
    if (nPolarity == 0)
        for (uint64_t i = 0; i < nRow * static_cast<uint64_t>(nHeight); ++i)
            pSrc[i] = static_cast<uint8_t>(~pSrc[i]);
    for (uint64_t y = 0; y < static_cast<uint64_t>(nHeight); ++y) {
        const uint8_t* pBits = pSrc + y * nRow;
        uint8_t* pLine = pOut + y * static_cast<uint64_t>(nWidth);
        for (uint64_t x = 0; x < static_cast<uint64_t>(nWidth); ++x)
            pLine[x] = (pBits[x >> 3] & (0x80u >> (x & 7))) != 0 ? ZT_TWO_VALUE_SET : 0;
    }
    return ZT_OK;
}

int ZTGrayTo2ValueGray(const uint8_t* pSrc, uint8_t** ppOut, int nWidth, int nHeight,
                       int16_t sThreshold, uint8_t bLow, uint8_t bHigh, const void* pKey)
{
    if (ppOut == nullptr || nWidth < 0 || nHeight < 0)
        return ZT_BAD_ARGUMENT;
    const uint64_t n = PixelCount(nWidth, nHeight);
    if (pSrc == nullptr && n != 0)
        return ZT_BAD_ARGUMENT;
    if (*ppOut == nullptr) {
        *ppOut = ZTAllocateOutput(n, pKey);
        if (*ppOut == nullptr)
            return ZT_NO_MEMORY;
    }
    uint8_t* pOut = *ppOut;
    // Reading the threshold as unsigned pushes every negative value above 254: -1 becomes 65535
    // and gives all bHigh, while 300 gives all bLow.
    if (static_cast<uint16_t>(sThreshold) > 254) {
        std::memset(pOut, sThreshold < 0 ? bHigh : bLow, n);
        return ZT_OK;
    }
    // The test is strictly above: with threshold 100, level 100 gives bLow and level 101 gives
    // bHigh.
    for (uint64_t i = 0; i < n; ++i)
        pOut[i] = pSrc[i] > sThreshold ? bHigh : bLow;
    return ZT_OK;
}

int ZTColorToGray(const uint8_t* pSrc, void* pOutput, int* pSize, int nMode, int nWidth,
                  int nHeight, int nW0, int nW1, int nW2, const void* pKey)
{
    // The source is required even for an empty image, unlike in the other converters.
    if (nW0 < 0 || nW1 < 0 || nW2 < 0 || nWidth < 0 || nHeight < 0 || pSrc == nullptr ||
        pOutput == nullptr)
        return ZT_BAD_ARGUMENT;
    // Weights are summed in 64 bits, and a zero sum is refused because it is the divisor below.
    const int64_t nSum = int64_t{nW0} + nW1 + nW2;
    if (nSum == 0 || !KnownMode(nMode))
        return ZT_BAD_ARGUMENT;
    const uint64_t n = PixelCount(nWidth, nHeight);
    int64_t nCapacity = 0;
    // The allocating mode reports the size in *pSize; the buffer modes read the capacity from it
    // instead.
    if (nMode == ZT_OUTPUT_ALLOCATE) {
        if (pSize != nullptr)
            *pSize = static_cast<int>(n);
    } else {
        if (pSize == nullptr)
            return ZT_BAD_ARGUMENT;
        nCapacity = *pSize;
    }
    uint8_t* pOut = nullptr;
    const int nResult = ZTObtainOutput(pOutput, n, nCapacity, nMode, pKey, &pOut);
    if (nResult != ZT_OK)
        return nResult;
    for (uint64_t i = 0; i < n; ++i) {
        const uint8_t* p = pSrc + 3 * i;
        // Adding half the sum rounds to nearest: weights 1, 1, 1 on (10, 20, 31) give (61 + 1) / 3
        // = 20, and on (10, 20, 32) give (62 + 1) / 3 = 21.
        pOut[i] = static_cast<uint8_t>(
            (nW0 * int64_t{p[0]} + nW1 * int64_t{p[1]} + nW2 * int64_t{p[2]} + nSum / 2) / nSum);
    }
    return ZT_OK;
}

// Grey pixels have no hue (0) and black no saturation (0); the arccos
// argument is clamped so rounding cannot make a NaN.
int RGBToHSI(uint8_t bR, uint8_t bG, uint8_t bB, double* pHue, double* pSaturation,
             double* pIntensity)
{
    const double r = bR;
    const double g = bG;
    const double b = bB;
    const double nSum = r + g + b;
    // The root's argument is half the sum of the squared channel differences, so it is zero only
    // when r = g = b. Pure blue (0, 0, 255) gives 255 here, the clamped argument -127.5 / 255 =
    // -0.5 and theta 120, and since g < b the hue is 240.
    const double nDenominator = std::sqrt((r - g) * (r - g) + (r - b) * (g - b));
    double hue = 0.0;
    if (nDenominator > 0.0) {
        const double c = std::fmax(-1.0, std::fmin(1.0, (r - (g + b) / 2.0) / nDenominator));
        const double theta = std::acos(c) * 180.0 / M_PI;
        hue = g >= b ? theta : 360.0 - theta;
    }
    if (pHue != nullptr)
        *pHue = hue;
    if (pSaturation != nullptr)
        *pSaturation = nSum > 0.0 ? 1.0 - 3.0 * std::fmin(r, std::fmin(g, b)) / nSum : 0.0;
    if (pIntensity != nullptr)
        *pIntensity = nSum / 3.0;
    return ZT_OK;
}

}  // extern "C"
