// McdPageTurns - the one-document outputs that are the whole page turned
// (options 6, 7, 10, 11, 14, 15, 18 and 19 when a single document counts).
//
// Set B's pointers are replaced without releasing what they held; every
// failed allocation ends the path with 2 and "Memory allocate fail", with
// everything the path made released and set B's pointers NULL. On success
// the common end follows (set A takes set B's lists).
#pragma once

#include <cstdint>

#include "multicrop/outputs/McdOutputContext.h"

// Even options straighten the whole page by document 0's angle (an angle
// of exactly 0 hands the page back unchanged and unturned, without the
// common end), odd ones copy it. Then the turn: by the orientation hook's
// quantised code (6, 7; no hook or any other code: none), a quarter
// counter-clockwise (10, 11), a quarter clockwise (14, 15) or a half (18,
// 19). Only the straightened page has a size log.
McdPathEnd mcdTurnThePage(McdOutputContext& c, int32_t option);
