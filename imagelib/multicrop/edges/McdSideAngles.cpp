// McdSideAngles - each side line's angle and how square the corners are,
// from the fitted slopes, for the choice of the document's angle.
//
// A line's angle is atan(-slope) folded into [-pi/4, pi/4], so that all
// four sides of a turned rectangle show about the same angle; a vertical
// line (kMcdVerticalSlope) folds to almost 0 and, like every angle below
// kMcdFlatAngle, becomes exactly 0. multi[k] is the product of the slopes
// of lines k and k + 1, near -1 at a square corner; a vertical line beside
// a nearly flat one counts as exactly -1.
#include "multicrop/edges/McdEdgeState.h"

#include <cmath>

namespace {

constexpr double kMcdFlatAngle = 0.001;
constexpr double kMcdNearlyFlatSlope = 0.006;
constexpr double kMcdQuarterPi = M_PI / 4;
constexpr double kMcdHalfPi = M_PI / 2;

bool mcdVerticalBesideFlat(double vertical, double flat)
{
    return vertical == kMcdVerticalSlope && std::fabs(flat) < kMcdNearlyFlatSlope;
}

}  // namespace

void mcdSideAngles(MCDEdgeState& s)
{
    for (int k = 0; k < kMcdSides; ++k) {
        double angle = std::atan(-s.slope[k]);
        if (angle > kMcdQuarterPi)
            angle -= kMcdHalfPi;
        else if (angle < -kMcdQuarterPi)
            angle += kMcdHalfPi;
        if (std::fabs(angle) < kMcdFlatAngle)
            angle = 0.0;
        s.theta[k] = angle;
    }
    for (int k = 0; k < kMcdSides; ++k) {
        const int n = (k + 1) % kMcdSides;
        if (mcdVerticalBesideFlat(s.slope[k], s.slope[n]) ||
            mcdVerticalBesideFlat(s.slope[n], s.slope[k]))
            s.multi[k] = -1.0;
        else
            s.multi[k] = s.slope[k] * s.slope[n];
    }
    for (int k = 0; k < kMcdSides; ++k)
        s.flag_theta_is_right[k] = 0;
}
