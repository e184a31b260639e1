// AOAngleFunctionExam - the curve exam: does the candidate's outline, seen
// from its centre, turn like the reference's?
//
//   AODoesPassAngleFunctionExam   up to 21 trials, 1 at the first that passes
//   aoCurvePassesLimit            one trial's two-part test (AOExamSteps.h)
//
// A trial takes the angle function about one of three centres (the given
// one, then one step back and one step forward along the line to the
// start point, the step one unit along that line's longer axis), begins
// it up to three points before or after the start point, and compares its
// 64-byte curve with the reference's quarter by quarter. A trial passes
// when the total squared error is below curveLimit and the two worst
// quarters together below half of it, so an error concentrated in half of
// the outline fails even when its total is small. The angle function and
// its re-based copy are one tracked block each under the exam's key,
// allocated on the first trial and released on every return; a block that
// cannot be had fails the exam.
#include "orientation/matcher/AOExamSteps.h"
#include "orientation/matcher/AOanalysis.h"

#include "frame/ZToutputBlock.h"
#include "frame/ZTresources.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

constexpr int32_t kCentres = 3;     // the given centre, one step back, one forward
constexpr int32_t kShiftReach = 3;  // start points tried either side of the start
constexpr int32_t kQuarters = 4;
constexpr int32_t kQuarterSize = AO_CURVE_SAMPLES / kQuarters;

}  // namespace

bool aoCurvePassesLimit(const int8_t* pReference, const int8_t* pCurve, int32_t nLimit)
{
    int32_t sums[kQuarters] = {};
    for (int32_t i = 0; i < AO_CURVE_SAMPLES; ++i) {
        const int32_t d = int32_t{pReference[i]} - pCurve[i];
        sums[i / kQuarterSize] += d * d;
    }
    const int32_t total = sums[0] + sums[1] + sums[2] + sums[3];
    std::partial_sort(sums, sums + 2, sums + kQuarters, std::greater<int32_t>());
    return total < nLimit && sums[0] + sums[1] < nLimit / 2;
}

extern "C" int32_t AODoesPassAngleFunctionExam(const int32_t* pPoints, int32_t nPointCount,
                                               double adCentre[2], int32_t nStart,
                                               const AOCharRecord* pReference)
{
    const void* key = reinterpret_cast<const void*>(&AODoesPassAngleFunctionExam);
    if (pPoints == nullptr || nPointCount < 1 || adCentre == nullptr || pReference == nullptr)
        return ZTReleaseResourcesWhenExitFunction(0, key);
    aoResolveCentre(pPoints, nPointCount, adCentre);
    const int32_t start = aoWrapIndex(nStart, nPointCount);
    double* angles = nullptr;
    double* moved = nullptr;
    for (int32_t pass = 0; pass < kCentres; ++pass) {
        double centre[2] = {adCentre[0], adCentre[1]};
        if (pass > 0) {
            const double dx = pPoints[2 * int64_t{start}] - adCentre[0];
            const double dy = pPoints[2 * int64_t{start} + 1] - adCentre[1];
            if (dx == 0.0 && dy == 0.0)  // no start direction to move along
                return ZTReleaseResourcesWhenExitFunction(0, key);
            const bool alongX = std::fabs(dx) >= std::fabs(dy);
            const double stepX = alongX ? 1.0 : dx / dy;
            const double stepY = alongX ? dy / dx : 1.0;
            const double sign = pass == 1 ? -1.0 : 1.0;
            centre[0] += sign * stepX;
            centre[1] += sign * stepY;
        }
        if (ZTProvideOutput(&angles, static_cast<uint64_t>(nPointCount), key) != ZT_OK ||
            ZTProvideOutput(&moved, static_cast<uint64_t>(nPointCount), key) != ZT_OK)
            return ZTReleaseResourcesWhenExitFunction(0, key);
        aoTrueAngleFunction(pPoints, nPointCount, centre, start, pReference->startDirFlag, angles);
        for (int32_t shift = -kShiftReach; shift <= kShiftReach; ++shift) {
            aoMoveAngleFunctionBase(angles, nPointCount,
                                    aoWrapIndex(int64_t{nPointCount} + shift, nPointCount), moved);
            int8_t curve[AO_CURVE_SAMPLES];
            aoResampleAngleFunction(curve, AO_CURVE_SAMPLES, AO_CURVE_SCALE, AO_CURVE_MAX,
                                    AO_CURVE_SCALE, AO_CURVE_MAX, moved, nPointCount);
            if (aoCurvePassesLimit(pReference->curve, curve, pReference->curveLimit))
                return ZTReleaseResourcesWhenExitFunction(1, key);
        }
    }
    return ZTReleaseResourcesWhenExitFunction(0, key);
}
