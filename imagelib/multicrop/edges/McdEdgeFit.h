// McdEdgeFit - the exported edge-line fit and the edge choices the edge
// detector makes with it. Nothing here throws.
#pragma once

#include "lumenforge.h"

#include <cstdint>

extern "C" {

// ---- Edge-line fitting --------------------------------------------------
// Lines are y = m x + b in the pixels of the region map (x the column, y
// the row). m kMcdVerticalSlope (1000) marks a vertical line, b then
// holding its x; m 0 is a horizontal line whose b is a sample's y.

// Fits a line to count samples (vec_x[k], vec_y[k]) listed in scan order
// and returns m, storing b. Only the samples whose segment to the next
// sample follows the most frequent segment angle are fitted (a vertical
// segment has the angle 10000). Adds the fitted samples' distances from
// the line, and 15 when 9 or fewer were fitted, to *error. On a sloped line
// (0.0016 < |m| < 1000) the end point (*p1x, *p1y) moves onto the first
// sample, and (*p2x, *p2y) onto the last, when the end point lies 1.7 to 10
// pixels off the line and the sample within 1.7 of it; four end-point
// values of 0 are left alone (the four pointers may share one word). At
// most kMcdFitSamples samples are read: a larger count is taken as that
// many. image, width and height are not read. Logs at level 4.
LF_API double MCDLeastSquare(const int32_t* vec_x, const int32_t* vec_y, int32_t count, double* b,
                             double* error, int32_t* p1x, int32_t* p1y, int32_t* p2x, int32_t* p2y,
                             const uint8_t* image, int32_t width, int32_t height);

// One of three candidate positions: the smallest when all three lie within
// tolerance of each other; otherwise, the smallest set aside, the smaller
// of the other two when they lie within tolerance, else the larger.
LF_API int32_t MCDFindBestEdge(int32_t a, int32_t b, int32_t c, int32_t tolerance);

// The largest of a, b and c for mode 1, the smallest for any other mode;
// unused is not read.
LF_API int32_t MCDFindVerticalEdge(int32_t a, int32_t b, int32_t c, int32_t unused, int32_t mode);

}  // extern "C"

// Samples one fit reads at most (the longest side sampling takes 35).
constexpr int32_t kMcdFitSamples = 35;
// The slope that marks a vertical line.
constexpr double kMcdVerticalSlope = 1000.0;
