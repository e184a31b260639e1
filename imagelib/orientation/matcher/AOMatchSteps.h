// AOMatchSteps - the matcher's angle steps on one accepted start point,
// on checked arguments:
//
//   aoStartAngle        the start direction's clockwise angle in degrees
//   aoLinePlausible     does a start angle agree with the text line?
//   aoLineCheckedStart  the start point, or a neighbour, that agrees with it
//   aoResultAngle       the match's angle, whole degrees 0..359
//
// Angles grow clockwise as seen on the page (y downwards). A start angle
// is measured from straight up when the reference's startDirFlag is 1,
// else from straight down; a point on the centre has none.
#pragma once

#include <cstdint>

// Latin matches agree with the line only along it or against it; the CJK
// slots also across it.
inline constexpr int32_t AO_LATIN_SLOT = 3;
inline constexpr double AO_NO_LINE_ANGLE = -1.0;

// *pAngle receives the angle of point nIndex about adCentre, in 0..360;
// false, *pAngle untouched, when the point lies on the centre.
bool aoStartAngle(const int32_t* pPoints, int32_t nIndex, const double adCentre[2],
                  uint8_t nStartDirFlag, double* pAngle);

// v = |trunc(dLineAngle + dAngle)|: plausible when v mod 180 is below 13
// or above 167, and in slots other than the Latin one also when v mod 90
// is below 13 or above 77.
bool aoLinePlausible(double dLineAngle, double dAngle, int32_t nSlot);

// The start point if its angle is plausible, else the point before it,
// else the point after it (indices taken round the contour), with its
// angle in *pAngle; -1 when none is. A point on the centre is never
// plausible. nStart in 0..nCount-1.
int32_t aoLineCheckedStart(const int32_t* pPoints, int32_t nCount, const double adCentre[2],
                           uint8_t nStartDirFlag, int32_t nSlot, double dLineAngle, int32_t nStart,
                           double* pAngle);

// Without a line (dLineAngle -1): trunc(angle + 0.5) mod 360. With one,
// the line gives the angle and the start angle only picks its quarter:
// w = trunc(angle + line + 720) mod 360 and the result (90 k - line) mod
// 360 (rounded half up for a fractional line), k = 1 for w in 45..134,
// 2 for 135..224, 3 for 225..314, else 0. Every modulo is a true one.
int32_t aoResultAngle(double dAngle, double dLineAngle);
