/*
 * Gives the geometry for reading a carrier-sheet header along the document's skew. CdcsTilt turns
 * the side's angle into cosine, sine and tangent, and places the top line at the centre column.
 * cdcsFillLineOffsets turns the tangent into per-column row shifts. cdcsBarSearch uses those
 * shifts to count edge pixels along each tilted line of a window. The offsets must hold
 * SampleWidth entries before a search reads them.
 */
#include "crop/carrier/CdcsHeaderLines.h"

#include "crop/records/CdcFixedPoint.h"

#include <cmath>

CdcsTilt::CdcsTilt(const CDCInfo& info, double angle)
{
    const double turn = cdcRadians(-angle);
    cosine = std::cos(turn);
    sine = std::sin(turn);
    tangent = sine / cosine;
    centre = info.SampleWidth >> 1;
    // The top border point (nBorderPos_T_X, nBorderPos_T_Y) is carried along the tangent to the
    // centre column.
    topLine = cdcRound((centre - info.nBorderPos_T_X) * tangent) + info.nBorderPos_T_Y;
}

int32_t CdcsTilt::SearchLines(double inch, int32_t resolution) const
{
    return cdcRound(inch / cosine * resolution);
}

int32_t CdcsTilt::LineAt(int32_t x, int32_t line) const
{
    return cdcRound((x - centre) * tangent) + line;
}

void cdcsFillLineOffsets(int32_t* offsets, int32_t width, double tangent)
{
    const int32_t slope = cdcFixedSlope(tangent);
    const int32_t centre = width >> 1;
    for (int32_t i = 0; i < width; ++i)
        offsets[i] = cdcFixedOffset(i - centre, slope);
}

CdcsBarLine cdcsBarSearch(const CDCInfo& info, const int32_t* offsets, int32_t from, int32_t to,
                          int32_t limit, bool firstAbove)
{
    const int32_t W = info.SampleWidth;
    const int32_t H = info.SampleHeight;
    CdcsBarLine bar{from, -1, false};
    for (int32_t y = from; y < to; ++y) {
        int32_t count = 0;
        for (int32_t i = 0; i < W; ++i) {
            const int64_t row = int64_t{y} + offsets[i];
            // Rows shifted outside the image are skipped, so lines near the top or bottom count
            // fewer pixels.
            if (row >= 0 && row < H &&
                info.pEdgeOrigin[row * info.nEdgeWidthStep + i] >= kCdcsHeaderEdge)
                ++count;
        }
        if (firstAbove) {
            if (count > limit)
                return CdcsBarLine{y, count, true};
        } else if (count > bar.count) {
            bar.line = y;
            bar.count = count;
        }
    }
    bar.found = !firstAbove && bar.count > limit;
    // An empty window (from >= to) leaves count at -1. It is reported as 0 at line `from`, not
    // found.
    if (bar.count < 0)
        bar.count = 0;
    return bar;
}
