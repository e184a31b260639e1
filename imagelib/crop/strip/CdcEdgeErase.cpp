/*
 * Clears edge points in an edge map along straight lines stepped in fixed point: beyond a side
 * line, below a bottom line located from the edge density, or above the previous document's bottom
 * line. Each function wraps the caller's bytes in a Map. Every write goes through Map::Clear,
 * which clips its rectangle to the map, so the line arithmetic may run outside it. Only
 * cdcSeekAndRemoveEdgeBottom reads the map before clearing.
 */
#include "crop/strip/CdcEdgeErase.h"

#include "crop/records/CdcAllocate.h"
#include "crop/records/CdcFixedPoint.h"
#include "crop/records/CdcLog.h"
#include "crop/strip/CdcEdges.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr uint32_t kLogLevel = kCdcLogSettings;
// Rows kept above the clean band when the bottom is found.
constexpr int32_t kBottomMargin = 8;
// Bottom lines at least this steep (degrees) clear only near the line;
// below the first, the line is taken as level.
constexpr double kLevelAngle = 1.0;
constexpr double kSteepAngle = 25.0;

struct Map {
    uint8_t* p;
    int32_t width;
    int32_t height;
    int32_t step;

    // Clears columns [x0, x1) of rows [y0, y1), clipped to the map.
    void Clear(int64_t x0, int64_t x1, int64_t y0, int64_t y1) const
    {
        const int64_t left = std::max<int64_t>(x0, 0);
        const int64_t right = std::min<int64_t>(x1, width);
        const int64_t top = std::max<int64_t>(y0, 0);
        const int64_t bottom = std::min<int64_t>(y1, height);
        if (left >= right)
            return;
        for (int64_t y = top; y < bottom; ++y)
            std::memset(p + y * step + left, 0, static_cast<size_t>(right - left));
    }
    bool IsEdge(int32_t x, int32_t y) const
    {
        return p[static_cast<size_t>(y) * step + x] >= kCdcEdgePoint;
    }
};

bool MapValid(const uint8_t* p, int width, int height, int step)
{
    return p != nullptr && width >= 1 && height >= 1 && step >= width;
}

// Edge rows of one block at the band top h that hold more than busyCount
// edge points.
int32_t BusyRows(const Map& m, int32_t x0, int32_t blockWidth, int32_t top, int32_t bandHeight,
                 int32_t busyCount)
{
    int32_t busy = 0;
    for (int32_t i = 0; i < bandHeight; ++i) {
        const int32_t y = top + i;
        if (y < 0 || y >= m.height)
            continue;
        int32_t points = 0;
        for (int32_t x = x0; x < x0 + blockWidth; ++x)
            points += m.IsEdge(x, y);
        busy += points > busyCount;
    }
    return busy;
}

}  // namespace

void cdcRemoveEdgeSide(uint8_t* pEdge, int width, int height, int edgeStep, double angle,
                       int column, int row)
{
    CDC_LOG(kLogLevel, kCdcUnitEdges, "In\n");
    if (MapValid(pEdge, width, height, edgeStep)) {
        const Map m{pEdge, width, height, edgeStep};
        const double t = std::tan(cdcRadians(angle));
        // start is the line's column at row 0. For example, angle 45, column 100 and row 20 give
        // tan 1 and start 80, so a positive angle clears columns 0 .. 79 of row 0.
        const int32_t start = cdcRound(column - t * row);
        const int32_t slope = cdcFixedSlope(t);
        for (int32_t y = 0; y < height; ++y) {
            const int64_t x = static_cast<int64_t>(start) + cdcFixedOffset(y, slope);
            // An angle of exactly zero takes the else branch and clears from the line to the right
            // edge.
            if (angle > 0)
                m.Clear(0, x, y, y + 1);
            else
                m.Clear(x, width, y, y + 1);
        }
    }
    CDC_LOG(kLogLevel, kCdcUnitEdges, "Out\n");
}

void cdcSeekAndRemoveEdgeBottom(uint8_t* pEdge, int width, int height, int edgeStep, double angle,
                                int pivotColumn, int defaultBottom, int searchRows, int blockWidth,
                                int bandHeight, int tolerance, int busyCount)
{
    CDC_LOG(kLogLevel, kCdcUnitEdges, "In\n");
    if (!MapValid(pEdge, width, height, edgeStep) || bandHeight >= searchRows) {
        CDC_LOG(kLogLevel, kCdcUnitEdges, "Out\n");
        return;
    }
    const Map m{pEdge, width, height, edgeStep};
    const int32_t slope = cdcFixedSlope(std::tan(cdcRadians(-angle)));
    int32_t bottom = defaultBottom;

    // Only whole blocks ending inside the map are searched: width 100 and blockWidth 10 give 9
    // blocks over columns 0 .. 89.
    const int32_t blocks = blockWidth >= 1 ? (width - blockWidth + 1) / blockWidth : 0;
    if (blocks >= 1) {
        CdcScopedBlock<int32_t> busy(static_cast<uint64_t>(blocks));
        const int32_t lowestTop = std::max(height - searchRows, 0);
        // Band tops move up one row at a time from the lowest band that fits; a failed allocation
        // skips the search and keeps defaultBottom.
        for (int32_t h = height - 1 - bandHeight; busy && h >= lowestTop; --h) {
            int32_t worst = 0;
            for (int32_t j = 0; j < blocks; ++j) {
                const int32_t x0 = blockWidth * j;
                // Each block's band follows the slanted line, shifted by the line's rise from the
                // pivot column to the block's first column; BusyRows skips rows this pushes
                // outside the map.
                const int32_t offset = cdcFixedOffset(x0 - pivotColumn, slope);
                busy.get()[j] = BusyRows(m, x0, blockWidth, h + offset, bandHeight, busyCount);
                worst = std::max(worst, busy.get()[j]);
            }
            if (worst <= tolerance) {
                // The bottom lies the busiest block's busy-row count plus 8 rows above the quiet
                // band's top, never below 0; for example, h 500 with worst 2 gives 490.
                bottom = std::max(h - worst - kBottomMargin, 0);
                break;
            }
        }
    }
    // Every row below the line is cleared, column by column.
    for (int32_t x = 0; x < width; ++x) {
        const int64_t line = static_cast<int64_t>(bottom) + cdcFixedOffset(x - pivotColumn, slope);
        m.Clear(x, x + 1, line + 1, height);
    }
    CDC_LOG(kLogLevel, kCdcUnitEdges, "Out\n");
}

void cdcRemoveLastEdgeBottom(uint8_t* pEdge, int width, int height, int edgeStep, int resolution,
                             double angle, int yL, int yR, double margin)
{
    CDC_LOG(kLogLevel, kCdcUnitEdges, "In\n");
    if (!MapValid(pEdge, width, height, edgeStep)) {
        CDC_LOG(kLogLevel, kCdcUnitEdges, "Out\n");
        return;
    }
    const Map m{pEdge, width, height, edgeStep};
    // The margin becomes rows by truncation, and lineRow clamps the line to limit, so rows from yR
    // + margin (or the height) downward are never cleared.
    const int64_t a = static_cast<int64_t>(resolution * margin);
    const int64_t limit = std::min<int64_t>(height, yR + a);  // Hb
    const int64_t left = yL + a;                              // the line's row at column 0
    const double size = std::fabs(angle);

    // Nearly level lines clear whole rows above yL + margin, ignoring the slope.
    if (size < kLevelAngle) {
        m.Clear(0, width, 0, std::min(left, limit));
        CDC_LOG(kLogLevel, kCdcUnitEdges, "Out\n");
        return;
    }
    const double t = std::tan(cdcRadians(-angle));
    const int32_t slope = cdcFixedSlope(t);
    const auto lineRow = [&](int32_t x) {
        return std::min<int64_t>(left + cdcFixedOffset(x, slope), limit);
    };
    // The columns each step clears: all of them up to the line below 25
    // degrees, a run near the line from there on.
    const bool steep = size >= kSteepAngle;
    // reach is the signed column count the line needs to go from its column-0 row to limit, and
    // spread is 1 / cos squared in fixed point. Each run is the column distance from reach times
    // spread, rounded and clamped to the columns on the cleared side.
    const int64_t reach = steep ? static_cast<int64_t>((limit - left) / t) : 0;  // Lx
    const double c = std::cos(cdcRadians(angle));
    const int64_t spread = steep ? cdcRound(kCdcFixedOne / (c * c)) : 0;  // s
    const auto clampRun = [](int64_t n, int64_t most) {
        return std::max<int64_t>(0, std::min(most, n));
    };

    // Here tan(-angle) is negative, so the line's row falls as the column grows. Each step clears
    // the rows between this column's line row and the previous one over the run of columns to its
    // left. The final clear takes every row above the line's last row. When the line is not steep,
    // the run covers every column to the left, so each column ends up cleared above its own line
    // row.
    if (angle > 0) {
        int64_t previous = lineRow(0);
        for (int32_t i = 0; i < width; ++i) {
            const int64_t current = lineRow(i);
            const int64_t run =
                steep ? clampRun((kCdcFixedHalf - reach * spread + i * spread) >> kCdcFixedShift, i)
                      : i;
            m.Clear(i - run, i, current, std::min(previous, limit));
            previous = current;
        }
        m.Clear(0, width, 0, std::min(previous, limit));
    } else {
        // With the line's row growing to the right, rows above its column-0 row are cleared first
        // across the width; each step then clears the next slice of rows over the run of columns
        // to its right.
        m.Clear(0, width, 0, std::min(std::max<int64_t>(left, 0), limit));
        int64_t previous = lineRow(0);
        for (int32_t k = 0; k < width; ++k) {
            const int64_t current = lineRow(k);
            const int64_t run =
                steep ? clampRun((reach * spread + kCdcFixedHalf - k * spread) >> kCdcFixedShift,
                                 width - k)
                      : width - k;
            m.Clear(k, k + run, previous, current);
            previous = current;
        }
    }
    CDC_LOG(kLogLevel, kCdcUnitEdges, "Out\n");
}
