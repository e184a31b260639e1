// CdcShadowWidth - the width of the document's shadow next to a border.
//
//   cdcDetectShadowLR   across a column border (left +1, right -1)
//   cdcDetectShadowTB   across a row border (top +1, bottom -1)
//
// Positions p count from the border into the document (p < 0 lies on the
// background side). The grey values of the sample image at each position
// are averaged over the middle of the hit list (rows for LR, columns for
// TB), each hit moved by its skew offset (offsets indexed by that row or
// column); the walk over the steps between neighbouring means stops where
// the shadow gives way to the document. *width receives minus the stop
// position (0 or negative).
//
// Results: CDC_SUCCESS; CDC_NO_SHADOW (width 0) with fewer hits than
// positions to average, no lists or no samples; CDC_BAD_PARAMETER (width
// 0) for a missing image or width, or a size below 1; CDC_NO_MEMORY.
#pragma once

#include <cstdint>

int cdcDetectShadowLR(int direction, int stopAtFirst, int32_t* width, const uint8_t* pSample,
                      int sampleWidth, int sampleHeight, int sampleStep, int hits, int border,
                      const int32_t* hitRows, const int32_t* offsets, int window, int rowsToAverage,
                      int end, int back, int run, int steps, int sum, int step, int drop);

int cdcDetectShadowTB(int direction, int32_t* width, const uint8_t* pSample, int sampleWidth,
                      int sampleHeight, int sampleStep, int hits, int border,
                      const int32_t* hitColumns, const int32_t* offsets, int positionsToAverage,
                      int window, int end, int back, int flatMin, int runMin, int runMax,
                      int sumLow, int sumHigh, int step, int drop, int prevLimit);
