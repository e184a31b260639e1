// McdLineRebuild - the four side lines replaced by a rectangle turned by the
// chosen angle.
//
//   mcdRebuildLines   slopes from the angle, each side placed through one
//                     of its extreme points
//
// Slopes: t = tan(angle) is the slope of a side along the angle's direction
// and -1/t that of a side across it. The first flagged side tells which
// pair is which: its fitted slope is steep when it exceeds |t| by 0.04 or
// more, and the sign of t is chosen so that its rebuilt slope keeps the
// sign of the fitted one.
//
// Intercepts (page coordinates; v(p) = y - slope x of a point p): at a
// small tilt (0.002 < |angle| < 0.026) each side takes the outermost v over
// the points at and next to it. Otherwise each side takes one of three
// candidate points, chosen by MCDFindBestEdge on their distances to the
// opposite side with a tolerance of 2 mm: by v for a line with |slope| <
// 130, by x for a steeper one, whose intercept is the point's position
// across the turned frame, x cos(angle) - y sin(angle), and which takes the
// midpoint with a second candidate lying 6 to 9 pixels from the first.
#include "multicrop/edges/McdEdgeState.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr double kMcdSteepExcess = 0.04;  // a fitted slope this far above |t| is steep
constexpr double kMcdSmallTiltLow = 0.002;
constexpr double kMcdSmallTiltHigh = 0.026;
constexpr double kMcdSteepLine = 130.0;  // lines at least this steep are placed by x
constexpr double kMcdEdgeToleranceMm = 2.0;
constexpr int32_t kMcdMidpointLow = 6;  // a second candidate this far off gives the midpoint
constexpr int32_t kMcdMidpointHigh = 9;

// Candidate points of each side at a small tilt, and whether the side takes
// the smallest v (else the largest).
struct McdSmallTiltSide {
    int points[5];
    int count;
    bool smallest;
};
constexpr McdSmallTiltSide kMcdSmallTilt[kMcdSides] = {
    {{kMcdPt3, kMcdPt2_3, kMcdPt2_0, kMcdPt0}, 4, true},
    {{kMcdPt0, kMcdPt2_0, kMcdPt2_1, kMcdPt1}, 4, true},
    {{kMcdPt2, kMcdPt2_2, kMcdPt2_1}, 3, false},
    {{kMcdPt1, kMcdPt2_1, kMcdPt3, kMcdPt2_3, kMcdPt2_2}, 5, false},
};

int mcdPrevious(int side)
{
    return (side + kMcdSides - 1) % kMcdSides;
}
int mcdOpposite(int side)
{
    return (side + 2) % kMcdSides;
}

double mcdV(const MCDEdgeState& s, int side, int point)
{
    return s.PointY(point) - s.slope[side] * s.PointX(point);
}

// The first of the three candidates whose distance MCDFindBestEdge returns.
int mcdBestCandidate(const int32_t distance[3], int32_t tolerance)
{
    const int32_t best = MCDFindBestEdge(distance[0], distance[1], distance[2], tolerance);
    int chosen = 0;
    while (chosen < 2 && distance[chosen] != best)
        ++chosen;
    return chosen;
}

double mcdBestEdgeIntercept(const MCDEdgeState& s, int side, double angle, int32_t tolerance)
{
    const int before = mcdPrevious(side);
    int32_t distance[3];
    if (std::fabs(s.slope[side]) < kMcdSteepLine) {
        // pt[k], pt2[k] and pt2[k - 1], against the first point of the
        // opposite side.
        const int candidates[3] = {2 * side, 2 * side + 1, 2 * before + 1};
        const double opposite = mcdV(s, side, 2 * mcdOpposite(side));
        for (int j = 0; j < 3; ++j)
            distance[j] = static_cast<int32_t>(std::fabs(mcdV(s, side, candidates[j]) - opposite));
        return mcdV(s, side, candidates[mcdBestCandidate(distance, tolerance)]);
    }

    // The vertical sides take pt[k], pt2[k], pt2[k - 1]; the horizontal
    // ones pt[k], pt[k - 1], pt2[k - 1].
    const bool vertical = side % 2 == 1;
    const int candidates[3] = {2 * side, vertical ? 2 * side + 1 : 2 * before, 2 * before + 1};
    const int32_t oppositeX = s.pt_x[mcdOpposite(side)];
    for (int j = 0; j < 3; ++j)
        distance[j] = static_cast<int32_t>(
            std::llabs(static_cast<int64_t>(s.PointX(candidates[j])) - oppositeX));
    const int chosen = mcdBestCandidate(distance, tolerance);
    double x = s.PointX(candidates[chosen]);
    double y = s.PointY(candidates[chosen]);
    for (int j = 0; j < 3; ++j) {
        if (j == chosen)
            continue;
        const int64_t apart = std::llabs(static_cast<int64_t>(distance[j]) - distance[chosen]);
        if (apart >= kMcdMidpointLow && apart <= kMcdMidpointHigh) {
            x = 0.5 * (x + s.PointX(candidates[j]));
            y = 0.5 * (y + s.PointY(candidates[j]));
            break;
        }
    }
    return x * std::cos(angle) + y * std::sin(-angle);
}

}  // namespace

void mcdRebuildLines(MCDEdgeState& s, double angle)
{
    const double t = std::tan(angle);
    // The reference side: the first flagged one (the choice always flags one).
    int reference = 0;
    while (reference < kMcdSides - 1 && s.flag_theta_is_right[reference] != 1)
        ++reference;
    const double fitted = s.slope[reference];
    const bool sameSign = (fitted > 0.0 && t > 0.0) || (fitted < 0.0 && t < 0.0);
    double own, other;  // the slopes of the reference side's pair and of the other pair
    if (std::fabs(fitted) - std::fabs(t) >= kMcdSteepExcess) {
        const double along = sameSign ? -t : t;
        own = -1.0 / along;
        other = along;
    } else {
        const double along = sameSign ? t : -t;
        own = along;
        other = -1.0 / along;
    }
    for (int k = 0; k < kMcdSides; ++k)
        s.slope[k] = k % 2 == reference % 2 ? own : other;

    s.call.theta[s.call.serial_num] = angle;

    if (std::fabs(angle) > kMcdSmallTiltLow && std::fabs(angle) < kMcdSmallTiltHigh) {
        for (int k = 0; k < kMcdSides; ++k) {
            const McdSmallTiltSide& side = kMcdSmallTilt[k];
            double v = mcdV(s, k, side.points[0]);
            for (int j = 1; j < side.count; ++j) {
                const double w = mcdV(s, k, side.points[j]);
                v = side.smallest ? std::min(v, w) : std::max(v, w);
            }
            s.intercept[k] = v;
        }
    } else {
        const auto tolerance =
            static_cast<int32_t>(s.call.resolution_Y * kMcdEdgeToleranceMm / 25.4);
        for (int k = 0; k < kMcdSides; ++k)
            s.intercept[k] = mcdBestEdgeIntercept(s, k, angle, tolerance);
    }
    s.flag_use_lines = 1;
}
