// ZTcontourTransforms - a contour's point set turned into the sequences the
// orientation engine compares.
//
//   ZTGetDoubleDistanceFunctionFromIntPointsArray    distance of each point
//   ZTGetDoubleDistanceFunctionFromIntPointsLinkList   from a centre
//   ZTScalingSampleNumberDouble         closed-sequence resampling (ZTresampling.cpp)
//   ZTCWRotateIntPointsToDoublePointsViaAGivenAngle   rotation in degrees
//   ZTGetBoundOfDoublePointsArray       bounds of double points
//
// Integer points are consecutive int32_t x, y pairs, double points
// consecutive double x, y pairs. An output argument points at the output
// pointer: when that holds NULL a zero-filled block is allocated under the
// caller's key (ZToutputBlock.h), otherwise the caller's block must hold
// the result. Results are the ZT codes of ZTresources.h.
#pragma once

#include "frame/ZTresources.h"

#include <cstdint>

extern "C" {

// One distance sqrt((x - cx)^2 + (y - cy)^2) per point. When adCenter's x
// or y is -1 it is replaced, in the caller's array, by the points' mean.
int ZTGetDoubleDistanceFunctionFromIntPointsArray(const int32_t* pPoints, int nCount,
                                                  double adCenter[2], double** ppOutput,
                                                  const void* pKey);
// The same for the first *pnCount nodes of the list. A computed centre
// also sets *pnCount to the number of nodes. A count of 0 sets *ppOutput
// to NULL; a count beyond the list is ZT_BAD_ARGUMENT.
LF_API int ZTGetDoubleDistanceFunctionFromIntPointsLinkList(const IntCoupleLink* pFirst,
                                                            double adCenter[2], int* pnCount,
                                                            double** ppOutput, const void* pKey);

// Resamples the closed sequence pSource (nSourceCount values) to
// nDestinationCount values read at exact positions i x S / D, then scales
// them so that the largest becomes nPeak. An all-zero result stays as
// resampled.
int ZTScalingSampleNumberDouble(double* pDestination, int nDestinationCount, int nPeak,
                                const double* pSource, int nSourceCount);

// (x, y) becomes (x cos a - y sin a, x sin a + y cos a), a in degrees.
int ZTCWRotateIntPointsToDoublePointsViaAGivenAngle(const int32_t* pPoints, int nCount,
                                                    double dDegrees, double** ppOutput,
                                                    const void* pKey);

int ZTGetBoundOfDoublePointsArray(const double* pPoints, int nCount, double* pMinY, double* pMaxY,
                                  double* pMinX, double* pMaxX);

}  // extern "C"
