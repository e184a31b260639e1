// LFmath - comparators, three-way extremes, gravity centres and the
// trigonometry in degrees (index in LFmath.h).
#include "frame/LFmath.h"

#include <climits>
#include <cmath>
#include <cstdint>

namespace {

// pi / 4, and the degrees it stands for.
constexpr double kQuarterPi = 0.7853981633974483;
// Radians computes degrees * (pi / 4) / 45, that is degrees * pi / 180; for 90 it gives about
// 1.5708.
constexpr double kQuarterPiDegrees = 45.0;

// The difference as an int; a difference beyond int keeps its sign.
int ClampedDifference(int64_t nDifference)
{
    // For CompareInts(INT_MIN, 1) the difference is -2147483649, which becomes INT_MIN: still
    // negative, where an int subtraction would overflow.
    if (nDifference > INT_MAX)
        return INT_MAX;
    if (nDifference < INT_MIN)
        return INT_MIN;
    return static_cast<int>(nDifference);
}

int CompareInts(const void* pA, const void* pB)
{
    // Both ints are widened to int64_t before subtracting, so the difference itself never
    // overflows.
    return ClampedDifference(int64_t{*static_cast<const int*>(pA)} - *static_cast<const int*>(pB));
}

int CompareBytes(const void* pA, const void* pB)
{
    // Both bytes promote to int, so the difference lies in -255..255 and needs no clamping.
    return *static_cast<const unsigned char*>(pA) - *static_cast<const unsigned char*>(pB);
}

// 1 when a is at or past b, else -1: equality is never reported, and an
// unordered (NaN) pair answers -1.
int DoubleOrder(double a, double b)
{
    return a >= b ? 1 : -1;
}

double Radians(double dDegrees)
{
    return (dDegrees * kQuarterPi) / kQuarterPiDegrees;
}

// For any list shorter than 2^32 points, the 64-bit sums hold the totals of int32_t coordinates
// without wrapping.
struct PointSums {
    int64_t nCount = 0;
    int64_t nSumX = 0;
    int64_t nSumY = 0;

    void Add(int32_t x, int32_t y)
    {
        ++nCount;
        nSumX += x;
        nSumY += y;
    }
};

PointSums SumList(const IntCoupleLink* pList)
{
    PointSums sums;
    for (const IntCoupleLink* p = pList; p != nullptr; p = p->next)
        sums.Add(p->x, p->y);
    return sums;
}

void StoreMean(const PointSums& sums, double adCenter[2])
{
    // Every caller passes at least one point, a non-null list or nCount > 0, so nCount is never 0
    // here.
    adCenter[0] = static_cast<double>(sums.nSumX) / static_cast<double>(sums.nCount);
    adCenter[1] = static_cast<double>(sums.nSumY) / static_cast<double>(sums.nCount);
}

}  // namespace

int ByteAscend(const void* pA, const void* pB)
{
    return CompareBytes(pA, pB);
}

int ByteDescend(const void* pA, const void* pB)
{
    // Swapping the arguments turns the ascending comparison into a descending one; the same holds
    // for the int and double pairs.
    return CompareBytes(pB, pA);
}

int IntAscend(const void* pA, const void* pB)
{
    return CompareInts(pA, pB);
}

int IntDescend(const void* pA, const void* pB)
{
    return CompareInts(pB, pA);
}

int DoubleAscend(const void* pA, const void* pB)
{
    // DoubleOrder never returns 0: equal values answer 1, so equal doubles are reported as
    // ordered.
    return DoubleOrder(*static_cast<const double*>(pA), *static_cast<const double*>(pB));
}

int DoubleDescend(const void* pA, const void* pB)
{
    return DoubleOrder(*static_cast<const double*>(pB), *static_cast<const double*>(pA));
}

int32_t LFMax3(int32_t a, int32_t b, int32_t c)
{
    const int32_t ab = a > b ? a : b;
    return ab > c ? ab : c;
}

int32_t LFMin3(int32_t a, int32_t b, int32_t c)
{
    const int32_t ab = a < b ? a : b;
    return ab < c ? ab : c;
}

int32_t LFGravityCenterInt(const IntCoupleLink* pList, int32_t alCenter[2])
{
    if (pList == nullptr || alCenter == nullptr)
        return SS_BADNIDATA;
    const PointSums sums = SumList(pList);
    // A mean of int32_t values is an int32_t value.
    alCenter[0] = static_cast<int32_t>(sums.nSumX / sums.nCount);
    alCenter[1] = static_cast<int32_t>(sums.nSumY / sums.nCount);
    // On success the result is the point count; on failure it is the error code.
    return static_cast<int32_t>(sums.nCount);
}

int32_t LFGetDoubleGravityCenterFromIntPointsLinkList(const IntCoupleLink* pList,
                                                      double adCenter[2])
{
    if (pList == nullptr || adCenter == nullptr)
        return SS_BADNIDATA;
    const PointSums sums = SumList(pList);
    StoreMean(sums, adCenter);
    return static_cast<int32_t>(sums.nCount);
}

int32_t LFGetDoubleGravityCenterFromIntPointsArray(const int32_t* pPoints, int32_t nCount,
                                                   double adCenter[2])
{
    if (pPoints == nullptr || adCenter == nullptr)
        return SS_BADNIDATA;
    if (nCount <= 0)
        return SS_ILLEGALDATA;
    PointSums sums;
    for (int32_t i = 0; i < nCount; ++i)
        sums.Add(pPoints[2 * i], pPoints[2 * i + 1]);
    StoreMean(sums, adCenter);
    return nCount;
}

double SinDegree(double dDegrees)
{
    return std::sin(Radians(dDegrees));
}

double CosDegree(double dDegrees)
{
    return std::cos(Radians(dDegrees));
}
