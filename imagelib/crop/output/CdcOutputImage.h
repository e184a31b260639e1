// CdcOutputImage - the single-pass renderer of a finished document.
//
//   cdcGetOutputImage               the crop window of the rotated frame,
//                                   turned by the side's output angle and
//                                   the output rotation, bilinear in 11-bit
//                                   fixed point with 7-bit weights
//   cdcGetOutputImageWithBgSwitch   the same, with the scanner background
//                                   around the document replaced by the
//                                   fill colour
//
// Source lines are numbered from the strip's first line: the carried lines
// above it are negative, the caller's request lines follow it. Points
// outside the source get the side's fill colour. The destination may be
// the strip itself (the output is drawn aside and copied over it; the
// block aside is the engine's, kept from call to call and released by
// cdcReleaseOutputAside, which the engine's reset calls). Every
// failure marks the side for a fresh analysis and leaves a separate
// destination untouched. 8-bit grey and 24-bit RGB only.
//
// Background switching tells document from background per point. On a
// line-pairs background (outside the carrier-sheet path, with the sample's
// edge map at hand) a point is background when its sample pixel carries no
// edge point, or below the sample its luminance matches the side's
// profile, and enough of its neighbours along the line match the profile
// too; before rendering, the sample and edge map are carried on over the
// request lines. Otherwise everything outside the deskewed document's
// rectangle (CDCDocInfo) is background. A failed sample extension does not
// stop the rendering; its result becomes the call's result.
#pragma once

#include "crop/records/CdcRecords.h"

#include <cstdint>

int cdcGetOutputImage(CDCBackground* pBg, CDCInputInfo* pInput, CDCInfo* pInfo, CDCOutputInfo* pOut,
                      const uint8_t* pSrc, uint8_t* pDst, int bitsPerPixel, int width, int lines,
                      int srcBytesPerLine, int dstBytesPerLine);

int cdcGetOutputImageWithBgSwitch(CDCBackground* pBg, CDCInputInfo* pInput, CDCInfo* pInfo,
                                  CDCDocInfo* pDoc, CDCOutputInfo* pOut, const uint8_t* pSrc,
                                  uint8_t* pDst, int bitsPerPixel, int width, int lines,
                                  int srcBytesPerLine, int dstBytesPerLine);

void cdcReleaseOutputAside();
