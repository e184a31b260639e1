// CdcRequestLines - how many lines of the next strip a skewed document's
// lower corner still reaches into.
//
//   cdcFindBottomCorner   the lower corner from the border points
//
// The border points are source pixels of the strip (as the crop core
// leaves them); width and height are the strip's width and scan height.
// The angle is in degrees with the skew measurement's sign. Below
// kCdcCornerLeastAngle no corner can run past the strip by itself.
#pragma once

#include "crop/records/CdcRecords.h"

constexpr double kCdcCornerLeastAngle = 1.5;

// Writes 0 when the corner lies inside the strip (or for a null record).
void cdcFindBottomCorner(const CDCInfo* info, double angle, int* requestLines, int width,
                         int height);
