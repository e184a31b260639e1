// Method: with a long end-of-page gap the strip may already hold the next
// document's leading edge, or a skewed document's side may run on into the
// gap. Beyond 0.35 inch of gap the side border nearest the lower corner is
// extended down and everything outside it erased (only when the skew is
// steeper than the gap can explain), and the gap's bottom rows are erased
// below the first quiet band found above them, along the skew.
#include "crop/border/CdcBottomCleaning.h"

#include "crop/records/CdcFixedPoint.h"
#include "crop/strip/CdcEdgeErase.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kDegreesPerRadian = 57.2957805;

int32_t Trunc(double x)
{
    return static_cast<int32_t>(x);
}

}  // namespace

void cdcCleanBeforeBottom(CDCInfo& info, double gap, bool pageMode, double angle, double tangent)
{
    const int32_t W = info.SampleWidth;
    const int32_t H = info.SampleHeight;
    const int32_t R = info.SampleResolution;
    const int32_t step = info.nEdgeWidthStep;
    uint8_t* map = info.pEdgeOrigin;
    gap = std::max(gap, 0.0);
    constexpr double kGapBeyond = 0.35;  // inch of the gap that is not searched for edges

    if (!pageMode && gap > 0.2) {
        const double limit = cdcRound((gap - kGapBeyond) * R) < 1
                                 ? 1.0
                                 : std::atan((gap - kGapBeyond) * R / W) * kDegreesPerRadian;
        const int32_t below = cdcRound(kGapBeyond * R);
        if (angle > limit)
            cdcRemoveEdgeSide(map, W, H, step, angle, info.nBorderPos_L_X,
                              info.nBorderPos_L_Y + below);
        else if (angle < -limit)
            cdcRemoveEdgeSide(map, W, H, step, angle, info.nBorderPos_R_X,
                              info.nBorderPos_R_Y + below);
    }

    const int32_t bottomRows = cdcRound(R * gap);
    int32_t offset = 0;
    if (cdcRound(3.0 * R) < W / 2) {
        // Where the side border nearest the lower corner meets the last line.
        const double slope = -tangent;  // columns a row along the side borders
        if (angle > 0) {
            const double x = info.nBorderPos_L_X + (H - 1.0 - info.nBorderPos_L_Y) * slope;
            offset = Trunc(std::min<double>(R, std::max(0.0, x - W / 2)));
        } else if (angle < 0) {
            const double x = info.nBorderPos_R_X + (H - 1.0 - info.nBorderPos_R_Y) * slope;
            offset = Trunc(std::max<double>(-R, std::min(0.0, x - W / 2)));
        }
    }
    int32_t rowsToClean = 0;
    if (pageMode)
        rowsToClean = bottomRows;
    else if (gap > 0.4)
        rowsToClean = cdcRound(R * (gap - kGapBeyond));
    if (rowsToClean >= 1) {
        const int32_t band = std::min(cdcRound(0.3 * R), bottomRows - 1);
        cdcSeekAndRemoveEdgeBottom(map, W, H, step, angle, W / 2 + offset, H - rowsToClean,
                                   bottomRows, 12, band, std::min(band, 4), 4);
    }
}
