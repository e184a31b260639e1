/*
 * Refines the left and right side borders of a document from where its bottom edge starts and
 * ends. Each column is searched near the skewed bottom border line for its first edge row, and
 * runs of consecutive hit columns are counted. The first long run's start gives the left corner
 * and the end of the last long run the right corner. Each corner may then move its side border in
 * *info and set that side's flag in corners.
 */
#include "crop/carrier/CdcBottomCorner.h"

#include "crop/border/CdcBorderSearch.h"
#include "crop/records/CdcAllocate.h"
#include "crop/records/CdcLog.h"
#include "crop/records/CdcResult.h"

namespace {

// Entry, exit and result lines are logged at the settings level; errors go out at the error level.
constexpr uint32_t kLogLevel = kCdcLogSettings;

// A corner candidate: its column and row; found stays false until a run longer than minRun is
// seen.
struct Corner {
    bool found = false;
    int32_t x = 0;
    int32_t row = 0;
};

}  // namespace

int cdcDetectBottomCorner(uint32_t edgeMask, CDCInfo* info, int32_t* corners, const uint8_t* pEdge,
                          int columns, int rows, int edgeStep, double tangent, int fractionBits,
                          int searchRange, int minRun)
{
    const CdcLogSite site = CDC_LOG_SITE(kLogLevel, kCdcUnitCropping, "Out");
    cdcLogLine(site, kLogLevel, "In\n");
    if (info == nullptr || corners == nullptr || pEdge == nullptr || columns < 1 || rows < 1 ||
        edgeStep < columns || !cdcFractionBitsValid(fractionBits)) {
        cdcLogLine(site, kCdcLogError, "Error!! - Wrong parameters.\n");
        cdcLogLine(site, kLogLevel, "MsgOut: %d\n", CDC_BAD_PARAMETER);
        return CDC_BAD_PARAMETER;
    }
    // One hit row per column, -1 for none; the run logic and the left corner read back earlier
    // entries.
    CdcScopedBlock<int32_t> hitRows(static_cast<uint64_t>(columns));
    if (!hitRows) {
        cdcLogLine(site, kCdcLogError, "Error!! - Memory allocated. AllocatedSize=%u\n",
                   static_cast<unsigned>(columns * sizeof(int32_t)));
        cdcLogLine(site, kLogLevel, "MsgOut: %d\n", CDC_NO_MEMORY);
        return CDC_NO_MEMORY;
    }
    const CdcEdgeMapView map{pEdge, columns, rows, edgeStep};
    const int32_t slope = cdcFixedSlope(tangent, fractionBits);
    // Row of the bottom border line at column k: B's row plus the fixed-point skew offset of k's
    // distance from B's column.
    const auto expected = [&](int32_t k) {
        return int64_t{info->nBorderPos_B_Y} +
               cdcFixedOffset(int64_t{k} - info->nBorderPos_B_X, slope, fractionBits);
    };

    Corner left, right;
    int32_t run = 0;
    for (int32_t k = 0; k < columns; ++k) {
        const int64_t e = expected(k);
        // The window is [e - searchRange, e + searchRange), searched top down, so the topmost edge
        // row wins; a column with no hit keeps -1 and resets the run.
        hitRows.get()[k] = -1;
        for (int64_t row = e - searchRange; row < e + searchRange; ++row)
            if (map.Edge(k, row, edgeMask)) {
                hitRows.get()[k] = static_cast<int32_t>(row);
                break;
            }
        run = hitRows.get()[k] >= 0 ? run + 1 : 0;
        // Only runs longer than minRun count: with minRun 3 the fourth consecutive hit column is
        // the first that sets corners, with start = k - 3.
        if (run <= minRun)
            continue;
        const int32_t start = k - run + 1;
        // Only the first qualifying run sets left; right is overwritten at every later column of
        // every qualifying run.
        if (!left.found)
            left = Corner{true, start, hitRows.get()[start]};
        // The run grows on: its right corner moves with its end.
        right = k + 1 < columns ? Corner{true, k + 1, static_cast<int32_t>(expected(k + 1))}
                                : Corner{true, k, hitRows.get()[k]};
    }

    if (left.found) {
        // The left border's column projected along the skew to the corner's row; the corner wins
        // only when it lies further left, or when the left flag is still 0.
        const int64_t p =
            info->nBorderPos_L_X - cdcSkewStep(left.row - info->nBorderPos_L_Y, tangent);
        if (left.x < p || corners[kCdcBorderLeft] == 0) {
            // The corner's column moved along the skew back to the border's own row, which stays
            // unchanged.
            info->nBorderPos_L_X = left.x - cdcSkewStep(info->nBorderPos_L_Y - left.row, tangent);
            corners[kCdcBorderLeft] = 1;
        }
    }
    if (right.found) {
        // Mirror of the left side: the corner must lie further right than the projected border,
        // unless the right flag is still 0.
        const int64_t p =
            info->nBorderPos_R_X - cdcSkewStep(right.row - info->nBorderPos_R_Y, tangent);
        if (right.x > p || corners[kCdcBorderRight] == 0) {
            info->nBorderPos_R_X = right.x - cdcSkewStep(info->nBorderPos_R_Y - right.row, tangent);
            corners[kCdcBorderRight] = 1;
        }
    }
    cdcLogLine(site, kLogLevel, "MsgOut: %d\n", CDC_SUCCESS);
    return CDC_SUCCESS;
}
