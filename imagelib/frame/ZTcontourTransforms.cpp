// ZTcontourTransforms - distance functions, rotation and bounds of point
// sets. A centre coordinate of -1 asks for the points' mean, taken with
// the gravity-centre helpers of LFmath.
#include "frame/ZTcontourTransforms.h"

#include "frame/LFmath.h"
#include "frame/ZToutputBlock.h"

#include <cmath>

namespace {

// A centre coordinate that asks for the mean.
constexpr double kComputeCentre = -1.0;

// Turns integer point sets into per-point distances from a centre, rotated double points, and
// bounds. Each distance function first fills in a centre given as -1 from the points. It then gets
// its output block through ZTProvideOutput under the caller's key and writes one double per point.
// The rotation writes two doubles per point, and the bounds function needs no block and writes
// four results.
bool NeedsMean(const double adCenter[2])
{
    return adCenter[0] == kComputeCentre || adCenter[1] == kComputeCentre;
}

// Euclidean distance from the centre: point (3, 4) with centre (0, 0) gives 5.
double Distance(int32_t x, int32_t y, const double adCenter[2])
{
    const double dx = x - adCenter[0];
    const double dy = y - adCenter[1];
    return std::sqrt(dx * dx + dy * dy);
}

// True when the list holds at least nCount nodes.
bool HoldsNodes(const IntCoupleLink* pNode, int nCount)
{
    // A count of 0 holds for any list, a null one included. The walk stops at the first null
    // before reading through it.
    for (int i = 0; i < nCount; ++i, pNode = pNode->next)
        if (pNode == nullptr)
            return false;
    return true;
}

}  // namespace

extern "C" {

int ZTGetDoubleDistanceFunctionFromIntPointsArray(const int32_t* pPoints, int nCount,
                                                  double adCenter[2], double** ppOutput,
                                                  const void* pKey)
{
    const int nCheck = ZTCheckCountedArguments(pPoints, nCount, ppOutput);
    if (nCheck != ZT_OK)
        return nCheck;
    if (adCenter == nullptr)
        return ZT_BAD_ARGUMENT;
    // The centre is filled in before the output is obtained, so the caller's array changes even
    // when that later step fails.
    if (NeedsMean(adCenter))
        LFGetDoubleGravityCenterFromIntPointsArray(pPoints, nCount, adCenter);
    const int nResult = ZTProvideOutput(ppOutput, static_cast<uint64_t>(nCount), pKey);
    if (nResult != ZT_OK)
        return nResult;
    // The 64-bit index keeps 2 * i + 1 from overflowing int for large counts.
    for (int64_t i = 0; i < nCount; ++i)
        (*ppOutput)[i] = Distance(pPoints[2 * i], pPoints[2 * i + 1], adCenter);
    return ZT_OK;
}

int ZTGetDoubleDistanceFunctionFromIntPointsLinkList(const IntCoupleLink* pFirst,
                                                     double adCenter[2], int* pnCount,
                                                     double** ppOutput, const void* pKey)
{
    if (ppOutput == nullptr || pnCount == nullptr || adCenter == nullptr)
        return ZT_BAD_ARGUMENT;
    // A computed centre replaces *pnCount with the helper's result; a null list gives 0 without
    // calling the helper.
    if (NeedsMean(adCenter))
        *pnCount =
            pFirst == nullptr ? 0 : LFGetDoubleGravityCenterFromIntPointsLinkList(pFirst, adCenter);
    const int nCount = *pnCount;
    // The count is checked against the list only after that, so a count longer than the list is
    // refused before any output is made.
    if (nCount < 0 || !HoldsNodes(pFirst, nCount))
        return ZT_BAD_ARGUMENT;
    // *ppOutput is set to NULL here even if it held a caller block.
    if (nCount == 0) {
        *ppOutput = nullptr;
        return ZT_OK;
    }
    const int nResult = ZTProvideOutput(ppOutput, static_cast<uint64_t>(nCount), pKey);
    if (nResult != ZT_OK)
        return nResult;
    const IntCoupleLink* pNode = pFirst;
    for (int i = 0; i < nCount; ++i, pNode = pNode->next)
        (*ppOutput)[i] = Distance(pNode->x, pNode->y, adCenter);
    return ZT_OK;
}

int ZTCWRotateIntPointsToDoublePointsViaAGivenAngle(const int32_t* pPoints, int nCount,
                                                    double dDegrees, double** ppOutput,
                                                    const void* pKey)
{
    const int nCheck = ZTCheckCountedArguments(pPoints, nCount, ppOutput);
    if (nCheck != ZT_OK)
        return nCheck;
    // Two doubles per point; the 64-bit product keeps 2 * nCount from overflowing.
    const int nResult = ZTProvideOutput(ppOutput, 2 * static_cast<uint64_t>(nCount), pKey);
    if (nResult != ZT_OK)
        return nResult;
    // An angle of 90 gives sin 1 and cos 0, so (1, 0) becomes (0, 1) and (0, 1) becomes (-1, 0).
    const double dSin = SinDegree(dDegrees);
    const double dCos = CosDegree(dDegrees);
    for (int64_t i = 0; i < 2 * int64_t{nCount}; i += 2) {
        const double x = pPoints[i];
        const double y = pPoints[i + 1];
        (*ppOutput)[i] = x * dCos - y * dSin;
        (*ppOutput)[i + 1] = x * dSin + y * dCos;
    }
    return ZT_OK;
}

int ZTGetBoundOfDoublePointsArray(const double* pPoints, int nCount, double* pMinY, double* pMaxY,
                                  double* pMinX, double* pMaxX)
{
    if (pPoints == nullptr || nCount <= 0 || pMinY == nullptr || pMaxY == nullptr ||
        pMinX == nullptr || pMaxX == nullptr)
        return ZT_BAD_ARGUMENT;
    // Starts from the first point, so a single point gives equal minimum and maximum. The else-if
    // is enough because a value below the minimum can never also exceed the maximum.
    double dMinX = pPoints[0], dMaxX = pPoints[0];
    double dMinY = pPoints[1], dMaxY = pPoints[1];
    for (int64_t i = 2; i < 2 * int64_t{nCount}; i += 2) {
        const double x = pPoints[i];
        const double y = pPoints[i + 1];
        if (y < dMinY)
            dMinY = y;
        else if (y > dMaxY)
            dMaxY = y;
        if (x < dMinX)
            dMinX = x;
        else if (x > dMaxX)
            dMaxX = x;
    }
    *pMinY = dMinY;
    *pMaxY = dMaxY;
    *pMinX = dMinX;
    *pMaxX = dMaxX;
    return ZT_OK;
}

}  // extern "C"
