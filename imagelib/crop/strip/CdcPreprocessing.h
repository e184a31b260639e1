// CdcPreprocessing - one strip (with the carried lines above it) turned
// into the engine's working pictures in the selected records.
//
// For the side pIn->IsRearSide: the bad-pixel block and the detection of
// bad columns (or the re-measured line-pairs profile), the 100-dpi
// luminance sample (pSmpImage, with SampleWidth / 2 spare lines), the edge
// map with its cleared 16-pixel margin (pEdgeBlock, pEdgeOrigin), the
// previous document's bottom erased from a continued strip, and the first
// estimate of the document's extent (nDocPos_*). The carried lines
// (pTopExImage) join above the strip in proportion to the side's last
// angle; nSmpOriginLine is the sample line where the strip begins.
//
// Results: CDC_SUCCESS; CDC_WARNING for a strip under 0.8 inch either way;
// CDC_NO_EDGE when too few sampled columns meet an edge (buffers and the
// fallback extent kept); CDC_NOT_SUPPORTED for a width or line count above
// 65535 and CDC_BAD_PARAMETER for a resolution below 1 or a line step
// shorter than a line, all three before anything is allocated;
// CDC_NO_MEMORY with no analysis buffer left and the sample geometry
// zeroed; the failing result of the sample size, resampling or edge
// detection, which also sets the side's nNeedReset. Neither the line-pairs
// compensation nor the bad-column detection stops the call.
#pragma once

#include "crop/records/CdcRecords.h"

#include <cstdint>

// pixels: `lines` lines of WidthStep bytes, BitsPerPixel 8 or 24, `width`
// pixels a line. DetectSideRange: the side bands' width in inches.
int cdcPreprocessing(CDCBackground* pBg, CDCInputInfo* pIn, CDCInfo* pInfo, const uint8_t* pixels,
                     int BitsPerPixel, int width, int lines, int WidthStep, double DetectSideRange);
