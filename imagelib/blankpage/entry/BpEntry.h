// BpEntry - the entry of the blank-page test: everything that happens
// before the page is reduced.
//
//   bpBlankPageEntry   numbers the call, dumps the page, checks it,
//                      allocates the point and group tables, and derives
//                      the distances and thresholds
//   bpThresholdTable   the thresholds for a blank threshold
//   bpDerivedValues    the millimetre distances and the reduction
//   bpReducedSize      the working size the reduction will give
//
// Every float-to-integer conversion truncates toward zero; products of
// width and height are formed in 64 bits.
#pragma once

#include "blankpage/entry/BpCall.h"

#include "lumenforge.h"

#include <cstdint>

// The working page is reduced to about this resolution.
constexpr int32_t kBpWorkingDpi = 50;

// Increments the process-wide call counter and dumps the page as
// "BPInput_<count>.tif"; refuses a page it cannot read (no source or
// record, a depth other than 1, 8 or 24, a width or height below 1, a
// 1-bit line shorter than its pixels), a resolution below 50 dpi and a
// working page below 41 x 23 with ERR_ILLEGALINPUTBUFFER before anything
// is allocated; then allocates the two tables (ERR_LOWMEMORY with nothing
// left allocated when one fails) and fills in *pCall: the page, the
// derived values, the thresholds and the start time. Of the record only
// InImage.XRes and InImage.BackgroundColor are read; dUnused is not read.
// thr must be finite.
int32_t bpBlankPageEntry(const void* pSrc, int32_t lBytesPerLine, int32_t lWidth, int32_t lHeight,
                         int32_t lXRes, uint8_t bits, double thr, double dUnused, const NIDATA* pNi,
                         BpCall* pCall);

// thr <= 1: (50, 30, width x height / 900, 1); thr 100: (1, 8, 0, 0);
// otherwise LevelTH = trunc(50 - thr / 2), TransitionTH = LevelTH - 10
// within 8..30, and up to thr 30 an area falling linearly from about
// 1/900 of the page, with density 1; beyond thr 30 neither.
BpThresholds bpThresholdTable(double thr, int32_t lWidth, int32_t lHeight);

// Millimetre distances from the record's resolution wXRes, the reduction
// from the resolution argument lXRes (at least 50).
BpDerived bpDerivedValues(uint16_t wXRes, int32_t lXRes, int32_t lWidth, int32_t lHeight);

// The size the reduction by scale gives: 1-bit widths are first cut to
// whole bytes.
void bpReducedSize(int32_t lWidth, int32_t lHeight, uint8_t bits, int32_t scale, int64_t* pWidth,
                   int64_t* pHeight);
