// CdcsHeaderLines - the tilted lines along which a carrier sheet's header
// is searched and read.
//
//   CdcsTilt             the document's skew as cosine, sine and tangent,
//                        the centre column and the top line through the
//                        top border point at that column
//   cdcsFillLineOffsets  per column, the rows a line measured at the centre
//                        column is shifted by (1/4096 fixed point)
//   cdcsBarSearch        the line of a window with the most edge pixels
//
// A line number y names the tilted line through (xc, y): column i of it is
// the image row y + offsets[i]. Positions are sample pixels; the skew is
// the side's dAngleLast in degrees, turned by its negative.
#pragma once

#include "crop/records/CdcRecords.h"

#include <cstdint>

// Edge-map bytes from this value on count as header edges.
constexpr uint8_t kCdcsHeaderEdge = 64;

struct CdcsTilt {
    double cosine, sine, tangent;
    int32_t centre;   // xc = W >> 1
    int32_t topLine;  // y0: the top line at the centre column

    CdcsTilt(const CDCInfo& info, double angle);
    // Distance d (inch) along the tilt as lines when searching.
    int32_t SearchLines(double inch, int32_t resolution) const;
    // The y of the tilted line f at column x.
    int32_t LineAt(int32_t x, int32_t line) const;
};

void cdcsFillLineOffsets(int32_t* offsets, int32_t width, double tangent);

struct CdcsBarLine {
    int32_t line;   // the first line with the largest count (first above
                    // the limit when firstAbove)
    int32_t count;  // its edge pixels
    bool found;     // count exceeded the limit
};

// Lines from (inclusive) to (exclusive); found when a count exceeds
// `limit`. With firstAbove the first line above the limit is taken, else
// the first line with the largest count.
CdcsBarLine cdcsBarSearch(const CDCInfo& info, const int32_t* offsets, int32_t from, int32_t to,
                          int32_t limit, bool firstAbove);
