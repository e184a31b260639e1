// AOAngleFunction - a contour's true angle function and the signed-byte
// curve the character tables store.
//
//   AOGetTrueAngleFunctionDouble     the function from a start point
//   AOGetNewAngleFunctionViaAKnownOneByChangingBasePoint
//                                    the function begun at another point
//   AOScalingAndNormalizingTrueAngleFunction
//                                    resampling and quantisation
//   aoResolveCentre, aoTrueAngleFunction, aoMoveAngleFunctionBase,
//   aoResampleAngleFunction          the same on checked arguments (AOExamSteps.h)
//
// The polar angle of a point about the centre is measured from straight
// up and grows clockwise on the page (y downwards), in 0..2 pi. The
// function adds the turn from each point to the next, each turn taken
// into -pi..pi, so an outline that winds once round the centre gains
// 2 pi and one that does not (a C whose centre lies in its opening)
// returns near its start value. Resampling treats the function as closed
// and lifts the step from the last value back to the first by the net
// turn, so a winding outline's last samples do not fall back to 0.
#include "orientation/matcher/AOExamSteps.h"
#include "orientation/matcher/AOanalysis.h"

#include "frame/LFmath.h"
#include "frame/ZToutputBlock.h"
#include "frame/ZTresources.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kQuarterPi = kPi / 4;
constexpr double kTwoPi = 2 * kPi;
constexpr double kFourPi = 4 * kPi;
// Neighbouring values further apart than this straddle a wrap of 2 pi;
// further than kFourWrap, one of 4 pi.
constexpr double kTwoWrap = 5.497787143782138;    // 7 pi / 4
constexpr double kFourWrap = 11.780972450961723;  // 15 pi / 4

constexpr double kComputeCentre = -1.0;

// The polar angle of point p about the centre; false for a point on it.
bool PolarAngle(const int32_t* p, const double adCentre[2], double* pAngle)
{
    const double dx = p[0] - adCentre[0];
    const double dy = p[1] - adCentre[1];
    const double r = std::sqrt(dx * dx + dy * dy);
    if (r == 0.0)
        return false;
    const double theta = std::acos(std::clamp(-dy / r, -1.0, 1.0));
    *pAngle = dx >= 0.0 ? theta : kTwoPi - theta;
    return true;
}

// The net turn added to the part of a function that wraps past its end.
double WrapOffset(double first, double last, double diff)
{
    if (first > last + kQuarterPi) {  // fell by more than pi / 4
        if (last + kQuarterPi > first - kTwoPi)
            return diff - kTwoPi;
        if (last + kQuarterPi > first - kFourPi)
            return diff - kFourPi;
        return diff;
    }
    if (last > first + kQuarterPi) {  // rose by more than pi / 4
        if (first + kQuarterPi > last - kTwoPi)
            return diff + kTwoPi;
        if (first + kQuarterPi > last - kFourPi)
            return diff + kFourPi;
        return diff;
    }
    return diff;
}

// The value at weight t of nDestCount between left and right, the two
// neighbours of a closed function.
double Interpolate(double left, double right, int64_t t, int32_t nDestCount)
{
    const double leftWeight = static_cast<double>(nDestCount - t);
    const double rightWeight = static_cast<double>(t);
    const double d = left - right;
    if (std::fabs(d) <= kTwoWrap)
        return (left * leftWeight + right * rightWeight) / nDestCount;
    if (d > kTwoWrap) {  // right lies a wrap below: lift it
        const double lift = d >= kFourWrap ? kFourPi : kTwoPi;
        const double w = (left * leftWeight + (right + lift) * rightWeight) / nDestCount;
        return w >= kFourPi ? w - kFourPi : w;
    }
    // right lies a wrap above: the wrap comes off the weighted sum itself
    const double drop = d <= -kFourWrap ? kFourPi : kTwoPi;
    const double w = (left * leftWeight + right * rightWeight - drop) / nDestCount;
    return w < -kFourPi ? w + kFourPi : w;
}

// trunc(w / scale x max + 0.5) held within int32, its low byte as a
// signed byte. A NaN, which only a NaN input gives, becomes 0.
int8_t Quantise(double w, double dPositiveScale, int8_t nPositiveMax, double dNegativeScale,
                int8_t nNegativeMax)
{
    const bool negative = w < 0.0;
    const double q = std::trunc(w / (negative ? dNegativeScale : dPositiveScale) *
                                    (negative ? nNegativeMax : nPositiveMax) +
                                0.5);
    int32_t held = 0;
    if (q >= static_cast<double>(INT32_MAX))
        held = INT32_MAX;
    else if (q <= static_cast<double>(INT32_MIN))
        held = INT32_MIN;
    else if (!std::isnan(q))
        held = static_cast<int32_t>(q);
    return static_cast<int8_t>(static_cast<uint8_t>(held & 0xFF));
}

}  // namespace

void aoResolveCentre(const int32_t* pPoints, int32_t nCount, double adCentre[2])
{
    if (adCentre[0] == kComputeCentre || adCentre[1] == kComputeCentre)
        LFGetDoubleGravityCenterFromIntPointsArray(pPoints, nCount, adCentre);
}

void aoTrueAngleFunction(const int32_t* pPoints, int32_t nCount, const double adCentre[2],
                         int32_t nStart, int32_t nStartDirFlag, double* pOut)
{
    double value = nStartDirFlag == 1 ? 0.0 : kPi;
    pOut[0] = value;
    // The walk begins from the start point's polar angle, or from that of
    // the nearest earlier point off the centre; none when every point is
    // on it, and the function stays at its start value.
    double previous = 0.0;
    bool found = false;
    for (int32_t k = 0; k < nCount && !found; ++k)
        found = PolarAngle(pPoints + 2 * int64_t{aoWrapIndex(int64_t{nStart} - k, nCount)},
                           adCentre, &previous);
    for (int32_t k = 1; k < nCount; ++k) {
        double angle = previous;
        if (found)
            PolarAngle(pPoints + 2 * int64_t{aoWrapIndex(int64_t{nStart} + k, nCount)}, adCentre,
                       &angle);
        double turn = angle - previous;
        if (turn > kPi)
            turn -= kTwoPi;
        if (turn < -kPi)
            turn += kTwoPi;
        value += turn;
        pOut[k] = value;
        previous = angle;
    }
}

void aoMoveAngleFunctionBase(const double* pFunction, int32_t nCount, int32_t nBase, double* pOut)
{
    const double first = pFunction[0];
    const double diff = first - pFunction[nBase];
    const double offset = WrapOffset(first, pFunction[nCount - 1], diff);
    pOut[0] = first;
    for (int32_t k = 1; k < nCount - nBase; ++k)
        pOut[k] = pFunction[nBase + k] + diff;
    for (int32_t i = 0; i < nBase; ++i)
        pOut[nCount - nBase + i] = pFunction[i] + offset;
}

void aoResampleAngleFunction(int8_t* pDest, int32_t nDestCount, double dPositiveScale,
                             int8_t nPositiveMax, double dNegativeScale, int8_t nNegativeMax,
                             const double* pValues, int32_t nCount)
{
    for (int32_t i = 0; i < nDestCount; ++i) {
        double w;
        if (nCount == nDestCount) {
            w = pValues[i];
        } else {
            const int64_t position = int64_t{i} * nCount;
            const int64_t o = position / nDestCount;
            const double right = o == nCount - 1 ? pValues[0] : pValues[o + 1];
            w = Interpolate(pValues[o], right, position % nDestCount, nDestCount);
        }
        pDest[i] = Quantise(w, dPositiveScale, nPositiveMax, dNegativeScale, nNegativeMax);
    }
}

extern "C" {

int32_t AOGetTrueAngleFunctionDouble(const int32_t* pPoints, int32_t nPointCount,
                                     double adCentre[2], double** ppOutput, int32_t nStart,
                                     int32_t nStartDirFlag, const void* pKey)
{
    const int nCheck = ZTCheckCountedArguments(pPoints, nPointCount, ppOutput);
    if (nCheck != ZT_OK)
        return nCheck;
    if (adCentre == nullptr)
        return ZT_BAD_ARGUMENT;
    aoResolveCentre(pPoints, nPointCount, adCentre);
    if (ZTProvideOutput(ppOutput, static_cast<uint64_t>(nPointCount), pKey) != ZT_OK)
        return ZT_NO_MEMORY;
    aoTrueAngleFunction(pPoints, nPointCount, adCentre, aoWrapIndex(nStart, nPointCount),
                        nStartDirFlag, *ppOutput);
    return ZT_OK;
}

int32_t AOGetNewAngleFunctionViaAKnownOneByChangingBasePoint(const double* pFunction,
                                                             int32_t nCount, int32_t nBase,
                                                             double** ppOutput, const void* pKey)
{
    if (ppOutput == nullptr || pFunction == nullptr || nCount < 1 || nBase < 0 || nBase >= nCount)
        return ZT_BAD_ARGUMENT;
    if (ZTProvideOutput(ppOutput, static_cast<uint64_t>(nCount), pKey) != ZT_OK)
        return ZT_NO_MEMORY;
    aoMoveAngleFunctionBase(pFunction, nCount, nBase, *ppOutput);
    return ZT_OK;
}

int32_t AOScalingAndNormalizingTrueAngleFunction(int8_t* pDest, int32_t nDestCount,
                                                 double dPositiveScale, int8_t nPositiveMax,
                                                 double dNegativeScale, int8_t nNegativeMax,
                                                 const double* pValues, int32_t nCount)
{
    if (pDest == nullptr || pValues == nullptr || nDestCount < 1 || nCount < 1)
        return ZT_BAD_ARGUMENT;
    aoResampleAngleFunction(pDest, nDestCount, dPositiveScale, nPositiveMax, dNegativeScale,
                            nNegativeMax, pValues, nCount);
    return ZT_OK;
}

}  // extern "C"
