// InfoRegion - DetectInfoRegion, the content region of a page on a light or
// dark scan background.
//
// The area inside the border is sampled every 2a pixels (a colour pixel as
// (R + 2G + B) / 4) into the caller's work buffer, one byte a sample, and
// into a histogram smoothed twice with a 5-bin mean. GetPeakValley walks it
// from level 0 for up to 20 peaks with a margin of a thousandth of the
// samples. The background is the lightest peak on a light background
// (InImage.BackgroundColor bit 7) and the darkest otherwise; the valley
// between it and its neighbour peak is the threshold, and samples beyond it
// on the far side of the background count as content. With fewer than two
// peaks nothing stands out. The content's extreme points along each edge of
// the grid, times the step, are the results.
#include "lumenforge.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

constexpr int kMaxPeaks = 20;
constexpr int kHistogramEntries = 258;  // GetPeakValley reads up to index 257
constexpr int kSmoothFirst = 2;
constexpr int kSmoothLast = 252;
constexpr int kSmoothPasses = 2;
constexpr uint8_t kLightBackground = 0x80;

void SmoothHistogram(uint32_t (&h)[kHistogramEntries])
{
    for (int pass = 0; pass < kSmoothPasses; ++pass)
        for (int i = kSmoothFirst; i <= kSmoothLast; ++i)
            h[i] = (h[i - 2] + h[i - 1] + h[i] + h[i + 1] + h[i + 2]) / 5;
}

// The valley that separates the background peak from its neighbour, and
// whether content lies below it (light background) or above it.
bool ChooseThreshold(const uint32_t (&h)[kHistogramEntries], uint32_t margin, bool light,
                     int& threshold)
{
    int valleys[kMaxPeaks];  // valleys[i] follows the i-th peak
    int found = 0;
    uint8_t minimum = 0;
    int start = 0;
    while (found < kMaxPeaks && start <= 255) {
        int32_t peak = 0, valley = 0;
        GetPeakValley(h, &peak, &valley, &minimum, start, margin, margin);
        if (peak > 255)
            break;
        valleys[found] = valley;
        ++found;
        start = valley + 1;
    }
    if (found < 2)
        return false;
    threshold = light ? valleys[found - 2] : valleys[0];
    return true;
}

}  // namespace

extern "C" void DetectInfoRegion(const void* pSrc, uint8_t* pWork, const NIDATA* pNi,
                                 int32_t lHalfStep, int32_t lBorder, int32_t alResults[8][2])
{
    for (int i = 0; i < 8; ++i)
        alResults[i][0] = alResults[i][1] = 0;
    const int64_t step = 2 * int64_t{lHalfStep};
    const int64_t areaWidth = int64_t{pNi->InImage.Pixel} - 2 * int64_t{lBorder};
    const int64_t areaHeight = int64_t{pNi->InImage.Line} - 2 * int64_t{lBorder};
    if (step <= 0 || areaWidth <= 0 || areaHeight <= 0)
        return;

    const bool colour = pNi->InImage.BitsPerPixel == 24;
    const size_t stride = size_t{pNi->InImage.Pixel} * (colour ? 3 : 1);
    const auto columns = static_cast<size_t>((areaWidth + step - 1) / step);
    const auto rows = static_cast<size_t>((areaHeight + step - 1) / step);
    const auto* src = static_cast<const uint8_t*>(pSrc);

    uint32_t hist[kHistogramEntries] = {};
    for (size_t gy = 0; gy < rows; ++gy) {
        const uint8_t* row = src + gy * static_cast<size_t>(step) * stride;
        for (size_t gx = 0; gx < columns; ++gx) {
            const size_t x = gx * static_cast<size_t>(step);
            const uint8_t v =
                colour
                    ? static_cast<uint8_t>((row[3 * x] + 2 * row[3 * x + 1] + row[3 * x + 2]) / 4)
                    : row[x];
            pWork[gy * columns + gx] = v;
            ++hist[v];
        }
    }
    SmoothHistogram(hist);

    const bool light = (pNi->InImage.BackgroundColor & kLightBackground) != 0;
    const auto margin = static_cast<uint32_t>(rows * columns / 1000);
    int threshold = 0;
    if (!ChooseThreshold(hist, margin, light, threshold))
        return;

    size_t top = rows, bottom = 0, left = columns, right = 0;
    for (size_t gy = 0; gy < rows; ++gy)
        for (size_t gx = 0; gx < columns; ++gx) {
            uint8_t& cell = pWork[gy * columns + gx];
            cell = light ? cell < threshold : cell > threshold;
            if (cell != 0) {
                top = std::min(top, gy);
                bottom = std::max(bottom, gy);
                left = std::min(left, gx);
                right = std::max(right, gx);
            }
        }
    if (top == rows)
        return;

    auto content = [&](size_t gx, size_t gy) { return pWork[gy * columns + gx] != 0; };
    // First and last content column of a grid row, first and last row of a column.
    auto rowEnds = [&](size_t gy, size_t& first, size_t& last) {
        first = left;
        while (!content(first, gy))
            ++first;
        last = right;
        while (!content(last, gy))
            --last;
    };
    auto columnEnds = [&](size_t gx, size_t& first, size_t& last) {
        first = top;
        while (!content(gx, first))
            ++first;
        last = bottom;
        while (!content(gx, last))
            --last;
    };
    size_t points[8][2];
    size_t a, b;
    rowEnds(top, a, b);
    points[0][0] = a, points[0][1] = top, points[1][0] = b, points[1][1] = top;
    rowEnds(bottom, a, b);
    points[2][0] = a, points[2][1] = bottom, points[3][0] = b, points[3][1] = bottom;
    columnEnds(left, a, b);
    points[4][0] = left, points[4][1] = a, points[5][0] = left, points[5][1] = b;
    columnEnds(right, a, b);
    points[6][0] = right, points[6][1] = a, points[7][0] = right, points[7][1] = b;
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 2; ++j)
            alResults[i][j] = static_cast<int32_t>(points[i][j] * static_cast<size_t>(step));
}
