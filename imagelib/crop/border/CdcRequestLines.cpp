// Method: the lower corner is where the side border meets the bottom
// border, both drawn through their border points with the document's skew.
// The points are first pushed outward (the bottom point 25 pixels along
// the bottom away from the corner side and 25 lines down, the side point
// 10 pixels out), so the corner errs low rather than be cut.
#include "crop/border/CdcRequestLines.h"

#include "crop/records/CdcFixedPoint.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kBottomPush = 25;
constexpr int kSidePush = 10;

}  // namespace

void cdcFindBottomCorner(const CDCInfo* info, double angle, int* requestLines, int width,
                         int height)
{
    if (requestLines == nullptr)
        return;
    *requestLines = 0;
    if (info == nullptr || std::abs(angle) < kCdcCornerLeastAngle)
        return;
    // f: rows a column along the top and bottom borders; the side borders
    // run -f columns a row.
    const double f = std::tan(cdcRadians(-angle));
    double bottomX, sideX, sideY;
    if (angle > 0) {
        bottomX = std::min<int64_t>(int64_t{info->nBorderPos_B_X} + kBottomPush, width - 1);
        sideX = std::max<int64_t>(int64_t{info->nBorderPos_L_X} - kSidePush, 0);
        sideY = info->nBorderPos_L_Y;
    } else {
        bottomX = std::max<int64_t>(int64_t{info->nBorderPos_B_X} - kBottomPush, 0);
        sideX = std::min<int64_t>(int64_t{info->nBorderPos_R_X} + kSidePush, width - 1);
        sideY = info->nBorderPos_R_Y;
    }
    const double bottomY =
        std::min<int64_t>(int64_t{info->nBorderPos_B_Y} + kBottomPush, height - 1);
    // Side line x = sideX - f (y - sideY); bottom line y = bottomY + f (x - bottomX).
    const double x = (sideX - f * (bottomY - sideY) + f * f * bottomX) / (1.0 + f * f);
    const double y = bottomY + f * (x - bottomX);
    const auto row = static_cast<int64_t>(y);
    if (row > height)
        *requestLines = static_cast<int>(row - height + 2);
}
