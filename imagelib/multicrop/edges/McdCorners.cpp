// McdCorners - the document's four corners from its side lines, and the
// check that they lie near the page.
//
//   mcdIntersectCorners   corner k where line k meets line k + 1 (mod 4)
//   mcdCornersInvalid     a corner far off the page or not a number
//
// Corners are numbered 0 top-right, 1 bottom-right, 2 bottom-left, 3
// top-left, and stored in the region's point_x, point_y from entry
// 4 x serial_num (page coordinates). A line at least kMcdSteepLine steep
// counts as vertical: its intercept is no y-axis intercept (a fitted
// vertical line holds its x, a rebuilt steep one its position across the
// turned frame), so a corner on it takes its x from one of the extreme
// points, chosen by the line's slope, and its y from the other line.
#include "multicrop/edges/McdEdgeState.h"

#include <cmath>

namespace {

constexpr double kMcdSteepLine = 130.0;
constexpr double kMcdOffPage = 1000.0;  // how far off the page a corner may lie

bool mcdVertical(double slope)
{
    return std::fabs(slope) >= kMcdSteepLine;
}

// A corner on a vertical line: the extreme point giving its x when the
// line's slope is exactly kMcdVerticalSlope, when it is negative, when it is
// positive, and the line giving its y.
struct McdVerticalCorner {
    int line;
    int whenMarked, whenNegative, whenPositive;
    int yLine;
};

// Per corner k, the row for line k and the row for line k + 1.
constexpr McdVerticalCorner kMcdVerticalCorners[kMcdSides][2] = {
    {{0, kMcdPt0, kMcdPt0, kMcdPt2_3, 1}, {1, kMcdPt1, kMcdPt1, kMcdPt2_0, 0}},
    {{1, kMcdPt1, kMcdPt2, kMcdPt2_1, 2}, {2, kMcdPt1, kMcdPt1, kMcdPt2_0, 1}},
    {{2, kMcdPt1, kMcdPt2, kMcdPt2_1, 3}, {3, kMcdPt3, kMcdPt3, kMcdPt2_2, 2}},
    {{3, kMcdPt3, kMcdPt0, kMcdPt2_3, 0}, {0, kMcdPt0, kMcdPt3, kMcdPt2_2, 3}},
};

}  // namespace

void mcdIntersectCorners(MCDEdgeState& s)
{
    const McdEdgeCall& c = s.call;
    const double* m = s.slope;
    const double* b = s.intercept;
    for (int k = 0; k < kMcdSides; ++k) {
        const int n = (k + 1) % kMcdSides;
        double x, y;
        if (!mcdVertical(m[k]) && !mcdVertical(m[n])) {
            x = (b[n] - b[k]) / (m[k] - m[n]);
            y = m[k] * x + b[k];
        } else {
            // Line k is tested first; line k + 1 only when line k is not vertical.
            const McdVerticalCorner& row = kMcdVerticalCorners[k][mcdVertical(m[k]) ? 0 : 1];
            const double lineSlope = m[row.line];
            const int point = lineSlope == kMcdVerticalSlope ? row.whenMarked
                              : lineSlope < 0.0              ? row.whenNegative
                                                             : row.whenPositive;
            x = s.PointX(point);
            y = m[row.yLine] * x + b[row.yLine];
        }
        c.point_x[4 * c.serial_num + k] = x;
        c.point_y[4 * c.serial_num + k] = y;
    }
}

bool mcdCornersInvalid(const MCDEdgeState& s)
{
    const McdEdgeCall& c = s.call;
    const double width = static_cast<uint32_t>(c.xsize);
    const double height = static_cast<uint32_t>(c.ysize);
    bool invalid = false;
    for (int k = 0; k < kMcdSides; ++k) {
        const double x = c.point_x[4 * c.serial_num + k];
        const double y = c.point_y[4 * c.serial_num + k];
        // Two identical lines meet nowhere in particular (0 / 0).
        if (std::isnan(x) || std::isnan(y))
            invalid = true;
        if (x < -kMcdOffPage || x > width + kMcdOffPage || y < -kMcdOffPage ||
            y > height + kMcdOffPage)
            invalid = true;
    }
    return invalid;
}
