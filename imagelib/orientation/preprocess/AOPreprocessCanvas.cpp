// AOPreprocessCanvas - the two-value canvas of a block.
//
//   AOP_LetBlockBeTwoValue   checks the page, canvas and step
//   aoTwoValueCanvas         clips, samples and judges the block
//
// The block is clipped to the page and sampled every step-th pixel on
// both axes into the top-left columns x rows of the canvas; the rest of
// the canvas keeps the pass's background, which in the inverted pass is
// foreground to the contour search. The 8- and 24-bit paths count their
// ink and drop a block with almost none or almost only ink; the 1-bit
// path counts nothing and keeps every block. Page offsets are 64-bit.
#include "orientation/preprocess/AOPreprocess.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t kCanvasLow = 0;
constexpr uint8_t kCanvasHigh = 255;
constexpr int64_t kMinInkSamples = 10;
// A block whose ink is at least 19/20 of its samples is dropped.
constexpr int64_t kInkShareNumerator = 19;
constexpr int64_t kInkShareDenominator = 20;

struct Sampling {
    int64_t x0, y0, step;
    int64_t columns, rows;
};

// A clear bit is ink; the byte and bit of each sample come from its column.
void SampleBits(const uint8_t* pSrc, int64_t nBytesPerLine, const Sampling& s, uint8_t* pCanvas,
                uint8_t ink)
{
    for (int64_t r = 0; r < s.rows; ++r) {
        const uint8_t* row = pSrc + (s.y0 + r * s.step) * nBytesPerLine;
        uint8_t* out = pCanvas + r * AO_CANVAS_SIZE;
        for (int64_t c = 0; c < s.columns; ++c) {
            const int64_t x = s.x0 + c * s.step;
            if ((row[x >> 3] & (0x80u >> (x & 7))) == 0)
                out[c] = ink;
        }
    }
}

// Rows are the page width apart; returns the number of ink samples.
template <int kBytesPerPixel>
int64_t SampleLevels(const uint8_t* pSrc, int64_t nWidth, const Sampling& s, uint8_t* pCanvas,
                     uint8_t ink, int32_t nInkLow, int32_t nInkHigh)
{
    int64_t inkCount = 0;
    for (int64_t r = 0; r < s.rows; ++r) {
        const int64_t rowStart = (s.y0 + r * s.step) * nWidth + s.x0;
        uint8_t* out = pCanvas + r * AO_CANVAS_SIZE;
        for (int64_t c = 0; c < s.columns; ++c) {
            const uint8_t* pixel = pSrc + (rowStart + c * s.step) * kBytesPerPixel;
            const int32_t value = kBytesPerPixel == 1 ? pixel[0] : aoPixelLuminance(pixel);
            if (nInkLow < value && value < nInkHigh) {
                out[c] = ink;
                ++inkCount;
            }
        }
    }
    return inkCount;
}

}  // namespace

int32_t aoTwoValueCanvas(const uint8_t* pSrc, int32_t nWidth, int32_t nHeight,
                         int32_t nBitsPerPixel, int32_t nBytesPerLine, int32_t nStep, int32_t x0,
                         int32_t y0, int32_t x1, int32_t y1, uint8_t* pCanvas, int32_t nInkLow,
                         int32_t nInkHigh, int32_t nPass)
{
    const int64_t left = std::max(x0, 0);
    const int64_t top = std::max(y0, 0);
    const int64_t right = x1 >= nWidth ? int64_t{nWidth} - 1 : x1;
    const int64_t bottom = y1 >= nHeight ? int64_t{nHeight} - 1 : y1;
    // The driver's blocks never exceed the canvas; a caller's larger block
    // is sampled as far as the canvas reaches.
    const Sampling s = {left, top, nStep,
                        std::min<int64_t>((right - left + 1) / nStep, AO_CANVAS_SIZE),
                        std::min<int64_t>((bottom - top + 1) / nStep, AO_CANVAS_SIZE)};

    const bool inverted = nPass != AOP_NORMAL_PASS;
    const uint8_t background = inverted ? kCanvasHigh : kCanvasLow;
    const uint8_t ink = inverted ? kCanvasLow : kCanvasHigh;
    std::memset(pCanvas, background, AOP_CANVAS_BYTES);

    int64_t inkCount = 0;
    switch (nBitsPerPixel) {
    case 1:
        SampleBits(pSrc, nBytesPerLine, s, pCanvas, ink);
        return 0;
    case 8:
        inkCount = SampleLevels<1>(pSrc, nWidth, s, pCanvas, ink, nInkLow, nInkHigh);
        break;
    case 24:
        inkCount = SampleLevels<3>(pSrc, nWidth, s, pCanvas, ink, nInkLow, nInkHigh);
        break;
    default:
        // No ink range was ever found for such a page: nothing is ink.
        return AOP_BLOCK_DROPPED;
    }
    if (s.rows <= 0 || inkCount < kMinInkSamples ||
        kInkShareDenominator * inkCount >= kInkShareNumerator * s.columns * s.rows)
        return AOP_BLOCK_DROPPED;
    return 0;
}

extern "C" {

int32_t AOP_LetBlockBeTwoValue(const uint8_t* pSrc, int32_t nWidth, int32_t nHeight,
                               int32_t nBitsPerPixel, int32_t nBytesPerLine, int32_t nStep,
                               int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                               uint8_t* const* ppCanvas, int32_t nInkLow, int32_t nInkHigh,
                               int32_t nPass)
{
    if (pSrc == nullptr || ppCanvas == nullptr || *ppCanvas == nullptr || nStep < 1)
        return AOP_BLOCK_DROPPED;
    return aoTwoValueCanvas(pSrc, nWidth, nHeight, nBitsPerPixel, nBytesPerLine, nStep, x0, y0, x1,
                            y1, *ppCanvas, nInkLow, nInkHigh, nPass);
}

}  // extern "C"
