// BpBackgroundFill - the scanner's backing, where it shows around the
// paper, painted white in the working page.
//
//   bpBackingMatches   the backing level agrees with the caller's backing
//   bpBuildBackingMask M (0 backing, 255 paper) from the levels
//   bpTrimPaperMask    one dilation and three erosions of the paper in M
//   bpFillRows         the row pass of the fill
//   bpFillColumns      the column pass of the fill
//
// The fill paints the frame of the working page white and then sends two
// scanners along every row (and then every column) from both ends inward.
// A scanner paints its cell while M shows backing at the cell and at the
// next cell inward; it gives up on a line whose third cell from its own
// end is paper, and it paints a last cell and stops at a notch, where the
// backing it crosses meets paper ahead. M is only read; G is only painted.
// A mask cell outside the working page counts as neither backing nor
// paper, so a scanner standing on the frame never decides on a cell that
// is not there.
#pragma once

#include "blankpage/entry/BpCall.h"

#include <cstdint>

// Both below 128, or both 128 and above (a light backing).
bool bpBackingMatches(int32_t BackLevel, uint8_t BackgroundColor);

// M over the first w x h - 1 pixels of G against ValleyLevel: paper is 255
// on the side of PaperLevel (with a light backing above a light paper, only
// between rows 19 and h - 19). Sets nMaxHistIndex to the paper's peak.
void bpBuildBackingMask(const uint8_t* G, int32_t w, int32_t h, BpLevels* pLevels, uint8_t* M);

// One dilation then three erosions of the 255 cells, between M and the
// scratch image (both w x h), ending in M: small backing holes in the
// paper close and the paper's edge moves two cells inward, so the fill
// reaches the cells where paper and backing blend.
void bpTrimPaperMask(uint8_t* M, uint8_t* scratch, int32_t w, int32_t h);

// Frame: rows 0 and h - 1, columns 0, 1, w - 2 and w - 1. Stop cells in
// columns 2 and w - 3.
void bpFillRows(uint8_t* G, const uint8_t* M, int32_t w, int32_t h);
// Frame: columns 0 and w - 1, rows 0, 1, h - 2 and h - 1. Stop cells in
// rows 2 and h - 3.
void bpFillColumns(uint8_t* G, const uint8_t* M, int32_t w, int32_t h);
