// McdEdgeRefine - the extreme points moved from the region map onto the
// grey page and pulled onto the document's edge there.
//
//   mcdPlaceOnPage, mcdRefinePoint
//
// A point's search window is one millimetre on either side of where it was
// placed. The search walks lines from outside the document inwards (rows
// for the points of the top and bottom sides, columns for those of the
// left and right) and, inside a line, positions along the side, each plain
// or an edge position as McdGreyPage.h tells them.
// Most points take the sixth edge position in a row of one line; the
// bottom row's leftmost point counts the edge positions of each row
// instead, so that a few scattered bright pixels do not stop it early.
#include "multicrop/edges/McdEdgeState.h"

#include "multicrop/edges/McdGreyPage.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int32_t kMcdRowGrowth = 2;  // the counting rule: a row may exceed the one before by this
constexpr int32_t kMcdRowSharePct = 3;  // ... and hold this percentage of resolution_X

// How a point is searched: along rows or columns, the lines (outer) and the
// positions in a line (inner) walked upwards or downwards, and the rule.
struct McdRefineSearch {
    bool rows;
    bool outerUp;
    bool innerUp;
    bool counting;
};
constexpr McdRefineSearch kMcdRefineSearches[kMcdEdgePoints] = {
    {true, true, true, false},     // pt0
    {true, true, false, false},    // pt2_0
    {false, false, true, false},   // pt1
    {false, false, false, false},  // pt2_1
    {true, false, false, false},   // pt2
    {true, false, true, true},     // pt2_2
    {false, true, false, false},   // pt3
    {false, true, true, false},    // pt2_3
};

// Lines lie between low and high: walked upwards from low to high - 1, or
// downwards from high to low + 1.
struct McdSpan {
    int32_t low, high;
};

McdSpan mcdSpan(int32_t v, int32_t reach, int32_t lowest, int32_t highest)
{
    return {std::max(v - reach, lowest), std::min(v + reach, highest)};
}

int32_t mcdFirst(const McdSpan& span, bool up)
{
    return up ? span.low : span.high;
}

bool mcdWithin(const McdSpan& span, bool up, int32_t v)
{
    return up ? v < span.high : v > span.low;
}

}  // namespace

void mcdPlaceOnPage(const MCDEdgeState& s, int32_t& x, int32_t& y)
{
    const McdEdgeCall& c = s.call;
    if (x <= 2)
        x -= static_cast<int32_t>(c.left_reduce_px);
    if (y <= 2)
        y -= static_cast<int32_t>(c.up_reduce_px);
    if (x >= c.label_width - 3)
        x += static_cast<int32_t>(c.right_reduce_px);
    if (y >= c.label_height - 3)
        y += static_cast<int32_t>(c.down_reduce_px);
    x = static_cast<int32_t>((x + c.left_reduce_px) * c.ScaleRatio_X);
    y = static_cast<int32_t>((y + c.up_reduce_px) * c.ScaleRatio_Y);
    x = std::max(std::min(x, c.xsize - 1), int32_t{0});
    y = std::max(std::min(y, c.ysize - 1), int32_t{0});
}

void mcdRefinePoint(const MCDEdgeState& s, int point, int32_t& x, int32_t& y)
{
    const McdEdgeCall& c = s.call;
    const McdRefineSearch& search = kMcdRefineSearches[point];
    const McdGreyPage page(c);
    // Lines run up to the last row or column but one (the companion lies one
    // further inwards), positions from the second to the last but one.
    const McdSpan outer =
        search.rows ? mcdSpan(y, s.dy, 0, c.ysize - 1) : mcdSpan(x, s.dx, 0, c.xsize - 1);
    const McdSpan inner =
        search.rows ? mcdSpan(x, s.dx, 1, c.xsize - 2) : mcdSpan(y, s.dy, 1, c.ysize - 2);
    const int32_t outerStep = search.outerUp ? 1 : -1;
    const int32_t innerStep = search.innerUp ? 1 : -1;
    const int32_t rowTarget = c.resolution_X * kMcdRowSharePct / 100;
    const int32_t placedX = x, placedY = y;
    int32_t candidateX = x, candidateY = y;
    int32_t previousCount = 0;

    for (int32_t line = mcdFirst(outer, search.outerUp); mcdWithin(outer, search.outerUp, line);
         line += outerStep) {
        int32_t count = 0;
        for (int32_t pos = mcdFirst(inner, search.innerUp); mcdWithin(inner, search.innerUp, pos);
             pos += innerStep) {
            // (c, r) the position; the previous pixel one step back along the
            // line, the companion one line further on.
            const int32_t col = search.rows ? pos : line;
            const int32_t row = search.rows ? line : pos;
            const int32_t backC = search.rows ? -innerStep : 0;
            const int32_t backR = search.rows ? 0 : -innerStep;
            const int32_t onC = search.rows ? 0 : outerStep;
            const int32_t onR = search.rows ? outerStep : 0;
            const bool plain = page.PlainPosition(col, row, backC, backR, onC, onR);
            const bool inTolerance =
                search.rows ? std::abs(row - placedY) < s.tolY : std::abs(col - placedX) < s.tolX;
            if (!search.counting) {
                count = plain ? 0 : count + 1;
                if (count == kMcdEdgeRun) {
                    if (inTolerance) {
                        x = col;
                        y = row;
                    }
                    return;
                }
                continue;
            }
            if (plain)
                continue;
            ++count;
            if (count == 1) {
                candidateX = inTolerance ? col : placedX;
                candidateY = inTolerance ? row : placedY;
            }
            if (count >= rowTarget ||
                (previousCount != 0 && count > previousCount + kMcdRowGrowth)) {
                x = candidateX;
                y = candidateY;
                return;
            }
        }
        previousCount = count;
    }
}
