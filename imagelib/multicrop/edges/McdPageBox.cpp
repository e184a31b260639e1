// McdPageBox - the region's bounding box placed on the page and pulled in
// to the document's edges there.
//
//   mcdPlacePageBox           the map box scaled onto the page
//   mcdTightenPageBox         each bound searched across the box's extent
//   mcdTightenBetweenPoints   each bound searched across its side's
//                             extreme points, 3 mm beyond them
//
// A bound is searched one millimetre on either side of where the map put
// it, line by line from outside the document inwards (columns for the
// right and left bounds, rows for the bottom and top); the first line
// holding kMcdEdgeRun edge positions in a row (McdGreyPage.h) becomes the
// bound, and with no such line the bound stays. Inside a line the walk
// goes down the page or to the right; the previous pixel is the next one
// along the walk, the companion the next line inwards. The searches run
// right, bottom, left, top, each across the bounds the earlier ones left.
// The bounds are the region's min_x ... max_y entries.
#include "multicrop/edges/McdEdgeState.h"

#include "multicrop/edges/McdGreyPage.h"

#include <algorithm>

namespace {

constexpr int32_t kMcdBeyondPointsMm = 3;

enum McdBound { kMcdRight, kMcdBottom, kMcdLeft, kMcdTop };

// One bound's search: lines from `first` towards `last` (excluded),
// positions from `from` up to `to` (excluded).
struct McdBoundSearch {
    McdBound bound;
    int32_t first, last;
    int32_t from, to;
};

int32_t& mcdBoundEntry(const MCDEdgeState& s, McdBound bound)
{
    const McdEdgeCall& c = s.call;
    const int32_t i = c.serial_num;
    switch (bound) {
    case kMcdRight:
        return c.max_x[i];
    case kMcdBottom:
        return c.max_y[i];
    case kMcdLeft:
        return c.min_x[i];
    case kMcdTop:
    default:
        return c.min_y[i];
    }
}

void mcdSearchBound(const MCDEdgeState& s, const McdBoundSearch& search)
{
    const McdGreyPage page(s.call);
    const bool columns = search.bound == kMcdRight || search.bound == kMcdLeft;
    const int32_t step = search.bound == kMcdRight || search.bound == kMcdBottom ? -1 : 1;
    for (int32_t line = search.first; step < 0 ? line > search.last : line < search.last;
         line += step) {
        int32_t run = 0;
        for (int32_t pos = search.from; pos < search.to; ++pos) {
            const bool plain = columns ? page.PlainPosition(line, pos, 0, 1, step, 0)
                                       : page.PlainPosition(pos, line, 1, 0, 0, step);
            run = plain ? 0 : run + 1;
            if (run == kMcdEdgeRun) {
                mcdBoundEntry(s, search.bound) = line;
                return;
            }
        }
    }
}

void mcdSetBox(const MCDEdgeState& s, const McdPageBox& box)
{
    mcdBoundEntry(s, kMcdRight) = box.right;
    mcdBoundEntry(s, kMcdBottom) = box.bottom;
    mcdBoundEntry(s, kMcdLeft) = box.left;
    mcdBoundEntry(s, kMcdTop) = box.top;
}

}  // namespace

McdPageBox mcdPlacePageBox(const MCDEdgeState& s)
{
    const McdEdgeCall& c = s.call;
    const double rx = c.ScaleRatio_X, ry = c.ScaleRatio_Y;
    McdPageBox box;
    box.right = static_cast<int32_t>(s.R * rx + c.left_reduce_px * rx);
    box.bottom = static_cast<int32_t>(s.B * ry + c.up_reduce_px * ry);
    box.left = static_cast<int32_t>(s.L * rx + c.left_reduce_px * rx);
    box.top = static_cast<int32_t>(s.T * ry + c.up_reduce_px * ry);
    // The map's last column and row scale past the page (its 100-dpi width
    // is rounded up), and with no cut at the right or bottom nothing takes
    // them back; the searches read the lines of the box.
    box.right = std::min(box.right, c.xsize - 1);
    box.bottom = std::min(box.bottom, c.ysize - 1);
    box.left = std::max(box.left, int32_t{0});
    box.top = std::max(box.top, int32_t{0});
    return box;
}

void mcdTightenPageBox(const MCDEdgeState& s, const McdPageBox& box)
{
    const McdEdgeCall& c = s.call;
    const int32_t w = c.xsize, h = c.ysize;
    const int32_t i = c.serial_num;
    mcdSetBox(s, box);
    mcdSearchBound(s, {kMcdRight, std::min(box.right + s.dx, w - 1), std::max(box.right - s.dx, 1),
                       c.min_y[i], c.max_y[i] - 1});
    mcdSearchBound(s, {kMcdBottom, std::min(box.bottom + s.dy, h - 1),
                       std::max(box.bottom - s.dy, 1), c.min_x[i], c.max_x[i] - 1});
    mcdSearchBound(s, {kMcdLeft, std::max(box.left - s.dx, 0), std::min(box.left + s.dx, w - 2),
                       c.min_y[i], c.max_y[i] - 1});
    mcdSearchBound(s, {kMcdTop, std::max(box.top - s.dy, 0), std::min(box.top + s.dy, h - 2),
                       c.min_x[i], c.max_x[i] - 1});
}

void mcdTightenBetweenPoints(const MCDEdgeState& s, const McdPageBox& box)
{
    const McdEdgeCall& c = s.call;
    const int32_t w = c.xsize, h = c.ysize;
    const int32_t farX = kMcdBeyondPointsMm * s.dx;
    const int32_t farY = kMcdBeyondPointsMm * s.dy;
    mcdSetBox(s, box);
    mcdSearchBound(s, {kMcdRight, std::min(box.right + s.dx, w - 2), std::max(box.right - s.dx, 1),
                       std::max(s.pt_y[1] - farY, 1), std::min(s.pt2_y[1] + farY, h - 2)});
    mcdSearchBound(s,
                   {kMcdBottom, std::min(box.bottom + s.dy, h - 2), std::max(box.bottom - s.dy, 1),
                    std::max(s.pt2_x[2] - farX, 1), std::min(s.pt_x[2] + farX, w - 2)});
    mcdSearchBound(s, {kMcdLeft, std::max(box.left - s.dx, 1), std::min(box.left + s.dx, w - 2),
                       std::max(s.pt2_y[3] - farY, 1), std::min(s.pt_y[3] + farY, h - 2)});
    // The top search stops one column short of its window's end.
    mcdSearchBound(s, {kMcdTop, std::max(box.top - s.dy, 1), std::min(box.top + s.dy, h - 2),
                       std::max(s.pt_x[0] - farX, 1), std::min(s.pt2_x[0] + farX, w - 2) - 1});
}
