// CdcBorderCorner - the corners at the ends of a found top or bottom
// border, and what they tell the side borders.
//
//   CdcCornerSearch   what the top and bottom searches hand over
//   cdcSettleCorner   trace one corner, move the side border out to it and
//                     measure that side's shadow again
//
// A corner candidate is the end of a run of edge columns along the border
// row. Without horizontal detection it is traced outward column by column
// along the skew, allowing `rows4` missing columns, side looks within
// rows4 - 1 columns and vertical looks up to shadowRows - 1 rows (which
// move the corner row); a top corner lies one column beyond the last
// accepted column, a bottom corner on it. A corner beyond the side border
// projected to its row by more than the tolerance replaces that border
// (and a border not found yet is taken from it). Internal to the crop
// engine's border searches.
#pragma once

#include "crop/border/CdcBorderSearch.h"

#include <cstdint>

struct CdcCornerSearch {
    CDCInfo* info;
    CdcEdgeMapView map;
    uint32_t edgeMask;
    bool top;  // false: the bottom border
    double tangent;
    const int32_t* columnOffsets;  // turn of each column, W entries
    int32_t* positions;            // windowRows entries of working room
    int32_t* rowOffsets;           // H entries of working room
    int32_t* found;                // the caller's four found flags
    int32_t* shadows;              // and four shadow widths
    bool keepShadow;
    bool detectHorizontal;
    int32_t tolerance;  // trunc(cornerTolerance x cosine + 0.5) with detectHorizontal, else 0
    int32_t rows4, shadowRows, cornerLimit, span5, edge15;
    int32_t shadowEnd, lrBack, tbBack, avgRows, windowRows;
    int32_t shadowRun, shadowSteps, sumHigh, step, drop;
};

// Settles the right (else the left) corner found at (x, y). Returns
// CDC_SUCCESS, the positive result of the corner's shadow measurement, or
// its failure, which ends the search.
int32_t cdcSettleCorner(const CdcCornerSearch& search, bool right, int32_t x, int32_t y);
