// CdcCroppingTopBottom - the top and bottom border searches.
//
//   cdcCroppingTop      rows scanned downward from above the sample
//   cdcCroppingBottom   rows scanned upward from below the strip end
//
// Each row is turned by the skew about the middle column (fixed-point
// slope of fractionBits bits). A row's weight is its number of edge pixels
// (the top adds 0.4 of those in the central inch); the border is the first
// row whose weights over the last windowRows rows, plus the rotated-border
// profile near the image side, pass windowHits, or whose edge pixels over
// the last 2 x shadowRows rows pass totalHits (then moved back to the
// oldest strong row, without a shadow measurement). With detectCorner the
// ends of the edge run along the border row are settled as corners
// (CdcBorderCorner.h) and may move the side borders. `found` and `shadows`
// are the caller's four-entry records (top, left, right, bottom). Lengths
// are sample pixels; gap and extension inches.
//
// The top search on a continued page in page mode (lookAbove) first looks
// at the turned rows above the sample: edge pixels there disarm it until a
// row whose window sum is at most rowHits. The bottom border is refused
// when it lies within 0.8 inch of the top border point.
//
// Results: CDC_SUCCESS, or the positive result of the last shadow
// measurement (CDC_NO_SHADOW); CDC_BAD_PARAMETER before anything is
// written for windowRows, avgRows or shadowRows below 1, shadowRows above
// 128, windowRows above 2 x shadowRows, fraction bits outside 1 .. 30, or a
// missing record, map or output; CDC_NO_MEMORY; a failing shadow
// measurement's result. No border is no failure: the preprocessing box.
#pragma once

#include "crop/records/CdcRecords.h"

#include <cstdint>

int cdcCroppingTop(uint32_t edgeMask, CDCInfo* info, int32_t* found, int32_t* shadows,
                   int lookAbove, int keepShadow, int detectCorner, int detectHorizontal,
                   double cosine, double tangent, const int32_t* profile, int fractionBits,
                   int listSize, int profileRange, int rowsAbove, int avgRows, int windowRows,
                   int rowStep, int windowHits, int cornerRun, int rowHits, int shadowRows,
                   int totalHits, int cornerLimit, int shadowEnd, int lrBack, int tbBack, int rows4,
                   int cornerTolerance, int span5, int edge15, int shadowRun, int runMax,
                   int shadowSteps, int sumLow, int sumHigh, int step, int drop, int prevLimit);

int cdcCroppingBottom(uint32_t edgeMask, CDCInfo* info, int32_t* found, int32_t* shadows,
                      int keepShadow, int detectCorner, int detectHorizontal, double cosine,
                      double tangent, const int32_t* profile, int fractionBits, double gap,
                      double extension, int listSize, int profileRange, int avgRows, int windowRows,
                      int rowStep, int windowHits, int cornerRun, int rowHits, int shadowRows,
                      int totalHits, int cornerLimit, int shadowEnd, int lrBack, int tbBack,
                      int rows4, int cornerTolerance, int span5, int edge15, int shadowRun,
                      int runMax, int shadowSteps, int sumLow, int sumHigh, int step, int drop,
                      int prevLimit);
