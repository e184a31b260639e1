// Activity histograms of the JPEG-domain crop (see JpgCropActivity.cpp).
#pragma once

#include <cstdint>

// Adds one strip (rows firstRow .. of the page, pRows its first row) to the
// column and row histograms. Luminance: grey value, or (R + 2G + B) / 4.
// A pixel is active when it differs from the background row by at least
// backgroundThreshold (the background row in use), or from the pixel gap
// rows below it in the strip by at least edgeThreshold. The first strip
// (firstRow 0) fills the background row from its first backgroundRows
// rows. 1, or -2 for bad arguments; 1 without adding anything when
// firstRow >= pageHeight - gap.
int32_t jpgPositionHistogram(const uint8_t* pRows, int32_t bitsPerChannel, int32_t channels,
                             int32_t width, int32_t pageHeight, int32_t rowStride, int32_t firstRow,
                             int32_t stripRows, int32_t gap, int32_t* pColumnHistogram,
                             int32_t* pRowHistogram, int32_t* pBackgroundRow,
                             int32_t backgroundRows, int32_t backgroundThreshold,
                             int32_t edgeThreshold);

// The extent of a histogram: the first index whose windowed sum (the entry
// and halfWindow entries on each side, which must be readable) reaches
// threshold, and one past the last such index. The whole range (0, count)
// when none reaches it or the extent is narrower than minimumSpan.
// 1, or -2 with *pFirst 0 and *pEnd count for bad arguments.
int32_t jpgGetPosition(const int32_t* pHistogram, int32_t count, int32_t halfWindow,
                       int32_t threshold, int32_t minimumSpan, int32_t* pFirst, int32_t* pEnd);
