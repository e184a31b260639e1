// CdcsReadImage - the engine-level reader of a merged carrier sheet.
//
//   LFReadCDCSMergeImage   the merged image of the two held sides into dst,
//                          which then gives both sides' blocks back
//
// Runs on the carrier-sheet record set and leaves the normal set selected
// on every way out. The layout is the one the rear side's analysis left in
// csImageOut; dst holds its nHeight lines at the given line step.
//
// Results: CDC_SUCCESS; CDC_WRONG_SEQUENCE when the sheet is not being
// merged; CDC_BAD_PARAMETER for an empty destination or line step (or one
// too short for the layout); CDC_NO_OUTPUT_IMAGE while a side is missing.
#pragma once

#include <cstdint>

int LFReadCDCSMergeImage(uint8_t* dst, int dstBytesPerLine);
