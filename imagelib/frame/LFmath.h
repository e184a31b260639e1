// LFmath - the library's small maths unit.
//
//   ByteAscend ... DoubleDescend     sort comparators (lumenforge.h)
//   LFMax3, LFMin3                   three-way maximum and minimum (lumenforge.h)
//   LFGravityCenterInt               integer gravity centre of a list (lumenforge.h)
//   LFGetDoubleGravityCenterFromIntPointsLinkList
//   LFGetDoubleGravityCenterFromIntPointsArray
//                                    gravity centres in floating point
//   SinDegree, CosDegree             sine and cosine of degrees
//   LeastSquare                      straight-line fit (lumenforge.h, LFmathLeastSquare.cpp)
//
// Point lists are IntCoupleLink chains, point arrays consecutive int32_t
// x, y pairs; both belong to the caller.
#pragma once

#include "lumenforge.h"

#include <cstdint>

extern "C" {

// adCenter = (sum x / n, sum y / n) from integer sums; returns n, or
// SS_BADNIDATA when the list or adCenter is NULL.
int32_t LFGetDoubleGravityCenterFromIntPointsLinkList(const IntCoupleLink* pList,
                                                      double adCenter[2]);
// The same over nCount points of pPoints (x, y pairs); SS_BADNIDATA for a
// NULL array or adCenter, SS_ILLEGALDATA when nCount <= 0, else nCount.
int32_t LFGetDoubleGravityCenterFromIntPointsArray(const int32_t* pPoints, int32_t nCount,
                                                   double adCenter[2]);

// Angles in degrees, counter-clockwise.
double SinDegree(double dDegrees);
double CosDegree(double dDegrees);

}  // extern "C"
