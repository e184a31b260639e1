// BpGroups - content points gathered into groups.
//
// Points join groups in record order: each joins the first group, by id,
// whose seed (the point that opened it) lies at a city-block distance below
// D = max(W_dif8, H_dif8), about a sixteenth of the working page; a point
// near none opens the next group. A group's box grows with its points. The
// largest group is the first to reach the highest count.
//
// The isolation filter drops, before it is grouped, a point with no other
// recorded point among its eight neighbours in K (it is cleared in K), and
// a point whose eight neighbours add up to 7 x 255, one of them a recorded
// point (its whole 3 x 3 block is cleared in K). A line of points one
// pixel wide, such as a page edge, goes point by point: each dropped point
// clears the next one's cell.
#pragma once

#include "blankpage/entry/BpCall.h"

#include <cstdint>

// Groups the first count records of BPInfoData into BPInfoClass (ids from
// 1, the group word of each point set) and marks each grouped point in K
// with (id x 10 + 20) mod 256; fills nGroups, InfoDataClassNumMax and
// nLargestGroup. count is at most kBpMostRecordedPoints; the points lie in
// the interior.
void bpGroupPoints(BpCall* pCall, int32_t count, bool isolationFilter);
