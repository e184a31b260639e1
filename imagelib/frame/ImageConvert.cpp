// ImageConvert - the format converters (index in ImageConvert.h).
//
// Each converter works out its grid first, refuses what it cannot hold,
// chooses the threshold, and only then allocates and fills the output, so
// a refusal leaves every output untouched. Only the sampled pixels are
// read; positions are formed in 64 bits.
#include "frame/ImageConvert.h"

#include "frame/CreateBuffer.h"

#include "lumenforge.h"

#include <climits>
#include <cstdint>

namespace {

// Luma weights, summing to 1 << kLumaShift.
constexpr uint32_t kLumaRed = 19595;
constexpr uint32_t kLumaGreen = 38470;
constexpr uint32_t kLumaBlue = 7471;
constexpr int kLumaShift = 16;
static_assert(kLumaRed + kLumaGreen + kLumaBlue == 1u << kLumaShift, "luma weights");

constexpr unsigned char kBlackByte = 0;
constexpr unsigned char kWhiteByte = 255;

unsigned char Luma(const unsigned char* pPixel)
{
    return static_cast<unsigned char>(
        (kLumaRed * pPixel[0] + kLumaGreen * pPixel[1] + kLumaBlue * pPixel[2]) >> kLumaShift);
}

// Pixel x of a bit line: bit 7 - (x mod 8) of byte x / 8.
bool BitSet(const unsigned char* pLine, int64_t x)
{
    return ((pLine[x >> 3] >> (7 - (x & 7))) & 1) != 0;
}

int64_t BitLineBytes(int32_t nWidth)
{
    return (int64_t{nWidth} + 7) / 8;
}

// The sampled lines and pixels of a reduction.
struct Grid {
    int32_t nRows = 0;
    int32_t nCols = 0;
    int64_t nYStep = 1;
    int64_t nXStep = 1;
    int64_t nHeight = 0;  // input lines and pixels
    int64_t nWidth = 0;

    int64_t StartLine(int32_t r) const { return r * nYStep; }
    int64_t StartPixel(int32_t c) const { return c * nXStep; }
    int64_t EndLine(int32_t r) const { return (nHeight - 1) - (nRows - 1 - r) * nYStep; }
    int64_t EndPixel(int32_t c) const { return (nWidth - 1) - (nCols - 1 - c) * nXStep; }
    int32_t Samples() const { return nRows * nCols; }
};

// False for a step of 0, a negative size, or an output beyond an int.
// nSampledWidth is the part of each line the columns are taken from.
bool MakeGrid(int64_t nWidth, int64_t nHeight, int64_t nSampledWidth, uint32_t ulYStep,
              uint32_t ulXStep, Grid* pGrid)
{
    if (ulYStep == 0 || ulXStep == 0 || nWidth < 0 || nHeight < 0 || nSampledWidth < 0)
        return false;
    const int64_t nRows = nHeight / ulYStep;
    const int64_t nCols = nSampledWidth / ulXStep;
    // Both counts fit already (the sizes are int32_t): the product may not.
    if (nCols != 0 && nRows > INT_MAX / nCols)
        return false;
    pGrid->nRows = static_cast<int32_t>(nRows);
    pGrid->nCols = static_cast<int32_t>(nCols);
    pGrid->nYStep = ulYStep;
    pGrid->nXStep = ulXStep;
    pGrid->nHeight = nHeight;
    pGrid->nWidth = nWidth;
    return true;
}

// Fills a new 0/1 map with sample(r, c).
template <typename Sample>
int32_t FillMap(const Grid& grid, unsigned char*** pppMap, Sample sample)
{
    unsigned char** ppMap = nullptr;
    if (pppMap == nullptr || MUCCreate2DimensionBuffer(grid.nRows, grid.nCols, &ppMap) == 0)
        return 0;
    for (int32_t r = 0; r < grid.nRows; ++r)
        for (int32_t c = 0; c < grid.nCols; ++c)
            ppMap[r][c] = sample(r, c) ? 1 : 0;
    *pppMap = ppMap;
    return 1;
}

// A new byte image of nBytes a sample over the grid of a square step,
// each sample filled by sample(grid, r, c, pOut); from MUCCreateArray or,
// when bDirect, straight from AllocateMemory.
template <typename Sample>
int32_t ReduceImage(int64_t nWidth, int64_t nHeight, int64_t nSampledWidth, uint32_t ulStep,
                    int64_t nBytes, bool bDirect, unsigned char** ppOut, int32_t* pnOutRows,
                    int32_t* pnOutCols, Sample sample)
{
    Grid grid;
    if (ppOut == nullptr || !MakeGrid(nWidth, nHeight, nSampledWidth, ulStep, ulStep, &grid))
        return 0;
    const int64_t nSize = int64_t{grid.Samples()} * nBytes;
    if (nSize > INT_MAX)
        return 0;
    unsigned char* pOut = nullptr;
    if (bDirect)
        pOut = static_cast<unsigned char*>(
            AllocateMemory(nullptr, static_cast<uint32_t>(nSize), LF_ALLOC_ZEROFILL));
    else
        MUCCreateArray(static_cast<int>(nSize), &pOut);
    if (pOut == nullptr)
        return 0;
    unsigned char* pNext = pOut;
    for (int32_t r = 0; r < grid.nRows; ++r)
        for (int32_t c = 0; c < grid.nCols; ++c, pNext += nBytes)
            sample(grid, r, c, pNext);
    *ppOut = pOut;
    if (pnOutRows != nullptr)
        *pnOutRows = grid.nRows;
    if (pnOutCols != nullptr)
        *pnOutCols = grid.nCols;
    return 1;
}

unsigned char BitToByte(bool bSet)
{
    return bSet ? kBlackByte : kWhiteByte;
}

// The 0/1 map of the start-aligned samples above the threshold's low byte,
// or above the automatic threshold when that byte is 0.
int32_t ThresholdMap(const unsigned char* pImage, unsigned char*** pppMap, int32_t nWidth,
                     int32_t nHeight, int32_t nThreshold, uint32_t ulYStep, uint32_t ulXStep,
                     ThresholdSample sample)
{
    Grid grid;
    if (!MakeGrid(nWidth, nHeight, nWidth, ulYStep, ulXStep, &grid))
        return 0;
    auto bThreshold = static_cast<unsigned char>(nThreshold & 0xFF);
    if (bThreshold == 0)
        bThreshold = static_cast<unsigned char>(
            AutoThreshold(pImage, nWidth, nHeight, ulYStep, ulXStep, sample));
    const int64_t nPixelBytes = SampleBytes(sample);
    const int64_t nLineBytes = nPixelBytes * nWidth;
    return FillMap(grid, pppMap, [&](int32_t r, int32_t c) {
        const unsigned char* pPixel =
            pImage + grid.StartLine(r) * nLineBytes + nPixelBytes * grid.StartPixel(c);
        return SampleValue(pPixel, sample) > bThreshold;
    });
}

}  // namespace

int32_t get_abit(int32_t nBit, unsigned char byValue)
{
    return (byValue >> nBit) & 1;
}

int32_t MBWToBWGray(const unsigned char* pBW, const void* /*pIgnored*/, unsigned char*** pppMap,
                    int32_t nWidth, int32_t nHeight, uint16_t wYStep, uint16_t wXStep)
{
    Grid grid;
    if (!MakeGrid(nWidth, nHeight, nWidth, wYStep, wXStep, &grid))
        return 0;
    const int64_t nLineBytes = BitLineBytes(nWidth);
    return FillMap(grid, pppMap, [&](int32_t r, int32_t c) {
        return BitSet(pBW + grid.EndLine(r) * nLineBytes, grid.EndPixel(c));
    });
}

int32_t MColorToBWGray(const unsigned char* pColor, unsigned char*** pppMap, int32_t nWidth,
                       int32_t nHeight, int32_t nThreshold, uint32_t ulYStep, uint32_t ulXStep)
{
    return ThresholdMap(pColor, pppMap, nWidth, nHeight, nThreshold, ulYStep, ulXStep,
                        ThresholdSample::ChannelMean);
}

int32_t MGrayToBWGray(const unsigned char* pGray, unsigned char*** pppMap, int32_t nWidth,
                      int32_t nHeight, int32_t nThreshold, uint32_t ulYStep, uint32_t ulXStep)
{
    return ThresholdMap(pGray, pppMap, nWidth, nHeight, nThreshold, ulYStep, ulXStep,
                        ThresholdSample::Grey);
}

int32_t MBWToBWGrayScale(const unsigned char* pBW, unsigned char** ppOut, int32_t nWidth,
                         int32_t nHeight, int32_t nStride, int32_t* pnOutWidth,
                         int32_t* pnOutHeight, uint32_t ulStep)
{
    if (nStride < 0)
        return 0;
    // Signed, and only whole bytes: the last width mod 8 pixels of a line
    // are never sampled.
    const int64_t nWholeBytesWidth = nWidth / 8 * 8;
    return ReduceImage(
        nWidth, nHeight, nWholeBytesWidth, ulStep, 1, false, ppOut, pnOutHeight, pnOutWidth,
        [&](const Grid& grid, int32_t r, int32_t c, unsigned char* pOut) {
            *pOut = BitToByte(BitSet(pBW + grid.StartLine(r) * nStride, grid.StartPixel(c)));
        });
}

int32_t MBWToGrayScale(const unsigned char* pBW, int32_t nStride, unsigned char** ppOut,
                       int32_t nWidth, int32_t nHeight, int32_t* pnOutWidth, int32_t* pnOutHeight,
                       uint32_t ulStep)
{
    return ReduceImage(nWidth, nHeight, nWidth, ulStep, 1, false, ppOut, pnOutHeight, pnOutWidth,
                       [&](const Grid& grid, int32_t r, int32_t c, unsigned char* pOut) {
                           const int64_t x = grid.StartPixel(c);
                           *pOut = x / 8 < nStride
                                       ? BitToByte(BitSet(pBW + grid.StartLine(r) * nStride, x))
                                       : kWhiteByte;
                       });
}

int32_t MBWToGray(const unsigned char* pBW, int32_t nStride, unsigned char** ppOut, int32_t nWidth,
                  int32_t nHeight)
{
    return MBWToGrayScale(pBW, nStride, ppOut, nWidth, nHeight, nullptr, nullptr, 1);
}

int32_t MColorToGrayScale(const unsigned char* pColor, unsigned char** ppOut, int32_t nWidth,
                          int32_t nHeight, int32_t* pnOutWidth, int32_t* pnOutHeight,
                          uint32_t ulStep)
{
    const int64_t nLineBytes = kColorBytes * nWidth;
    return ReduceImage(nWidth, nHeight, nWidth, ulStep, 1, false, ppOut, pnOutHeight, pnOutWidth,
                       [&](const Grid& grid, int32_t r, int32_t c, unsigned char* pOut) {
                           *pOut = Luma(pColor + grid.EndLine(r) * nLineBytes +
                                        kColorBytes * grid.EndPixel(c));
                       });
}

int32_t MColorToGray(const unsigned char* pColor, unsigned char** ppOut, int32_t nWidth,
                     int32_t nHeight)
{
    // With step 1 the end-aligned grid is every pixel.
    return MColorToGrayScale(pColor, ppOut, nWidth, nHeight, nullptr, nullptr, 1);
}

int32_t MUCScaleGrayArray(const unsigned char* pGray, int32_t nRows, int32_t nCols,
                          unsigned char** ppOut, int32_t* pnOutRows, int32_t* pnOutCols,
                          uint32_t ulStep)
{
    return ReduceImage(nCols, nRows, nCols, ulStep, 1, true, ppOut, pnOutRows, pnOutCols,
                       [&](const Grid& grid, int32_t r, int32_t c, unsigned char* pOut) {
                           *pOut = pGray[grid.EndLine(r) * nCols + grid.EndPixel(c)];
                       });
}

int32_t MUCScaleColorArray(const unsigned char* pColor, int32_t nRows, int32_t nCols,
                           unsigned char** ppOut, int32_t* pnOutRows, int32_t* pnOutCols,
                           uint32_t ulStep)
{
    const int64_t nLineBytes = kColorBytes * nCols;
    return ReduceImage(nCols, nRows, nCols, ulStep, kColorBytes, true, ppOut, pnOutRows, pnOutCols,
                       [&](const Grid& grid, int32_t r, int32_t c, unsigned char* pOut) {
                           const unsigned char* pPixel = pColor + grid.EndLine(r) * nLineBytes +
                                                         kColorBytes * grid.EndPixel(c);
                           pOut[0] = pPixel[0];
                           pOut[1] = pPixel[1];
                           pOut[2] = pPixel[2];
                       });
}
