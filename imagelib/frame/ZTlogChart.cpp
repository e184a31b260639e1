// ZTlogChart - an integer sequence drawn as a bar chart: a 1001 x 1001
// gray image, white, with a 128 grid every 100 pixels and one black bar a
// column rising from the bottom row. Column x shows the value at index
// (500 + x (n - 1)) / 1000, n = to - from; columns whose index falls
// outside the values, and every column when max equals min, get no bar.
#include "frame/ZTlogDebug.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int kSide = ZT_CHART_SIZE;
constexpr int kBottom = kSide - 1;
constexpr uint8_t kWhite = 255;
constexpr uint8_t kGrid = 128;
constexpr uint8_t kBar = 0;

void DrawGrid(uint8_t* pImage)
{
    for (int line = 0; line < kSide; line += ZT_CHART_GRID_STEP) {
        std::memset(pImage + static_cast<size_t>(line) * kSide, kGrid, kSide);
        for (int y = 0; y < kSide; ++y)
            pImage[static_cast<size_t>(y) * kSide + line] = kGrid;
    }
}

void DrawBars(uint8_t* pImage, const int* pValues, int nCount, int64_t nSpan, int nMinimum,
              int nMaximum)
{
    if (nSpan <= 0 || nMaximum == nMinimum)
        return;
    for (int64_t x = 0; x < kSide; ++x) {
        const int64_t index = (kSide / 2 + x * (nSpan - 1)) / kBottom;
        if (index < 0 || index >= nCount)
            continue;
        double h = (static_cast<double>(pValues[index]) - nMinimum) * kBottom /
                       (static_cast<double>(nMaximum) - nMinimum) +
                   0.5;
        h = std::fmax(-1.0, std::fmin(static_cast<double>(kBottom), h));
        const int nHeight = static_cast<int>(h);
        for (int y = kBottom - nHeight; nHeight >= 0 && y <= kBottom; ++y)
            pImage[static_cast<size_t>(y) * kSide + static_cast<size_t>(x)] = kBar;
    }
}

}  // namespace

extern "C" {

int ZTHistogramOfIntDataWD(const int* pValues, int nCount, int nFrom, int nTo, int, int nAutomatic,
                           int nMinimum, int nMaximum, int, const wchar_t* pName)
{
    const void* pKey = reinterpret_cast<const void*>(&ZTHistogramOfIntDataWD);
    if (nAutomatic == 1) {
        if (nCount <= 0 || pValues == nullptr)
            return ZT_EMPTY_INPUT;
        nMaximum = 0;
        for (int i = 0; i < nCount; ++i)
            if (pValues[i] > nMaximum)
                nMaximum = pValues[i];
        if (nMaximum == 0)
            return ZT_EMPTY_INPUT;
        nMinimum = 0;
    }
    if (pValues == nullptr)
        nCount = 0;
    uint8_t* pImage = reinterpret_cast<uint8_t*>(
        ZTAllocateMemoryWithFunctionInfo(nullptr, kSide * kSide, 0, pKey, __LINE__, __FILE__));
    if (pImage == nullptr)
        return ZT_NO_MEMORY;
    std::memset(pImage, kWhite, static_cast<size_t>(kSide) * kSide);
    DrawGrid(pImage);
    DrawBars(pImage, pValues, nCount, int64_t{nTo} - nFrom, nMinimum, nMaximum);
    fnpSaveTiffW(pImage, kSide, kSide, ZT_CHART_DPI, 8, ZT_CHART_INDEX, pName);
    ZTFreeMemoryOfASpecifiedAddress(pImage);
    return ZT_OK;
}

int ZTHistogramOfIntDataAD(const int* pValues, int nCount, int nFrom, int nTo, int nUnused1,
                           int nAutomatic, int nMinimum, int nMaximum, int nUnused2,
                           const char* pName)
{
    wchar_t name[ZT_WIDE_NAME_SIZE];
    const int nConverted = ZTBig5ToWide(pName != nullptr ? pName : "", name, ZT_WIDE_NAME_SIZE);
    if (nConverted != ZT_OK)
        return nConverted;
    return ZTHistogramOfIntDataWD(pValues, nCount, nFrom, nTo, nUnused1, nAutomatic, nMinimum,
                                  nMaximum, nUnused2, name);
}

}  // extern "C"
