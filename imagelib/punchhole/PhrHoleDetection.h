// PhrHoleDetection - which outlines near the page edges are punch holes,
// and of which kind.
//
//   PHRHoleDetection   the seven passes over the traced outlines
//
// Passes, in order, each over the outer outlines in store order and then
// the inner ones, skipping outlines whose centre is already tagged:
//   1 square candidates (boxes 21..79, straight, matched, centre in the band)
//   2 rows of square holes; a square hole counts only in an accepted row
//   3 slots: two end circles and the band between (boxes 40..120)
//   4 double punches: two overlapping circles (boxes 40..110)
//   5 circle candidates (score above the candidate threshold)
//   6 rows of circle holes, then single circles above their own threshold
//   7 amoeba holes, for a sensitivity below 10 on a dark backing only:
//     the contour store is emptied and refilled from a mask of the very
//     dark pixels, whose enclosed bright blobs are the holes
// Every accepted hole is painted 255 into the tag map. A score passes a
// threshold only when it is above it. A pass stops when its output list
// holds kPhrListCapacity records at the moment it would add one; a row
// accepted while its list is already full ends that row pass.
#pragma once

#include "punchhole/PhrHoles.h"

#include "lumenforge.h"

#include <cstdint>

// Images are w x h, one byte a pixel; the tag map starts zero-filled.
// An outline point is near an edge when y < yTop, y > yBottom, x < xLeft
// or x > xRight. The lists have room for kPhrListCapacity records and
// their counts are only increased. Returns 0, or ERR_LOWMEMORY (logged)
// when the local lists cannot be had (nothing found) or when the amoeba
// pass cannot get its memory (the records of the earlier passes stay).
int PHRHoleDetection(const uint8_t* gray, const uint8_t* mask, const uint8_t* edge, uint8_t* tag,
                     int32_t w, int32_t h, uint8_t bgColor, int32_t sensitivity, int32_t yTop,
                     int32_t yBottom, int32_t xLeft, int32_t xRight, CONTOURGROUP* group,
                     const PHRCircleTemplate* templates, int32_t squareThreshold,
                     int32_t circleCandidateThreshold, int32_t singleCircleThreshold,
                     int32_t circleRowThreshold, int32_t ellipseThreshold,
                     int32_t doublePunchThreshold, PHRCircleHole* circles, int32_t* circleCount,
                     PHRSquareHole* squares, int32_t* squareCount, PHREllipseHole* doublePunches,
                     int32_t* doublePunchCount, PHREllipseHole* ellipses, int32_t* ellipseCount,
                     PHRSquareHole* amoebas, int32_t* amoebaCount);
