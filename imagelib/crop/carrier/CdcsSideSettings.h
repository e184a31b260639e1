// CdcsSideSettings - what the carrier-sheet analysis keeps of one side.
//
//   cdcsSetCSImage       a side held whole as an image of its own
//   cdcsGetCSParameters  the side's background state copied into the sheet
//
// A held side owns a block of the engine's allocator (cdcsResetImage frees
// it). Both work on the selected record set and are called only by the
// carrier-sheet analysis.
#pragma once

#include "crop/records/CdcCarrierSheet.h"

#include <cstdint>

// Resets the record, then copies `height` lines of width x bytesPerPixel
// bytes (at most bytesPerLine) from `source`, both line steps being
// bytesPerLine. CDC_SUCCESS with nIsReady 1; CDC_NO_OUTPUT_IMAGE for an
// empty size; CDC_BAD_PARAMETER for a line step below 1; CDC_NO_MEMORY
// with the record left empty.
int cdcsSetCSImage(CSImage* pImage, const uint8_t* source, int bytesPerPixel, int width, int height,
                   int bytesPerLine);

// nIsBgReady and backgroundVal of the side (rear non-zero: the rear) into
// the sheet's front or rear copies.
void cdcsGetCSParameters(int rear, CSImageInfo* pInfo);
