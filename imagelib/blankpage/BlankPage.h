// BlankPage - what the page-analysis module offers the interface (prefix
// bp): the blank-page test.
//
//   blank_page2   whether a page is blank
//
// Everything else in blankpage/ is the module's own:
//
//   BpCall.h          one call of the blank-page test: the page, the values
//                     derived from it, the blocks the call owns, the
//                     reduced page with its levels as the first stage
//                     hands it on, and what the verdict found
//   BpEntry.h         the entry: call counter and input dump, checks, the
//                     point and group tables, derived values, thresholds
//   BpFirstStage.h    the first stage: reduction to about 50 dpi, levels,
//                     background fill, edge margin
//   BpPeaks.h         histogram, extreme test, peak analysis, bottom trim
//   BpPaperLevels.h   paper and backing levels from the centre profile or
//                     a histogram spike
//   BpBackgroundFill.h  backing mask and the white fill of the backing
//   BpBorderBlocks.h  the edge margin from four border blocks
//   BpVerdict.h       the second stage: content points, routes, exits
//   BpContentScan.h   content points and the symmetry override
//   BpGroups.h        grouping of the points, the isolation filter
//   BpDarkRoute.h     the verdict on a stretched dark page
//   BpFullResolution.h  the groups judged again on the source page
#pragma once

#include "lumenforge.h"

#include <cstdint>

// Whether the page is blank: 1 blank, 0 not blank; ERR_ILLEGALINPUTBUFFER
// for a page it cannot read (no source or record, a depth other than 1, 8
// or 24, a width or height below 1, a 1-bit line shorter than its pixels,
// a resolution below 50 dpi, a working page below 41 x 23), with nothing
// allocated; ERR_LOWMEMORY when a block cannot be allocated, with
// everything released.
//
// pSrc: grey rows of exactly width bytes, colour rows of 3 x width bytes
// (R, G, B), 1-bit rows of lBytesPerLine bytes, most significant bit first,
// a clear bit black. lXRes sets the reduction to about 50 dpi (every
// xRes / 50-th pixel of every xRes / 50-th line); thr is the caller's blank
// threshold (0 to 255; higher finds content more readily) and must be
// finite; dUnused is not read. Of the record only InImage.XRes (millimetre
// distances) and InImage.BackgroundColor (128 or more: the scanner's
// backing is light) are read. The page is not modified.
int32_t blank_page2(const void* pSrc, int32_t lBytesPerLine, int32_t lWidth, int32_t lHeight,
                    int32_t lXRes, uint8_t bits, double thr, double dUnused, const NIDATA* pNi);
