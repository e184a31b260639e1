// CdcsMergedRead - the carrier-sheet front's output call for a merged sheet.
//
//   m2sCSReadMergedImage   the merged image of the sheet whose rear side's
//                          analysis left its size in lCSDstWidth x
//                          lCSDstHeight, into *pDst (allocated when empty)
//
// Lines are (lSrcBitsPerPixel x lCSDstWidth + 7) / 8 bytes, packed; the
// size is computed in 64 bits and one beyond the allocator's reach fails as
// an exhausted heap. A block this call allocated is the caller's on success
// and freed again on failure; a caller's block is never freed. A complete
// read clears the kept size; a failing one (and a refused one) resets the
// whole carrier state. Both one-shot modes are cleared on every way out
// but a missing pStatus.
//
// Results (message / status): 0 / 0; 0 / SS_WARNING; ERR_BADVALUE for a
// missing pStatus (nothing written) or pDst (SS_BADNIDATA) or for engine
// parameter failures (SS_ILLEGALDATA); ERR_UNKNOWN / SS_PROCESSFAIL without
// a kept size; ERR_NOTSUPPORT / SS_BADSCANMODE for a depth other than 8 and
// 24; ERR_LOWMEMORY / SS_LOWMEMORY; ERR_ILLEGALDATA / SS_PROCESSFAIL while a
// side is missing (the kept size cleared); ERR_UNKNOWN / SS_ILLEGALDATA for
// a sheet that was not merged.
#pragma once

#include "lumenforge.h"

#include <cstdint>

LF_MSG m2sCSReadMergedImage(uint8_t** pDst, int lSrcBitsPerPixel, int32_t* pStatus);
