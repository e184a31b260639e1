// BgpInfoSettings - the steps of the colour-of-interest detection that
// shape its candidates and its answer.
//
//   bgpCheckImageCOI    narrows a foreground mask to one colour family
//   bgpPatternErosion   thins a two-level mask
//   bgpSetColor         orders the detected colours by area for the caller
//   bgpMarkROIColor     writes the colours' labels into a page-sized mask
//
// The colour families (settings lMode), a pixel (R, G, B) kept when:
//   3 always
//   4 R differs from G and from B by more than the range
//   5 G differs from B and from R by more than the range
//   6 B differs from R and from G by more than the range
//   7 any of |R - G|, |G - B|, |B - R| is above the range (chromatic)
//   8 any channel is above the range (near-black dropped)
// A grey sample v counts as (v, v, v).
#pragma once

#include "background/common/BgpRecords.h"

#include <cstdint>

// The lowest and highest colour family.
constexpr int32_t kBgpFamilyAll = 3;
constexpr int32_t kBgpFamilyLast = 8;

// Sets to clearValue every mask sample that is not clearValue already and
// whose page pixel fails the family test of lMode (pixel (x, y) for mask
// sample (x, y), over the part both cover). Without a usable mask (NULL,
// a size below 1 or a stride below its width) it works on a temporary
// mask filled with fillValue, with no visible effect.
//
// 1; -2 for a NULL source, bits not 8, channels not 1 or 3, a page size
// or stride below 1, rows shorter than width x channels bytes, a range
// above 255 or lMode outside 3..8; -3 when the temporary mask cannot be
// had.
int32_t bgpCheckImageCOI(const uint8_t* pSrc, uint8_t* pMask, int32_t bits, int32_t channels,
                         int32_t width, int32_t height, int32_t srcStride, int32_t maskWidth,
                         int32_t maskHeight, int32_t maskStride, int32_t lMode, int32_t clearValue,
                         int32_t fillValue, int32_t range);

// passes (below 1: none) erosion passes from pSrc into pDst (they may be
// one mask): in each, the first and last rows and columns become
// backgroundValue, and every other sample becomes foregroundValue when it
// is not backgroundValue and its left, right, upper and lower neighbours
// are all foregroundValue, else backgroundValue. No pass copies pSrc.
//
// 1; -2 for a NULL mask, a size below 1 or a stride below the width; -3
// when the working copy cannot be had (pDst untouched).
int32_t bgpPatternErosion(const uint8_t* pSrc, uint8_t* pDst, int32_t width, int32_t height,
                          int32_t srcStride, int32_t dstStride, int32_t backgroundValue,
                          int32_t foregroundValue, int32_t passes);

// Copies records 1..count (count at most kBgpRecordArraySize - 1) to
// pOut[0], pOut[1], ..., largest lAreaPercent first (the lower position
// on ties; a negative area is never taken), at most `limit` of them, each
// with its RGB recomputed from its L, C1 and C2 and clamped to 0..255.
// *pCountOut receives the number copied.
//
// 1; -2 with *pCountOut 0 (when given) for a NULL pointer.
int32_t bgpSetColor(int32_t count, int32_t limit, int32_t* pCountOut, const BGPCOIRecord* pRecords,
                    BGPCOIRecord* pOut);

// For every sample of the page-sized ROI mask that is not 0, the label
// mask's sample at the mapped position (position tables from xRes to
// detectRes for both axes), when not 0, replaces it. The label mask is
// addressed at its image's first sample.
//
// 1, also with count below 1 (nothing done); -2 for a NULL mask, a size
// or resolution below 1 or a stride below its width; -3 when a position
// table cannot be had.
int32_t bgpMarkROIColor(int32_t count, const uint8_t* pLabelMask, int32_t widthD, int32_t heightD,
                        int32_t strideD, int32_t detectRes, uint8_t* pRoiMask, int32_t width,
                        int32_t height, int32_t roiStride, int32_t xRes);
