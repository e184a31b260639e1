// PhrHoles - the hole records every stage of punch-hole removal shares,
// their bounded lists and the list and tag functions.
//
//   PHRCircleHole, PHRSquareHole, PHREllipseHole     hole records
//   PHRSortCircleHole, PHRSortSquareHole             selection sort on a key
//   PHRDeleteCircleHole, PHRDeleteSquareHole         remove one entry, keep order
//   PHRTagCircleHole, PHRTagSquareHole               paint a hole into a map
//   PhrIsDarkBacking, PhrShapeWeights, PhrSlotWeights  score weights by backing
//
// Coordinates are columns x and rows y of the 200-dpi working images while
// detection runs; the pipeline maps them to the page afterwards. A list
// holds at most kPhrListCapacity records in acceptance order, with a 32-bit
// count of its own.
#pragma once

#include "punchhole/PhrCircleTemplate.h"

#include <cstdint>

// Source units named in the log lines.
inline constexpr const char* kPhrDetectUnit = "PHRHoleDetect";
inline constexpr const char* kPhrToolsUnit = "PHRTools";

inline constexpr int32_t kPhrListCapacity = 100;

// A backing below this gray level is dark: holes look dark on the page.
inline constexpr int32_t kPhrDarkBackingLimit = 104;

// Centre and radius; the hole covers the template disc of that radius.
struct PHRCircleHole {
    int32_t x;
    int32_t y;
    int32_t radius;
    int32_t score;
};

// Inclusive box x0..x1, y0..y1: square holes, and amoeba holes (score 100).
struct PHRSquareHole {
    int32_t x0;
    int32_t x1;
    int32_t y0;
    int32_t y1;
    int32_t score;
};

// Two end centres with a common radius. A slot (ellipse hole) has its ends
// on one row (x1 < x2) or one column (y1 < y2) and covers both discs and
// the band between them; a double punch covers its two overlapping discs.
struct PHREllipseHole {
    int32_t x1;
    int32_t y1;
    int32_t x2;
    int32_t y2;
    int32_t radius;
    int32_t score;
};

static_assert(sizeof(PHRCircleHole) == 16, "four 32-bit fields");
static_assert(sizeof(PHRSquareHole) == 20, "five 32-bit fields");
static_assert(sizeof(PHREllipseHole) == 24, "six 32-bit fields");

// Weights of a score: a perfect hole scores `outline`; every edge pixel and
// every page-coloured pixel inside costs in proportion to edge and mask.
struct PhrWeights {
    int32_t outline;
    int32_t edge;
    int32_t mask;
};

inline bool PhrIsDarkBacking(int32_t bgColor)
{
    return bgColor < kPhrDarkBackingLimit;
}

// Circle, square and double-punch matches.
inline PhrWeights PhrShapeWeights(int32_t bgColor)
{
    return PhrIsDarkBacking(bgColor) ? PhrWeights{150, 1500, 1500} : PhrWeights{160, 300, 200};
}

// Slot matches.
inline PhrWeights PhrSlotWeights(int32_t bgColor)
{
    return PhrIsDarkBacking(bgColor) ? PhrWeights{150, 1000, 1000} : PhrWeights{160, 300, 200};
}

// Ascending selection sort on x (key 0) or y (any other key): each
// position is swapped with the first later entry holding the smallest key
// below its own; equal keys never swap.
void PHRSortCircleHole(int32_t key, PHRCircleHole* list, int32_t count);
// The same on x0 (key 0) or y0.
void PHRSortSquareHole(int32_t key, PHRSquareHole* list, int32_t count);

// Remove entry (or, when entry is null, the one at index), move the later
// entries down and decrement *count. An entry outside the list is ignored.
void PHRDeleteCircleHole(const PHRCircleHole* entry, int32_t index, PHRCircleHole* list,
                         int32_t* count);
void PHRDeleteSquareHole(const PHRSquareHole* entry, int32_t index, PHRSquareHole* list,
                         int32_t* count);

// Writes value over the template disc of radius around (x, y), only the
// points inside the w x h map; a radius without a template writes nothing.
void PHRTagCircleHole(int32_t x, int32_t y, int32_t radius, uint8_t value,
                      const PHRCircleTemplate* templates, uint8_t* map, int32_t w, int32_t h);
// Writes value over the inclusive box clamped to the map.
void PHRTagSquareHole(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t value, uint8_t* map,
                      int32_t w, int32_t h);
