// CdcRotatedBorder - where long straight edge runs touch the image sides.
//
//   cdcCompensateRotatedBorder   the four rotated-border profiles
//
// A skewed document cut by the image frame leaves a long run of edge
// pixels along the first or last row or column. At the end of each such
// run that lies on the border being searched (for a positive angle the
// first pixel of the top run, the last of the left run, the first of the
// right run and the last of the bottom run; mirrored for a negative angle)
// the profile entry of that column or row receives the number of strong
// pixels (bytes above 15) met on `rows` steps from the end, each step one
// pixel along the run and one inward. A run goes on across holes of at
// most `gap` pixels and counts when longer than minRun. Profiles: top and
// bottom of width entries, left and right of height entries, zeroed first.
//
// Results: CDC_SUCCESS (also for |angle| below 0.1 degree: nothing
// collected); CDC_NO_MEMORY for a missing profile; CDC_BAD_PARAMETER for a
// missing map, a size below minRun, or gap or rows not below minRun.
#pragma once

#include <cstdint>

int cdcCompensateRotatedBorder(const uint8_t* pEdge, int width, int height, int edgeStep,
                               double angle, int32_t* top, int32_t* left, int32_t* right,
                               int32_t* bottom, int rows, int gap, int minRun);
