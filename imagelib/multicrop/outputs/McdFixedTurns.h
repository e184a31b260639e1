// McdFixedTurns - the output paths whose turn the option fixes: no
// orientation detector, no per-output dump, the angle list untouched.
//
//   mcdTurnEachDocument   one turned output a document (options 8, 9, 12,
//                         13, 16, 17; 10, 11, 14, 15, 18, 19 with two or
//                         more documents)
//
// The one-document page turns are in McdPageTurns.h. The path puts new
// lists in place of set B's without releasing what the pointers held, and
// reports every failed allocation as "Memory allocate fail". On success the common end follows (set
// A takes set B's lists).
#pragma once

#include <cstdint>

#include "multicrop/outputs/McdOutputContext.h"

// Each document straightened (8, 10, 12, 14, 16, 18) or its bounding box
// copied (9, 11, 13, 15, 17, 19), then turned: a quarter counter-clockwise
// (8 to 11), a quarter clockwise (12 to 15) or a half (16 to 19). The size
// log shows the sizes before the turn. When a copy fails, the new lists
// stay in set B with the documents finished so far and NULL entries.
McdPathEnd mcdTurnEachDocument(McdOutputContext& c, int32_t option);
