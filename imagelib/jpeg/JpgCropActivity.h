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

// The count's per-pixel steps, for jpgPositionHistogram's AVX2 path
// (JpgCropActivityAvx2.cpp), which gives the scalar steps' bytes and counts.
// Luminance (R + 2G + B) / 4 of width RGB pixels into pOut.
void jpgRgbLuminanceRow(const uint8_t* pRgb, int32_t width, uint8_t* pOut);
void jpgRgbLuminanceRowAvx2(const uint8_t* pRgb, int32_t width, uint8_t* pOut);
// Rows 0 .. rows - 1 of a luminance plane (stride bytes apart): row i is
// active where it differs from pBackground (bytes; absent: no such test) by
// at least backgroundThreshold (0..255), or, for i < edgeRows, from row
// i + gap by at least edgeThreshold (0..255). Adds row i's active pixels to
// pRowCounts[i] and each column's to pColumns; pCounts is width bytes of
// zeros, left zero.
void jpgCountActivityAvx2(const uint8_t* pPlane, int32_t stride, int32_t width, int32_t rows,
                          int32_t edgeRows, int32_t gap, const uint8_t* pBackground,
                          int32_t backgroundThreshold, int32_t edgeThreshold, uint8_t* pCounts,
                          int32_t* pColumns, int32_t* pRowCounts);
