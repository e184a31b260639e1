// ZTmorphology - gray erosion and dilation with a square structuring
// element.
//
// Erosion and dilation are one scan with a different test: dilation marks a
// pixel when any counted pixel lies in [low, high], erosion when any lies
// outside. The interior (where the element fits, w = size / 2 from each
// side) looks at the element's cells in row order and stops at the first
// that decides; the one-pixel border always looks at its 3 x 3
// neighbourhood clipped to the image, a corner at its three neighbours
// only. The bands between them (size > 3) are left untouched.
#include "frame/ZTfilters.h"

#include "frame/ZTresources.h"

#include <array>
#include <new>
#include <vector>

namespace {

struct Morphology {
    const uint8_t* pSource;
    uint8_t* pOut;
    int64_t nWidth;
    int64_t nHeight;
    std::array<bool, 256> decides;  // by gray level: the pixel decides the test
    uint8_t mark;

    bool Decides(int64_t row, int64_t col) const { return decides[pSource[row * nWidth + col]]; }

    // Marks (row, col) when any pixel of rows r0..r1, columns c0..c1 other
    // than (skipRow, skipCol) decides.
    void MarkBlock(int64_t row, int64_t col, int64_t r0, int64_t r1, int64_t c0, int64_t c1,
                   int64_t skipRow = -1, int64_t skipCol = -1) const
    {
        for (int64_t r = r0; r <= r1; ++r)
            for (int64_t c = c0; c <= c1; ++c)
                if ((r != skipRow || c != skipCol) && Decides(r, c)) {
                    pOut[row * nWidth + col] = mark;
                    return;
                }
    }

    // offsets: the element's counted cells in row order, relative to the
    // window's top-left pixel.
    void Interior(const std::vector<int64_t>& offsets, int nSize) const
    {
        const int64_t w = nSize / 2;
        for (int64_t i = w; i < nHeight - w; ++i) {
            const uint8_t* pTopLeft = pSource + (i - w) * nWidth;
            uint8_t* pMarks = pOut + i * nWidth;
            for (int64_t c = w; c < nWidth - w; ++c) {
                const uint8_t* pWindow = pTopLeft + (c - w);
                for (int64_t offset : offsets)
                    if (decides[pWindow[offset]]) {
                        pMarks[c] = mark;
                        break;
                    }
            }
        }
    }

    // Needs at least 2 x 2 pixels.
    void Border() const
    {
        const int64_t lastRow = nHeight - 1, lastCol = nWidth - 1;
        MarkBlock(0, 0, 0, 1, 0, 1, 0, 0);
        MarkBlock(0, lastCol, 0, 1, lastCol - 1, lastCol, 0, lastCol);
        MarkBlock(lastRow, 0, lastRow - 1, lastRow, 0, 1, lastRow, 0);
        MarkBlock(lastRow, lastCol, lastRow - 1, lastRow, lastCol - 1, lastCol, lastRow, lastCol);
        for (int64_t c = 1; c < lastCol; ++c) {
            MarkBlock(0, c, 0, 1, c - 1, c + 1);
            MarkBlock(lastRow, c, lastRow - 1, lastRow, c - 1, c + 1);
        }
        for (int64_t r = 1; r < lastRow; ++r) {
            MarkBlock(r, 0, r - 1, r + 1, 0, 1);
            MarkBlock(r, lastCol, r - 1, r + 1, lastCol - 1, lastCol);
        }
    }
};

int Morph(const uint8_t* pSource, uint8_t** ppOutput, int32_t lWidth, int32_t lHeight, uint8_t low,
          uint8_t high, bool bMarkInside, uint8_t mark, const int* pElement, int nSize,
          const void* pKey)
{
    if (pElement == nullptr || nSize < 1)
        return ZT_BAD_ARGUMENT;
    std::vector<int64_t> offsets;
    try {
        // Only an element that fits the image is ever read.
        if (nSize <= lWidth && nSize <= lHeight)
            for (int r = 0; r < nSize; ++r)
                for (int c = 0; c < nSize; ++c)
                    if (pElement[static_cast<int64_t>(r) * nSize + c] != 0)
                        offsets.push_back(r * int64_t{lWidth} + c);
    } catch (const std::bad_alloc&) {
        return ZT_NO_MEMORY;
    }
    int64_t nPixels = 0;
    const int nResult = ZTPrepareMarkOutput(pSource, lWidth, lHeight, ppOutput, pKey, &nPixels);
    if (nResult != ZT_OK)
        return nResult;
    Morphology morph{pSource, *ppOutput, lWidth, lHeight, {}, mark};
    for (int v = 0; v < 256; ++v)
        morph.decides[v] = (v >= low && v <= high) == bMarkInside;
    morph.Interior(offsets, nSize);
    if (lWidth >= 2 && lHeight >= 2)
        morph.Border();
    return ZT_OK;
}

constexpr uint8_t kErosionMark = 255;

}  // namespace

extern "C" {

int ZTErosionGray(const uint8_t* pSource, uint8_t** ppOutput, int32_t lWidth, int32_t lHeight,
                  uint8_t low, uint8_t high, const int* pElement, int nSize, const void* pKey)
{
    return Morph(pSource, ppOutput, lWidth, lHeight, low, high, false, kErosionMark, pElement,
                 nSize, pKey);
}

int ZTDilationGray(const uint8_t* pSource, uint8_t** ppOutput, int32_t lWidth, int32_t lHeight,
                   uint8_t low, uint8_t high, uint8_t value, const int* pElement, int nSize,
                   const void* pKey)
{
    return Morph(pSource, ppOutput, lWidth, lHeight, low, high, true, value, pElement, nSize, pKey);
}

}  // extern "C"
