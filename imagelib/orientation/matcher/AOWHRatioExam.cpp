// AOWHRatioExam - the width-height exam: are the candidate's proportions,
// in its own upright frame, those of the reference?
//
//   AODoesPassWHRatioExam   up to seven trials, 1 at the first that passes
//   aoTurnedBoxPasses       one trial's box test (AOExamSteps.h)
//
// A trial takes one contour point (the start point, then the points 1, 2
// and 3 before and after it, the earlier one first), turns the whole
// contour about the origin so that the direction from the centre to that
// point lies along +y, and tests the turned contour's bounding box. The
// turn is (x, y) -> (x cos a - y sin a, x sin a + y cos a), a the angle in
// degrees between the direction and +y, negative for a direction to the
// left. The turned points are one tracked block under the exam's key,
// allocated on the first trial that gets it and released on every return.
// The box starts at zeros, so a trial without the block fails and the
// next trial asks for it again; a trial point on the centre has no
// direction and fails.
#include "orientation/matcher/AOExamSteps.h"
#include "orientation/matcher/AOanalysis.h"

#include "frame/ZTcontourTransforms.h"
#include "frame/ZTresources.h"

#include <algorithm>
#include <cmath>

namespace {

// The trial points, as offsets from the start point, in the order tried.
constexpr int32_t kTrialOffsets[] = {0, -1, 1, -2, 2, -3, 3};

constexpr double kQuarterPi = 0.7853981633974483;
constexpr double kQuarterPiDegrees = 45.0;
constexpr double kLeastSide = 2.0;      // turned box, each side at least
constexpr double kRatioUnit = 10000.0;  // ratios are 10000 x width / height

}  // namespace

bool aoTurnedBoxPasses(double dMinX, double dMaxX, double dMinY, double dMaxY, int32_t nRatioMin,
                       int32_t nRatioMax)
{
    const double width = dMaxX - dMinX;
    const double height = dMaxY - dMinY;
    return dMinX + kLeastSide <= dMaxX && dMinY + kLeastSide <= dMaxY &&
           nRatioMin * height <= kRatioUnit * width && kRatioUnit * width <= nRatioMax * height;
}

extern "C" int32_t AODoesPassWHRatioExam(const int32_t* pPoints, int32_t nPointCount,
                                         double adCentre[2], int32_t nStart,
                                         const AOCharRecord* pReference)
{
    const void* key = reinterpret_cast<const void*>(&AODoesPassWHRatioExam);
    if (pPoints == nullptr || nPointCount < 1 || adCentre == nullptr || pReference == nullptr)
        return ZTReleaseResourcesWhenExitFunction(0, key);
    aoResolveCentre(pPoints, nPointCount, adCentre);
    double* turned = nullptr;
    double minX = 0.0, maxX = 0.0, minY = 0.0, maxY = 0.0;
    for (const int32_t offset : kTrialOffsets) {
        const int32_t* p =
            pPoints + 2 * int64_t{aoWrapIndex(int64_t{nStart} + offset, nPointCount)};
        const double b = p[0] - adCentre[0];
        const double c = p[1] - adCentre[1];
        const double r = std::sqrt(b * b + c * c);
        if (r == 0.0)
            continue;
        const double theta =
            std::acos(std::clamp(c / r, -1.0, 1.0)) * kQuarterPiDegrees / kQuarterPi;
        const double turn = b >= 0.0 ? theta : -theta;
        if (ZTCWRotateIntPointsToDoublePointsViaAGivenAngle(pPoints, nPointCount, turn, &turned,
                                                            key) == ZT_OK)
            ZTGetBoundOfDoublePointsArray(turned, nPointCount, &minY, &maxY, &minX, &maxX);
        if (aoTurnedBoxPasses(minX, maxX, minY, maxY, pReference->whRatioMin,
                              pReference->whRatioMax))
            return ZTReleaseResourcesWhenExitFunction(1, key);
    }
    return ZTReleaseResourcesWhenExitFunction(0, key);
}
