/*
 * Settles the corners at the ends of a found top or bottom border. cdcSettleCorner takes a
 * candidate, traces it outward along the skew with Trace unless horizontal detection is on, and
 * compares it with the side border projected to the corner's row. A corner beyond that border by
 * more than the tolerance moves it, and a side not found yet takes the corner as its point. The
 * side's shadow is then reset and, with horizontal detection and no kept shadow, measured again by
 * MeasureShadow on rows past the corner.
 */
#include "crop/border/CdcBorderCorner.h"

#include "crop/border/CdcShadowWidth.h"
#include "crop/records/CdcResult.h"

#include <cstdlib>
#include <initializer_list>

namespace {

struct Corner {
    int32_t x;
    int32_t y;
};

// Follows the border outward from the candidate; returns the corner.
Corner Trace(const CdcCornerSearch& s, bool right, Corner from)
{
    const int out = right ? 1 : -1;
    const int rowSign = s.top ? 1 : -1;  // top: the row below is tried first
    const CdcEdgeMapView& map = s.map;
    int32_t x = from.x;
    int32_t y = from.y;
    // Columns that may still miss in a row before the trace stops; each accepted column restores
    // the full count.
    int32_t holes = s.rows4;
    for (int64_t xp = int64_t{x} + out; xp >= 0 && xp < map.width && holes > 0; xp += out) {
        // The border row on column xp, following the skew: with y 50, columnOffsets[x] 3 and
        // columnOffsets[xp] 4, e is 51.
        const int64_t e = int64_t{y} + s.columnOffsets[xp] - s.columnOffsets[x];
        bool accepted = map.Edge(xp, e, s.edgeMask);
        for (int32_t side = 1; !accepted && side < s.rows4; ++side) {
            const int64_t xs = xp + int64_t{side} * out;
            if (xs < 0 || xs >= map.width)
                break;
            accepted = map.Edge(xs, e, s.edgeMask) || map.Edge(xs, e + rowSign, s.edgeMask) ||
                       map.Edge(xs, e - rowSign, s.edgeMask);
        }
        // A hit d rows off, the rowSign side first, moves y, so later columns are followed on the
        // shifted row.
        for (int32_t d = 2; !accepted && d < s.shadowRows; ++d) {
            for (const int sign : {rowSign, -rowSign}) {
                if (map.Edge(xp, e + int64_t{sign} * d, s.edgeMask)) {
                    accepted = true;
                    y += sign * d;
                    break;
                }
            }
        }
        if (accepted) {
            x = static_cast<int32_t>(xp);
            holes = s.rows4;
        } else {
            --holes;
        }
    }
    return Corner{s.top ? x + out : x, y};
}

// The side's shadow measured across the border line through the corner.
int32_t MeasureShadow(const CdcCornerSearch& s, bool right, Corner c, int32_t& shadow)
{
    const CDCInfo& info = *s.info;
    // The window rows lie twice the rounded vertical scale apart.
    const int64_t spacing = 2 * int64_t{cdcRound(info.fScaleY)};
    for (int32_t m = 0; m < s.windowRows; ++m) {
        const int64_t position = s.top ? int64_t{c.y} + s.tbBack + s.shadowEnd + m * spacing
                                       : int64_t{c.y} - s.shadowEnd - s.tbBack - m * spacing;
        // A window row outside the image skips the measurement with success, leaving the shadow at
        // the 0 the caller set.
        if (position < 0 || position >= info.SampleHeight)
            return CDC_SUCCESS;
        s.positions[m] = static_cast<int32_t>(position);
    }
    for (int32_t m = 0; m < s.windowRows; ++m) {
        const int32_t position = s.positions[m];
        // Each row's shift along the skew, taken relative to the corner's column.
        s.rowOffsets[position] = cdcSkewStep(position - c.y, s.tangent) - c.x;
    }
    int32_t width = 0;
    const int32_t result = cdcDetectShadowLR(
        right ? -1 : 1, 1, &width, info.pSmpImage, info.SampleWidth, info.SampleHeight,
        info.nSmpWidthStep, s.windowRows, 0, s.positions, s.rowOffsets, s.avgRows, s.windowRows,
        s.cornerLimit, s.lrBack, s.shadowRun, s.shadowSteps, s.sumHigh, s.step, s.drop);
    // Widths are negative; only one at least span5 wide is kept.
    if (result == CDC_SUCCESS && width <= -s.span5)
        shadow = width;
    return result;
}

}  // namespace

int32_t cdcSettleCorner(const CdcCornerSearch& s, bool right, int32_t x, int32_t y)
{
    CDCInfo& info = *s.info;
    const int index = right ? kCdcBorderRight : kCdcBorderLeft;
    int32_t& sideX = right ? info.nBorderPos_R_X : info.nBorderPos_L_X;
    int32_t& sideY = right ? info.nBorderPos_R_Y : info.nBorderPos_L_Y;
    const Corner c = s.detectHorizontal ? Corner{x, y} : Trace(s, right, Corner{x, y});

    // The side border's x projected along the skew to the corner's row.
    const int64_t p = sideX - cdcSkewStep(c.y - sideY, s.tangent);
    const bool beyond = right ? c.x > p + s.tolerance : c.x < p - s.tolerance;
    const bool wasFound = s.found[index] != 0;
    if (wasFound && !beyond)
        return CDC_SUCCESS;
    // The side keeps its row and moves its x so that its line passes through the corner.
    if (wasFound || s.detectHorizontal) {
        sideX = c.x - cdcSkewStep(sideY - c.y, s.tangent);
    } else {
        sideX = c.x;
        sideY = c.y;
    }
    int32_t result = CDC_SUCCESS;
    int32_t& shadow = s.shadows[index];
    const int64_t d = std::llabs(right ? c.x - shadow - p : c.x + shadow - p);
    // The shadow is measured again when the corner lies far from the shadowed border, in the span5
    // to edge15 band, or on a side not found before.
    if (d >= s.cornerLimit || !wasFound || (s.span5 <= d && d < s.edge15)) {
        shadow = 0;
        if (s.detectHorizontal && !s.keepShadow) {
            result = MeasureShadow(s, right, c, shadow);
            // A failed measurement returns before the side is marked found.
            if (result < 1)
                return result;
        }
    }
    s.found[index] = 1;
    return result;
}
