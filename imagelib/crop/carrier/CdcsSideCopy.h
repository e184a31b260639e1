// CdcsSideCopy - one held side of a carrier sheet copied out as it is.
//
//   cdcsGetCSImage   the side's lines, each the shortest of the side's line
//                    step, its width in bytes and the destination's step
//
// Nothing in the library calls it; it is kept beside the merged drawing.
// Results: CDC_SUCCESS; CDC_BAD_PARAMETER for an empty destination, a line
// step of 0 or less, or a side that is not ready.
#pragma once

#include "crop/records/CdcCarrierSheet.h"

#include <cstdint>

int cdcsGetCSImage(uint8_t* dst, int dstBytesPerLine, CSImageInfo* pInfo, CSImage* pSide);
