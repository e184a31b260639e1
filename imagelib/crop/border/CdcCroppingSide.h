// CdcCroppingSide - the left and right border searches.
//
//   cdcCroppingLeft    columns scanned from the left image side inward
//   cdcCroppingRight   its mirror from the right image side
//
// Each row of the searched range is turned by the skew (a fixed-point
// slope of fractionBits bits, offsets taken from the reference row); each
// column gathers the edge pixels of the turned rows in a window of
// `window` pixels reaching toward the image side, and the border is the
// first column whose evidence over the last `window` columns, plus the
// rotated-border profile near the image side, passes `threshold`. First a
// probe of the outer probeWidth columns tells a document touching the
// image side (border on the side itself). The border point is written to
// the CDCInfo's nBorderPos_L_* (R_*); `found` and `shadow` point at the
// caller's left (right) entries. Lengths are sample pixels, gap and
// extension inches; angle in degrees, tangent that of the turn.
//
// Results: CDC_SUCCESS, or the positive result of the shadow measurement
// (CDC_NO_SHADOW); CDC_BAD_PARAMETER before anything is written for a
// window below 1 or above 64, shadowRows below 1, fraction bits outside
// 1 .. 30, or a missing record, map or output; CDC_NO_MEMORY; a failing
// shadow measurement's result. No border is no failure: the preprocessing
// box, found 0.
#pragma once

#include "crop/records/CdcRecords.h"

#include <cstdint>

int cdcCroppingLeft(uint32_t edgeMask, uint32_t auxMask, CDCInfo* info, int32_t* found,
                    int32_t* shadow, int keepShadow, double angle, double tangent,
                    const int32_t* sideProfile, int fractionBits, float angleLimit, double gap,
                    double extension, int listSize, double probeRatio, int probeWidth,
                    int minProbeHits, int profileRange, int window, int shadowRows, int inset,
                    int threshold, int shadowEnd, int shadowBack, int shadowRun, int shadowSteps,
                    int shadowSum, int shadowStep, int shadowDrop);

int cdcCroppingRight(uint32_t edgeMask, uint32_t auxMask, CDCInfo* info, int32_t* found,
                     int32_t* shadow, int keepShadow, double angle, double tangent,
                     const int32_t* sideProfile, int fractionBits, float angleLimit, double gap,
                     double extension, int listSize, double probeRatio, int probeWidth,
                     int minProbeHits, int profileRange, int window, int shadowRows, int inset,
                     int threshold, int shadowEnd, int shadowBack, int shadowRun, int shadowSteps,
                     int shadowSum, int shadowStep, int shadowDrop);
