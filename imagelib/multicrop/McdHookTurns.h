// McdHookTurns - the crop's outputs turned upright by the orientation hook
// (options 4 to 7) and the one-document page outputs with a turn (options
// 6, 7, 10 and 11 when a single document counts).
//
//   mcdDocumentsTurnedByDetector   every document shown to the hook, then turned
//   mcdPageTurned                  the whole page, straightened or copied, turned
//   mcdDocumentTurn                a straightened document's turn in degrees
//   mcdTurnOfDegrees               the quarter or half turn nearest a turn
//
// Both paths put new lists in place of set B's without releasing what the
// pointers held; a caller that holds lists there releases them first. Every
// failed allocation ends the path with 2 and "Memory allocate fail", with
// everything the path made released and set B's pointers NULL (or, before
// the path replaced them, as they were).
#pragma once

#include "multicrop/McdOutputs.h"

#include <cstdint>

// Options 4 (straighten) and 5 (bounding boxes), one output a document:
// each bounding-box copy goes to the hook; option 4 then straightens the
// document and turns it by the detected angle less its skew, option 5
// turns the copy by the detector's code.
McdPathEnd mcdDocumentsTurnedByDetector(McdOutputContext& c, bool straighten);

// Options 6, 7, 10 and 11 with one document: the page straightened by
// document 0's angle (6, 10; at exactly 0 the page comes back as it is) or
// copied (7, 11), then turned by the hook's code (6, 7) or a quarter
// counter-clockwise (10, 11).
McdPathEnd mcdPageTurned(McdOutputContext& c, int32_t option);

// The turn in whole degrees of a straightened document: the hook's slot
// (1/128 degree, truncated to whole degrees) less the skew in degrees
// (radians x 180 / 3.14159265), truncated toward zero. An angle that is
// not a number leaves the detected angle alone.
int32_t mcdDocumentTurn(int32_t slot, double skew);

// A quarter counter-clockwise within 45 degrees of 90, else a quarter
// clockwise within 45 of 270, else a half turn within 45 of 180, else
// none; the bounds themselves turn nothing.
McdTurn mcdTurnOfDegrees(int32_t degrees);
