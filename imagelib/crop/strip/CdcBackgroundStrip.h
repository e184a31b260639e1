// CdcBackgroundStrip - the background strip of a side: the lines that the
// scanner delivers above the document, cut from the top of a strip.
//
//   cdcGetBackground   finds where the document begins in each column,
//                      copies the lines above it, repairs dusty columns
//                      and mirrors a short strip up to the least length
#pragma once

#include <cstdint>

// Copies the background lines of pStrip (width pixels of 8 or 24 bits,
// lines of WidthStep bytes) into pDst (lines of dstStep bytes; room for
// max(mostLines, round(0.04 x YResolution)) lines) and writes how many it
// holds into *pBgLines. threshold is the least luminance step of the
// document's top, less 12. Results: CDC_SUCCESS; CDC_NO_BACKGROUND with 0
// lines when fewer than round(0.04 x YResolution) lines were found, which
// also covers every failure below once that least length is positive;
// otherwise CDC_NOT_SUPPORTED (depth), CDC_BAD_PARAMETER (missing buffers,
// sizes, resolutions or steps) or CDC_NO_MEMORY.
int cdcGetBackground(const uint8_t* pStrip, uint8_t* pDst, int width, int lines, int bitsPerPixel,
                     int WidthStep, int XResolution, int YResolution, int mostLines, int dstStep,
                     int threshold, int32_t* pBgLines);
