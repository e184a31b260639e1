// CdcsSheetEdges - the edge map of a carrier-sheet side cut down to the
// sheet's document area before the border searches run again.
//
//   cdcsCSRemoveEdge   clears the edge pixels above the top line, beside
//                      the side lines and (clearBelow) below the bottom line
//
// The lines run along the skew (angle in degrees, a slope of 1/4096)
// through the CDCInfo's border points: the top line 0.04 inch below T, the
// bottom line 0.04 inch above B; the left line 0.06 inch inside L when the
// left edge is searched again (searchLeft), else 0.2 inch outside it; the
// right line likewise. Without the background (useBackground 0) every edge
// pixel on a side line or beyond it is cleared; with it only those whose
// sample grey lies within farLimit of backgroundLevel, and between the
// line and the middle column such pixels lose their chrominance and
// background bits (0x30). Positions are sample pixels.
#pragma once

#include "crop/records/CdcRecords.h"

void cdcsCSRemoveEdge(CDCInfo* info, double angle, int searchLeft, int searchRight, int clearBelow,
                      int useBackground, int backgroundLevel, int farLimit);
