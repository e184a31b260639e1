// McdHookTurns - the crop's outputs turned upright by the orientation hook,
// one a document (options 4 and 5, and 6 and 7 with two or more
// documents).
//
//   mcdDocumentsTurnedByDetector   every document shown to the hook, then turned
//   mcdDocumentTurn                a straightened document's turn in degrees
//   mcdTurnOfDegrees               the quarter or half turn nearest a turn
//
// The path puts new lists in place of set B's without releasing what the
// pointers held; a caller that holds lists there releases them first.
// Every failed allocation ends the path with 2 and "Memory allocate fail",
// with everything the path made released and set B's pointers NULL (or,
// before the path replaced them, as they were). The one-document page
// outputs of 6 and 7 are in McdPageTurns.h.
#pragma once

#include <cstdint>

#include "multicrop/outputs/McdTurns.h"

// Each bounding-box copy goes to the hook; with straighten (option 4) the
// document is then straightened and turned by the detected angle less its
// skew, else (option 5) the copy is turned by the detector's code.
McdPathEnd mcdDocumentsTurnedByDetector(McdOutputContext& c, bool straighten);

// The turn in whole degrees of a straightened document: the hook's slot
// (1/128 degree, truncated to whole degrees) less the skew in degrees
// (radians x 180 / 3.14159265), truncated toward zero. An angle that is
// not a number leaves the detected angle alone.
int32_t mcdDocumentTurn(int32_t slot, double skew);

// A quarter counter-clockwise within 45 degrees of 90, else a quarter
// clockwise within 45 of 270, else a half turn within 45 of 180, else
// none; the bounds themselves turn nothing.
McdTurn mcdTurnOfDegrees(int32_t degrees);
