// BinaryImage - see the header for the index.
//
// The morphology is one rule with two colourings: a pixel of value `from`
// becomes `to` when a neighbour holds `to` (dilation grows the object,
// erosion grows the background). Inner pixels test their eight neighbours
// without bounds checks; only the border clips its square.
#include "frame/BinaryImage.h"

#include "lumenforge.h"

#include <cstddef>
#include <cstring>

namespace {

constexpr uint8_t kBlack = 0;
constexpr uint8_t kWhite = 255;
constexpr uint8_t kGray = 128;

// The block mode that asks for a gray block, and the one reported for a
// block painted white over some black.
constexpr int32_t kModePaintGray = 8;
constexpr int32_t kModeHadBlack = 1;
// More than this many black per hundred counted pixels make a block black.
constexpr int64_t kDenseBlackPercent = 3;

size_t Area(int32_t width, int32_t height)
{
    return width > 0 && height > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height) : 0;
}

void PaintBlock(uint8_t* image, ptrdiff_t stride, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                uint8_t value)
{
    if (x1 <= x0)
        return;
    for (int32_t y = y0; y < y1; ++y)
        std::memset(image + y * stride + x0, value, static_cast<size_t>(x1 - x0));
}

bool InnerNeighbourIs(const uint8_t* p, ptrdiff_t w, uint8_t value)
{
    return p[-w - 1] == value || p[-w] == value || p[-w + 1] == value || p[-1] == value ||
           p[1] == value || p[w - 1] == value || p[w] == value || p[w + 1] == value;
}

bool ClippedNeighbourIs(const uint8_t* src, ptrdiff_t w, ptrdiff_t h, ptrdiff_t x, ptrdiff_t y,
                        uint8_t value)
{
    for (ptrdiff_t ny = y > 0 ? y - 1 : 0; ny <= y + 1 && ny < h; ++ny)
        for (ptrdiff_t nx = x > 0 ? x - 1 : 0; nx <= x + 1 && nx < w; ++nx)
            if ((nx != x || ny != y) && src[ny * w + nx] == value)
                return true;
    return false;
}

void Spread(const uint8_t* src, ptrdiff_t w, ptrdiff_t h, uint8_t* dst, uint8_t from, uint8_t to)
{
    for (ptrdiff_t y = 0; y < h; ++y) {
        const bool innerRow = y > 0 && y < h - 1;
        for (ptrdiff_t x = 0; x < w; ++x) {
            const ptrdiff_t i = y * w + x;
            const uint8_t v = src[i];
            bool turns = false;
            if (v == from)
                turns = innerRow && x > 0 && x < w - 1 ? InnerNeighbourIs(src + i, w, to)
                                                       : ClippedNeighbourIs(src, w, h, x, y, to);
            dst[i] = turns ? to : v;
        }
    }
}

// Fills the destination, checks the background, then spreads `to` over
// `from`; dilation passes the object as `to`, erosion the background.
int Morphology(const uint8_t* src, int32_t width, int32_t height, uint8_t* dst, int32_t fillWidth,
               int32_t fillHeight, int32_t background, bool dilate)
{
    const size_t fill = Area(fillWidth, fillHeight);
    if (fill > 0)
        std::memset(dst, static_cast<uint8_t>(background), fill);
    if (background != kBlack && background != kWhite)
        return ERR_NOTSUPPORT;
    const uint8_t back = static_cast<uint8_t>(background);
    const uint8_t object = static_cast<uint8_t>(kWhite - back);
    if (Area(width, height) == 0)
        return 0;
    if (dilate)
        Spread(src, width, height, dst, back, object);
    else
        Spread(src, width, height, dst, object, back);
    return 0;
}

}  // namespace

extern "C" {

int LFBinaryImage(const uint8_t* pSource, int32_t lWidth, int32_t lHeight, uint8_t* pDestination,
                  int32_t /*lUnused1*/, int32_t /*lUnused2*/, int32_t lThreshold, int32_t lInvert,
                  double* pRatio)
{
    const size_t n = Area(lWidth, lHeight);
    const uint8_t atOrAbove = lInvert ? kBlack : kWhite;
    const uint8_t under = lInvert ? kWhite : kBlack;
    size_t whites = 0;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t v = pSource[i] >= lThreshold ? atOrAbove : under;
        pDestination[i] = v;
        whites += v == kWhite;
    }
    *pRatio = whites == 0 ? 1.0 : static_cast<double>(n - whites) / static_cast<double>(whites);
    return 0;
}

int ARStatisticalBinaryImage(uint8_t* pImage, int32_t lStride, int32_t /*lUnused*/, int32_t x0,
                             int32_t y0, int32_t x1, int32_t y1, int32_t* pDense, int32_t* pMode)
{
    *pDense = 0;
    if (*pMode == kModePaintGray) {
        PaintBlock(pImage, lStride, x0, y0, x1, y1, kGray);
        return 0;
    }
    if (y0 >= y1) {
        *pDense = 1;
        return 0;
    }
    int64_t black = 0, white = 0;
    for (int32_t y = y0; y < y1; ++y) {
        const uint8_t* row = pImage + static_cast<ptrdiff_t>(y) * lStride;
        for (int32_t x = x0; x < x1; ++x) {
            black += row[x] == kBlack;
            white += row[x] == kWhite;
        }
    }
    // Exactly 3 % black still counts as white paper.
    if (white == 0 || black * 100 > kDenseBlackPercent * (black + white)) {
        PaintBlock(pImage, lStride, x0, y0, x1, y1, kBlack);
        *pDense = 1;
    } else {
        PaintBlock(pImage, lStride, x0, y0, x1, y1, kWhite);
        if (black > 0)
            *pMode = kModeHadBlack;
    }
    return 0;
}

int LFDilationBinaryImage(const uint8_t* pSource, int32_t lWidth, int32_t lHeight,
                          uint8_t* pDestination, int32_t lFillWidth, int32_t lFillHeight,
                          int32_t lBackground)
{
    return Morphology(pSource, lWidth, lHeight, pDestination, lFillWidth, lFillHeight, lBackground,
                      true);
}

int LFErosionBinaryImage(const uint8_t* pSource, int32_t lWidth, int32_t lHeight,
                         uint8_t* pDestination, int32_t lFillWidth, int32_t lFillHeight,
                         int32_t lBackground)
{
    return Morphology(pSource, lWidth, lHeight, pDestination, lFillWidth, lFillHeight, lBackground,
                      false);
}

int LFCropGrayImage(int32_t x, int32_t lSourceStride, int32_t /*lUnused*/, uint8_t* pDestination,
                    int32_t lRowBytes, int32_t lRows, const uint8_t* pSource, int32_t y)
{
    if (lRowBytes <= 0)
        return 0;
    const size_t rowBytes = static_cast<size_t>(lRowBytes);
    for (int32_t r = 0; r < lRows; ++r)
        std::memcpy(pDestination + static_cast<size_t>(r) * rowBytes,
                    pSource + static_cast<ptrdiff_t>(y + r) * lSourceStride + x, rowBytes);
    return 0;
}

}  // extern "C"
