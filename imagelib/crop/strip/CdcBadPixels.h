// CdcBadPixels - bad sensor columns of a sheet-fed strip.
//
// A stuck or dirty sensor element gives a column that keeps one value down
// the page. Such a column is neither near its own mean (taken over the
// first 32 lines) on paper that changes, nor close to its neighbours d
// pixels away, so it collects no evidence of being normal on the sampled
// lines near the top and bottom. Columns without enough evidence are bad;
// a good column beside a bad one that shows a strong edge in many sampled
// lines is taken as part of the streak. Every bad column is then mapped to
// the nearest good column within the search radius.
#pragma once

#include "crop/records/CdcBadPixelBlock.h"

#include <cstdint>

// Writes one flag a column into pFlags and the column each column is read
// from into pColumnMap (width entries each; nothing outside them is read
// or written). Lines of lBytesPerLine bytes hold lBytesPerPixel bytes a
// pixel. Missing buffers or sizes below 1 leave the outputs untouched;
// strips too small for the evidence leave them all good with the identity
// map. With padSides 0 the first and last padWidth columns end good.
void cdcGetBadPixels_8u(int IsPageMode, int padSides, int padWidth, const uint8_t* pSrc,
                        uint8_t* pFlags, uint16_t* pColumnMap, int lBytesPerPixel,
                        int lBitsPerSample, int lWidth, int lLines, int lBytesPerLine,
                        int XResolution, int YResolution, int gradientThreshold, int searchRadius);
