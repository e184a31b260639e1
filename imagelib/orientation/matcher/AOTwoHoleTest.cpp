// AOTwoHoleTest - the two-hole test of a small g:
//
//   AOIs2HolesLittleCase_g_ViaInnerContourRelativePosition
//
// A candidate with exactly two holes passes when the line through the
// holes' gravity centres runs within about 45 degrees of the given
// direction (|cos| >= 0.707, either sense) and the given point lies no
// farther from either hole centre than the hole centres lie apart. Two
// holes with one centre give no line and fail. Nothing in the engine
// calls the test; it reads its arguments only.
#include "orientation/matcher/AOanalysis.h"

#include "frame/LFmath.h"

#include <cmath>

namespace {

constexpr double kLeastCosine = 0.707;

static_assert(sizeof(AOPContourPoint) == 2 * sizeof(int32_t), "contour points are x, y pairs");

// The gravity centre of a hole; false when the hole has no points.
bool HoleCentre(const AOPContour* pHole, double adCentre[2])
{
    return pHole != nullptr &&
           LFGetDoubleGravityCenterFromIntPointsArray(
               reinterpret_cast<const int32_t*>(pHole->points), pHole->pointCount, adCentre) > 0;
}

double SquaredDistance(const double a[2], const double b[2])
{
    const double dx = a[0] - b[0];
    const double dy = a[1] - b[1];
    return dx * dx + dy * dy;
}

}  // namespace

extern "C" int32_t AOIs2HolesLittleCase_g_ViaInnerContourRelativePosition(
    const AOPCharShape* pCandidate, const double adDirection[2], const double adPoint[2])
{
    if (pCandidate == nullptr || adDirection == nullptr || adPoint == nullptr)
        return 0;
    if (pCandidate->holeCount != 2 || (adDirection[0] == 0.0 && adDirection[1] == 0.0))
        return 0;
    double first[2], second[2];
    if (!HoleCentre(pCandidate->holes[0], first) || !HoleCentre(pCandidate->holes[1], second))
        return 0;
    const double apart = SquaredDistance(first, second);
    if (apart == 0.0)
        return 0;
    const double cosine =
        ((first[0] - second[0]) * adDirection[0] + (first[1] - second[1]) * adDirection[1]) /
        std::sqrt(apart);
    if (std::fabs(cosine) < kLeastCosine)
        return 0;
    if (SquaredDistance(adPoint, first) > apart)
        return 0;
    return SquaredDistance(adPoint, second) <= apart ? 1 : 0;
}
