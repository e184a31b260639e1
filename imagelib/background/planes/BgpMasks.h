// BgpMasks - a page's two-level mask at a working resolution: foreground
// (ink) apart from the rest, by a fixed threshold, by a threshold detected
// from the page's histogram, or by the library's binarisation.
//
//   bgpThreshold            by a fixed threshold (also expands a 1-bit page)
//   bgpExtractForegroundDT  by the binarisation DoScanEye
//   bgpDetectDocThreshold   the page's background threshold from its histogram
//
// Pages are 8 bits a channel, 1 (grey) or 3 (R, G, B) channels, rows
// `stride` bytes apart; masks one byte a sample. The mask's two values are
// the caller's: highValue for light (paper), lowValue for dark (ink).
// Destination sample (x, y) reads the source through position tables of
// kBgpFractionBits fraction bits (bgpGetPosition). Nothing is written to
// the destination before the checks have passed.
#pragma once

#include <cstdint>

// Grey: lowValue where the sample is below `threshold`, else highValue.
// Colour: lowValue where R + 2G + B < 4 x threshold. A 1-bit source (most
// significant bit first, set for light) gives highValue for a set bit: its
// columns are taken one to one (callers give it at the destination's X
// resolution), destination columns past the row's 8 x srcStride bits
// repeat the sample before them.
//
// 1, -2 for a NULL buffer, bits not 8 or 1, channels not 1 or 3, a size or
// stride below 1, source rows shorter than width x channels bytes (8 bits),
// destination rows shorter than the width, or a resolution below 50; -3 when
// a position table cannot be allocated.
int32_t bgpThreshold(const uint8_t* pSrc, uint8_t* pDst, int32_t bits, int32_t channels,
                     int32_t srcWidth, int32_t srcHeight, int32_t srcStride, int32_t srcXRes,
                     int32_t srcYRes, int32_t dstWidth, int32_t dstHeight, int32_t dstStride,
                     int32_t dstRes, int32_t highValue, int32_t lowValue, int32_t threshold);

// Binarises the page with DoScanEye (dynamic threshold 2..100) into a 1-bit
// page of width / 8 bytes a row, then expands that with bgpThreshold:
// paper highValue, ink lowValue. The last width mod 8 columns repeat the
// last binarised one.
//
// 1; -4 when xRes or yRes differs from dstRes; -2 for a NULL buffer, bits
// not 8, channels not 1 or 3, a size below 1 or a width below 8, a width
// past 8 x 65535, source rows shorter than width x channels bytes, a
// resolution below 50 or a destination size or stride below 1; -3 when
// the 1-bit page cannot be allocated; -7 when the binarisation fails.
int32_t bgpExtractForegroundDT(const uint8_t* pSrc, uint8_t* pDst, int32_t bits, int32_t channels,
                               int32_t width, int32_t height, int32_t srcStride, int32_t xRes,
                               int32_t yRes, int32_t dstWidth, int32_t dstHeight, int32_t dstStride,
                               int32_t dstRes, int32_t highValue, int32_t lowValue,
                               int32_t dynamicThreshold);

// The page's background threshold: the page sampled at detectRes dpi (grey,
// or (R + 2G + B) / 4), its histogram smoothed (Gaussian row 8) and its
// peaks taken largest first (peak height 3 %, least height 0.5 % and area
// areaRatio of detectRes^2, valley 15 %): each peak's bins are cleared and
// counted. While at most 89 % of the samples are cleared (or before the
// first acceptance), a peak at or above lowestPeak whose left edge (peak -
// left extent) is at or above lowestEdge offers that edge; the lowest edge
// offered is the threshold. The search stops at 60 %. defaultThreshold
// when nothing was offered.
//
// 1 with *pThreshold written; -2 for a NULL pointer, bits not 8, channels
// not 1 or 3, a size below 1, rows shorter than width x channels bytes, a
// resolution below 50 or an area ratio that is not a finite number at
// least 0; a failure of the histogram steps (-2 for a page smaller than
// one sample at detectRes, -3 for memory).
int32_t bgpDetectDocThreshold(const uint8_t* pSrc, int32_t bits, int32_t channels, int32_t width,
                              int32_t height, int32_t stride, int32_t xRes, int32_t yRes,
                              int32_t detectRes, double areaRatio, int32_t defaultThreshold,
                              int32_t lowestPeak, int32_t lowestEdge, int32_t* pThreshold);
