// CdcsMergeImage - draws the merged image of a carrier sheet.
//
//   cdcsGetCSMergeImage   each ready side into its area by its walk, the
//                         rest of the area in that side's fill colour
//
// The layout comes from cdcsGetCSSize (CdcsMergeLayout.h); the two areas
// cover the merged image without overlap and the first side is drawn
// first. A side's fill is the padded colour, or its background level when
// nDoSetPaddedColor is 0 and the side's background is known; the first
// side's background is the front's unless IsCSInvert puts the rear first.
// 8 bits a sample, 1 (grey, the fill's first component) or 3 bytes a pixel
// (R, G, B in that order). The caller owns dst: nWidth pixels a line at its
// line step, nHeight lines; nothing outside them is written.
//
// Results: CDC_SUCCESS; CDC_BAD_PARAMETER for an empty destination, a line
// step too short for nWidth pixels, an empty layout or another pixel size.
#pragma once

#include "crop/records/CdcCarrierSheet.h"

#include <cstdint>

int cdcsGetCSMergeImage(uint8_t* dst, int dstBytesPerLine, CSImageInfo* pInfo, CSImage* pFirst,
                        CSImage* pSecond, CSOutputInfo* pOut);
