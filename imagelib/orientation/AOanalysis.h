// AOanalysis - the character matcher's exams on one candidate contour.
//
//   AOGetTrueAngleFunctionDouble       cumulative polar angle of the points
//   AOGetNewAngleFunctionViaAKnownOneByChangingBasePoint
//                                      the same function begun at another point
//   AOScalingAndNormalizingTrueAngleFunction
//                                      resampled and quantised to signed bytes
//                                      (AOAngleFunction.cpp)
//   AODoesPassAngleFunctionExam        curve against a reference (AOAngleFunctionExam.cpp)
//   AODoesPassWHRatioExam              width-height ratio in the start
//                                      direction's frame (AOWHRatioExam.cpp)
//   AOIs2HolesLittleCase_g_ViaInnerContourRelativePosition
//                                      two holes along a direction (AOTwoHoleTest.cpp)
//
// A contour is pointCount int32 x, y pairs, closed (the point after the
// last is the first), image coordinates: x to the right, y downwards.
// Angles grow clockwise as seen on the page. A centre is two doubles; a
// centre with either coordinate -1 asks for the points' gravity centre,
// which is written back into the caller's array. Scratch blocks are
// tracked under the routine's own key (or the key a caller passes) and
// released before an exam returns. Results of the angle-function routines
// are the ZT codes of frame/ZTresources.h; the exams answer 1 or 0.
#pragma once

#include "orientation/AOrecords.h"

#include "lumenforge.h"

#include <cstdint>

extern "C" {

// One value a point, in radians: value k belongs to point (start + k) mod
// pointCount. Value 0 is 0 when startDirFlag is 1, else pi; each further
// value adds the turn, within -pi..pi, of the polar angle about the centre
// (0 straight up, clockwise) from the point before. A point on the centre
// keeps the polar angle of the nearest earlier point off it. *ppOutput is
// allocated (pointCount doubles under pKey) when NULL. ZT_BAD_ARGUMENT for
// a NULL output address, points or centre, or a negative count;
// ZT_EMPTY_INPUT for a count of 0; ZT_NO_MEMORY.
LF_API int32_t AOGetTrueAngleFunctionDouble(const int32_t* pPoints, int32_t nPointCount,
                                            double adCentre[2], double** ppOutput, int32_t nStart,
                                            int32_t nStartDirFlag, const void* pKey);

// The function begun at index nBase: output 0 is the old first value, the
// values from nBase on follow it shifted by (first - function[nBase]), and
// the part that wraps past the old end is lifted by the net turn (2 pi or
// 4 pi when the function rose or fell by more than pi / 4). nBase 0 copies.
// *ppOutput is allocated (nCount doubles under pKey) when NULL.
// ZT_BAD_ARGUMENT for a NULL output address or function, a count below 1
// or a base outside 0..nCount-1; ZT_NO_MEMORY.
LF_API int32_t AOGetNewAngleFunctionViaAKnownOneByChangingBasePoint(const double* pFunction,
                                                                    int32_t nCount, int32_t nBase,
                                                                    double** ppOutput,
                                                                    const void* pKey);

// nDestCount bytes from the closed sequence pValues: output i read at
// position i x nCount / nDestCount, linear between neighbours, across the
// step from the last value to the first corrected by 2 pi or 4 pi; equal
// counts take the values themselves. A value w becomes trunc(w / scale x
// max + 0.5) with the positive pair for w >= 0, else the negative pair,
// held within int32 and stored as its low byte. ZT_BAD_ARGUMENT for a
// NULL array or a count below 1.
LF_API int32_t AOScalingAndNormalizingTrueAngleFunction(int8_t* pDest, int32_t nDestCount,
                                                        double dPositiveScale, int8_t nPositiveMax,
                                                        double dNegativeScale, int8_t nNegativeMax,
                                                        const double* pValues, int32_t nCount);

// 1 when the contour's curve from nStart (or up to three points either
// side of it), seen from the centre or from the centre moved one step
// along the start direction either way, lies within the reference's
// curveLimit, else 0.
LF_API int32_t AODoesPassAngleFunctionExam(const int32_t* pPoints, int32_t nPointCount,
                                           double adCentre[2], int32_t nStart,
                                           const AOCharRecord* pReference);

// 1 when the contour, turned so that the direction from the centre to
// point nStart (or to one of the three points either side of it) points
// along +y, has a box at least 2 units on each side and a ratio
// 10000 x width / height within the reference's whRatioMin..whRatioMax,
// else 0.
LF_API int32_t AODoesPassWHRatioExam(const int32_t* pPoints, int32_t nPointCount,
                                     double adCentre[2], int32_t nStart,
                                     const AOCharRecord* pReference);

// 1 when the candidate has exactly two holes whose gravity centres lie
// along adDirection (|cos| >= 0.707) and adPoint lies within the distance
// between them of both, else 0.
LF_API int32_t AOIs2HolesLittleCase_g_ViaInnerContourRelativePosition(
    const AOPCharShape* pCandidate, const double adDirection[2], const double adPoint[2]);

}  // extern "C"
