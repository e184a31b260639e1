// BpContentScan - the content points of the prepared working page, and the
// symmetry override that takes them back on a page of even shading.
//
//   bpScanContent       K, the interior histogram H2 and the points
//   bpSymmetryOverride  NumInfo to 0 when the many points come from a
//                       symmetric spread of levels with no ink beside it
//
// The interior is EdgeMargin <= x < w - EdgeMargin, EdgeMargin <= y <
// h - EdgeMargin. A content point is a pixel whose level steps by more than
// LevelTH to its right neighbour (the horizontal test) or, failing that,
// to its lower neighbour (the vertical test). On a page that is not
// extreme a pixel is tested only where its 3 x 3 neighbourhood holds no
// 255 (painted backing, or paper at the white end) and neither it nor the
// tested neighbour is 0; on an extreme page every interior pixel takes
// both tests, and each one that passes counts.
#pragma once

#include "blankpage/entry/BpCall.h"

#include <cstdint>

// The content scan on a call the first stage has prepared: allocates K
// (w x h, 255), counts the interior into verdict.H2 with its mode, counts
// the points into verdict.NumInfo and records the first
// kBpInfoRecords of them in BPInfoData (x, y) and as 0 in K. False when K
// cannot be allocated.
bool bpScanContent(BpCall* pCall);

// With NumInfo >= 3000 on a page that is not extreme and thr <= 60: asks
// CheckHistorgramIsSymmetry about H2 (total NumInfo) and measures Temp, the
// interior pixels more than ten levels beyond the paper peak's valley on
// the ink side (below it for paper above 128, above it otherwise); a
// symmetric peak with Temp <= 9 sets NumInfo to 0.
void bpSymmetryOverride(BpCall* pCall);
