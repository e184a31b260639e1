// AOMatchSteps - the angle of an accepted match, from the direction of its
// start point about the candidate's centre and the block's text line.
//
//   aoStartAngle, aoLinePlausible, aoLineCheckedStart, aoResultAngle
//
// The arithmetic stays in double up to the final angle in 0..359, so an
// odd line angle (huge, infinite or not a number) is rejected or wrapped
// instead of overflowing an integer conversion; for the driver's whole
// degrees 0..359 it is the integer rule.
#include "orientation/matcher/AOMatchSteps.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kQuarterPi = 0.7853981633974483;
constexpr double kQuarterPiDegrees = 45.0;
constexpr double kFullTurn = 360.0;
constexpr double kHalfTurn = 180.0;
constexpr double kQuarterTurn = 90.0;
constexpr double kLineTolerance = 13.0;  // within 12 whole degrees of the line

// x mod m in 0..m for any sign of x (m > 0).
double TrueModulo(double x, double m)
{
    const double r = std::fmod(x, m);
    return r < 0.0 ? r + m : r;
}

// Within 12 whole degrees of a multiple of the period.
bool NearMultiple(double v, double period)
{
    const double r = std::fmod(v, period);
    return r < kLineTolerance || r > period - kLineTolerance;
}

}  // namespace

bool aoStartAngle(const int32_t* pPoints, int32_t nIndex, const double adCentre[2],
                  uint8_t nStartDirFlag, double* pAngle)
{
    const int32_t* p = pPoints + 2 * int64_t{nIndex};
    const double dx = p[0] - adCentre[0];
    const double dy = p[1] - adCentre[1];
    const double r = std::sqrt(dx * dx + dy * dy);
    if (r == 0.0)
        return false;
    const bool fromUp = nStartDirFlag == 1;
    const double cosine = std::clamp((fromUp ? -dy : dy) / r, -1.0, 1.0);
    const double q = std::acos(cosine) * kQuarterPiDegrees / kQuarterPi;
    const bool otherSide = fromUp ? p[0] < adCentre[0] : p[0] > adCentre[0];
    *pAngle = otherSide ? kFullTurn - q : q;
    return true;
}

bool aoLinePlausible(double dLineAngle, double dAngle, int32_t nSlot)
{
    const double v = std::fabs(std::trunc(dLineAngle + dAngle));
    if (NearMultiple(v, kHalfTurn))
        return true;
    return nSlot != AO_LATIN_SLOT && NearMultiple(v, kQuarterTurn);
}

int32_t aoLineCheckedStart(const int32_t* pPoints, int32_t nCount, const double adCentre[2],
                           uint8_t nStartDirFlag, int32_t nSlot, double dLineAngle, int32_t nStart,
                           double* pAngle)
{
    const int32_t tries[] = {nStart, nStart == 0 ? nCount - 1 : nStart - 1,
                             nStart == nCount - 1 ? 0 : nStart + 1};
    for (const int32_t index : tries) {
        double angle = 0.0;
        if (aoStartAngle(pPoints, index, adCentre, nStartDirFlag, &angle) &&
            aoLinePlausible(dLineAngle, angle, nSlot)) {
            *pAngle = angle;
            return index;
        }
    }
    return -1;
}

int32_t aoResultAngle(double dAngle, double dLineAngle)
{
    if (dLineAngle == AO_NO_LINE_ANGLE)
        return static_cast<int32_t>(TrueModulo(std::trunc(dAngle + 0.5), kFullTurn));
    const double w = TrueModulo(std::trunc(dAngle + dLineAngle + 2 * kFullTurn), kFullTurn);
    double b = kFullTurn;
    if (w >= 45 && w <= 134)
        b = kFullTurn + kQuarterTurn;
    else if (w >= 135 && w <= 224)
        b = kFullTurn + kHalfTurn;
    else if (w >= 225 && w <= 314)
        b = kFullTurn + kHalfTurn + kQuarterTurn;
    return static_cast<int32_t>(TrueModulo(std::trunc(b + 0.5 - dLineAngle), kFullTurn));
}
