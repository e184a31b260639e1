// ContourNesting - which stored contours lie inside which.
//
//   SCIsInContour(x, y, points, count)   0 on the chain, -1 inside, 1 outside
//   SCClassifySubContour(group)          nesting lists of every record
//   (both in lumenforge.h)
//
// Method: a point is inside when a ray from it in any of the four axis
// directions crosses the chain an odd number of times. The chain is walked
// once; a run of points on the point's column (or row) counts as one
// crossing when the chain enters and leaves it on opposite sides, so a
// chain that only touches the column is not counted. The classifier keeps
// a row index of the records' boxes and tests only the records that cover
// a record's centre row, the box test before the chain walk.
#pragma once

#include "lumenforge.h"
