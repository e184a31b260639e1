// McdBacking - the steps of the backing mark (MCDMarkBackground).
//
//   mcdScanForBacking   one of the four scans: hits at document edges
//   mcdBackingLevel     the backing level from the four scans
//   mcdMarkAgainstBacking, mcdCleanMark   the mark and its clean-up
//
// A scan enters the test area from one side and walks its lines (rows or
// columns) pair by pair (a, b), a the pixel reached first. A step of more
// than kMcdEdgeStep up (b brighter) is a rising edge, whose window is the
// five pixels before a; a step down is a falling edge, whose window is b
// and the four pixels after it. A window darker than kMcdWindowDark on
// average is a hit: backing seen beside a document. The first hit fixes
// the kind of edge that counts for the rest of the scan, across lines.
// A scan stops at its kMcdHitsNeeded-th hit, and only a scan that got
// there measures the backing.
#pragma once

#include "multicrop/prepare/McdMarkImage.h"

#include <cstdint>

constexpr int kMcdEdgeStep = 30;
constexpr double kMcdWindowDark = 45.0;
constexpr int32_t kMcdHitsNeeded = 21;
// A scan's sum of window means is divided by this, not by kMcdHitsNeeded.
constexpr int32_t kMcdHitsDivisor = 20;
constexpr int kMcdLineMargin = 5;      // pairs start this far inside a line and end
                                       // kMcdLineMargin + 1 before its end
constexpr double kMcdMarkAbove = 5.0;  // marked: above the backing level by more
constexpr int kMcdMarkFloor = 25;      // and above this level

// The scans in their order: 1 rows from the top, walked left to right; 2
// columns from the right (column 0 not scanned), walked downwards; 3 rows
// from the bottom (row 0 not scanned), walked right to left; 4 columns from
// the left, walked upwards.
struct McdScanTally {
    int32_t hits = 0;
    long double sum = 0.0L;  // of the hits' window means
};
McdScanTally mcdScanForBacking(const uint8_t* area, int32_t W, int32_t H, int scan);

// The sum of the window means of every scan that reached
// kMcdHitsNeeded hits, over kMcdHitsDivisor for each; -1.0 when none did.
double mcdBackingLevel(const uint8_t* area, int32_t W, int32_t H);

// Marks area pixel (x, y) at (x + 1, y + 1) of the (W + 2)-wide mark:
// kMcdDocument when it is above level + kMcdMarkAbove and above
// kMcdMarkFloor, else 0.
void mcdMarkAgainstBacking(const uint8_t* area, int32_t W, int32_t H, uint8_t* mark, double level);

// In place and in row order, inside the area less its outermost rows and
// columns: a marked pixel with more than four unmarked neighbours (as they
// stand at that moment) is cleared.
void mcdCleanMark(uint8_t* mark, int32_t W, int32_t H);
