// AOExamSteps - the steps the exams share with the exported routines of
// AOanalysis.h, on arguments already checked:
//
//   aoWrapIndex                 an index taken into 0..n-1
//   aoResolveCentre             the -1 centre convention
//   aoTrueAngleFunction         the angle function about a known centre
//   aoMoveAngleFunctionBase     the function begun at another point
//   aoResampleAngleFunction     resampled and quantised to signed bytes
//   aoCurvePassesLimit          one curve trial's two-part test
//   aoTurnedBoxPasses           one width-height trial's box test
//
// The exams call these rather than the exports so that a pass's centre is
// used as it is: a moved centre that happens to lie at -1 is a centre,
// not a request for the gravity centre.
#pragma once

#include "orientation/records/AORecords.h"

#include <cstdint>

// The curve: 64 samples, +-4 pi mapped to +-127.
inline constexpr int32_t AO_CURVE_SAMPLES = 64;
inline constexpr double AO_CURVE_SCALE = 12.566370614359172;  // 4 pi
inline constexpr int8_t AO_CURVE_MAX = 127;

// i mod n in 0..n-1 for any sign of i; n > 0.
inline int32_t aoWrapIndex(int64_t i, int32_t n)
{
    const int64_t r = i % n;
    return static_cast<int32_t>(r < 0 ? r + n : r);
}

// Replaces adCentre by the gravity centre of the points when either
// coordinate is -1. nCount > 0.
void aoResolveCentre(const int32_t* pPoints, int32_t nCount, double adCentre[2]);

// pOut receives nCount values; nStart in 0..nCount-1, nCount > 0.
void aoTrueAngleFunction(const int32_t* pPoints, int32_t nCount, const double adCentre[2],
                         int32_t nStart, int32_t nStartDirFlag, double* pOut);

// pOut (nCount values, not pFunction) receives the function begun at
// nBase in 0..nCount-1.
void aoMoveAngleFunctionBase(const double* pFunction, int32_t nCount, int32_t nBase, double* pOut);

// Both counts > 0.
void aoResampleAngleFunction(int8_t* pDest, int32_t nDestCount, double dPositiveScale,
                             int8_t nPositiveMax, double dNegativeScale, int8_t nNegativeMax,
                             const double* pValues, int32_t nCount);

// The four quarter sums of (reference - curve)^2 over the 64 bytes: true
// when their total is below nLimit and the two largest together below
// nLimit / 2.
bool aoCurvePassesLimit(const int8_t* pReference, const int8_t* pCurve, int32_t nLimit);

// A turned contour's box: true when each side is at least 2 and
// nRatioMin x H <= 10000 x W <= nRatioMax x H.
bool aoTurnedBoxPasses(double dMinX, double dMaxX, double dMinY, double dMaxY, int32_t nRatioMin,
                       int32_t nRatioMax);
