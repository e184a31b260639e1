// BpFullResolution - the groups of content points looked at again on the
// source page, to tell text and pictures from page edges and shadows.
//
// A group's box is carried to the source page (scale x its working box,
// grown by 5 before and 7 after, kept EdgeMargin x scale inside the page).
// Samples are the source bytes at offset (y x width + x) x p + 1: for grey
// pages (p 1) the next pixel, for colour pages (p 3) the green byte. A row
// of the box counts when none of its samples is bright and more than three
// of them step by more than TransitionTH to the right neighbour; a column
// likewise downwards. Bright is above 240, or on paper above 230 more than
// 10 above the paper level the first stage found. The counts pass when a quarter of the columns
// (or of the rows) count and that quarter is at least a millimetre.
//
// Edge lines: a thin tall box within 10 mm of the left or right edge whose
// outside (5 mm away) differs by more than 10 from its inside (10 mm
// away), the inside being paper, is judged by its columns alone (result 1);
// a thin wide box near the top or bottom edge by its rows alone (result
// 2). Other boxes (result 0) also need the content density and area.
#pragma once

#include "blankpage/entry/BpCall.h"

#include <cstdint>

// The normal route's last step, after grouping with a largest group of 15
// points or more: 0 not blank when the largest group, or the other groups
// of 10 points or more whose count differs from the largest, show content
// at full resolution; else 1.
int32_t bpFullResolutionVerdict(const BpCall* pCall);
