// PhrMatch - the shape matchers: each scores one hole shape at a place of
// the 200-dpi working images (w x h, one byte a pixel).
//
//   PHRCircleMatch       best circle with its centre in a window
//   PHRSquareMatch       best box near an expected box
//   PHREllipseMatch      a slot between two end circles
//   PHRDoublePunchMatch  two overlapping circles
//   PHRAmoebaMatch       an irregular bright outline with no very dark pixels
//   PHRIsSquareContour   an outline that runs mostly straight
//
// What a hole looks like: a closed outline of edge pixels (edge map 255)
// around an interior with neither edges nor page-coloured pixels (mask
// 255). A complete outline with a clean interior scores the outline weight
// t (150 on a dark backing, 160 on a light one); interior pixels and gaps
// lower the score. Sums of 0/255 maps divided by 255 count marked pixels.
// All arithmetic is signed 32-bit and every quotient truncates toward
// zero. The matchers report only through their result; circle, square and
// amoeba matches set its score to 0 first and change the other fields only
// for a better place, slot and double-punch matches write every field.
#pragma once

#include "punchhole/PhrHoles.h"

#include "lumenforge.h"

#include <cstdint>

// Radii tried: from max(rMin, 15) while below min(rMax, 40). Centres from
// (xFrom, yFrom) to (xTo, yTo), clamped to the image, rows outside in,
// skipping centres on an edge pixel. A radius passes the eight-point quick
// test (more than 1020) and the ring test (more than 45900) before its
// interior, the disc of d(r), is read. Ties keep the first in scan order.
void PHRCircleMatch(int32_t xFrom, int32_t yFrom, int32_t xTo, int32_t yTo, int32_t rMin,
                    int32_t rMax, const uint8_t* edge, const uint8_t* mask, int32_t w, int32_t h,
                    uint8_t bgColor, const PHRCircleTemplate* templates, PHRCircleHole* result);

// Boxes whose top-left corner lies within posRange of (x, y) and whose
// width and height are width - sizeRange + k and height - sizeRange + k,
// k = 0 .. 2 sizeRange, wholly inside the image; the interior is the box
// less three pixels on every side (boxes without one are skipped). Ties
// keep the first in loop order: left, then upper, then smaller.
void PHRSquareMatch(int32_t x, int32_t y, int32_t width, int32_t height, int32_t posRange,
                    int32_t sizeRange, const uint8_t* edge, const uint8_t* mask, int32_t w,
                    int32_t h, uint8_t bgColor, PHRSquareHole* result);

// Horizontal when x2 - x1 > y2 - y1 (the ends then share row
// (y1 + y2) >> 1), else vertical (column (x1 + x2) >> 1); radius
// R = (r1 + r2) >> 1. Scores 0 unless d(R) >= 15 and R <= 40.
void PHREllipseMatch(int32_t x1, int32_t y1, int32_t r1, int32_t x2, int32_t y2, int32_t r2,
                     const uint8_t* edge, const uint8_t* mask, int32_t w, int32_t h,
                     uint8_t bgColor, const PHRCircleTemplate* templates, PHREllipseHole* result);

// The ring points of each end that lie strictly outside the other end's
// circle make the outline; the discs of d(R) around both ends the interior.
void PHRDoublePunchMatch(int32_t x1, int32_t y1, int32_t r1, int32_t x2, int32_t y2, int32_t r2,
                         const uint8_t* edge, const uint8_t* mask, int32_t w, int32_t h,
                         uint8_t bgColor, const PHRCircleTemplate* templates,
                         PHREllipseHole* result);

// Accepts the outline ({minX, maxX, minY, maxY, 100}) when fewer than 20
// pixels between its leftmost and rightmost point of each row are 0 in the
// dark mask (very dark). edge, w and h are not read.
void PHRAmoebaMatch(const CONTOURPOINT* points, int32_t count, int32_t minX, int32_t minY,
                    int32_t maxX, int32_t maxY, const uint8_t* edge, const uint8_t* darkMask,
                    int32_t w, int32_t h, PHRSquareHole* result);

// 1 when more than half of the outline's points end a straight horizontal
// or vertical run of three, else 0.
int PHRIsSquareContour(const CONTOURINFO* outline);

// Whether a slot match treats its ends as horizontal.
inline bool PhrSlotIsHorizontal(int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    return x2 - x1 > y2 - y1;
}
