// CdcScanArea - the real scan height of a strip: where its uniform bottom
// fill begins.
#pragma once

#include <cstdint>

// Lines of WidthStep bytes holding 8- or 24-bit pixels. A line is fill when
// its pixels from the second on all equal the first pixel of the last line;
// the fill is taken to be one block at the bottom and found by binary
// search, so document lines of exactly that colour can shorten the result.
// CDC_SUCCESS with *pScanHeight set; CDC_WARNING (too small) or
// CDC_NOT_SUPPORTED (depth) with *pScanHeight = lines; CDC_BAD_PARAMETER
// without an output.
int cdcDetectScanArea(const uint8_t* pSrc, int BitsPerPixel, int Width, int Lines, int WidthStep,
                      int32_t* pScanHeight);
