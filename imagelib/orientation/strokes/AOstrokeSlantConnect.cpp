// Which horizontal and vertical strokes join one end of a slanted stroke.
//
// The ink connected to the end point inside its window is marked by four
// single-pass floods, one per quadrant around the point; how far they get
// gives the extent within which a joining stroke's middle point must lie
// (a side the ink reaches at the window's edge stays open to the image's
// edge). Over the marked cells, the strongest horizontal and vertical runs
// that beat the stroke's own diagonal run give the row of a joining
// horizontal stroke and the column of a joining vertical one. The straight
// strokes are then judged as candidates on the four sides: the nearest
// horizontal one on the left and on the right, the vertical one above and
// below whose run is closest to the strongest. A side's bit is set when
// its candidate lies on that strongest run. A lone horizontal candidate
// close enough to the end may be mirrored to the other side.
//
// The component mask is a scratch of the call's own: the image is only
// read. Reads outside the image or the planes answer background and 0.
#include "orientation/strokes/AOstrokeSteps.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int32_t kMaxSide = AO_STROKE_MAX_SIDE;

// Fitted slopes (columns per row). A horizontal stroke whose middle row
// is neither the strongest run's row nor the one above it is still looked
// at when its slope is below kHorizontalSlantBelow in size or at least
// kHorizontalSlantFrom (1000.0 when all its points share a row). A
// vertical stroke with a slope below kUprightSlant in size may reach the
// end whatever the end's row.
constexpr double kHorizontalSlantBelow = 0.6;
constexpr double kHorizontalSlantFrom = 4.0;
constexpr double kUprightSlant = 0.3;
// A horizontal candidate's own run stays below this many times the
// strongest one.
constexpr int32_t kRunReachFactor = 3;

// Cells of the window connected to the end point; cells outside the window
// are never marked.
class AoComponentMask {
public:
    AoComponentMask(int32_t firstRow, int32_t firstColumn, int32_t rowOffset, int32_t columnOffset)
        : firstRow_(firstRow), firstColumn_(firstColumn), rowOffset_(rowOffset),
          columnOffset_(columnOffset)
    {}

    bool Marked(int32_t x, int32_t y) const { return Inside(x, y) && cells_[Index(x, y)]; }
    void Mark(int32_t x, int32_t y) { cells_[Index(x, y)] = true; }

private:
    bool Inside(int32_t x, int32_t y) const
    {
        return x >= firstRow_ && x <= firstRow_ + rowOffset_ && y >= firstColumn_ &&
               y <= firstColumn_ + columnOffset_;
    }
    size_t Index(int32_t x, int32_t y) const
    {
        return size_t(x - firstRow_) * size_t(kMaxSide) + size_t(y - firstColumn_);
    }

    int32_t firstRow_, firstColumn_, rowOffset_, columnOffset_;
    std::bitset<size_t(kMaxSide) * size_t(kMaxSide)> cells_;
};

// How far one quadrant flood got from the end point (0 when it marked
// nothing away from it).
struct AoReach {
    int32_t rows = 0, columns = 0;
};

struct AoEndView {
    const AoSlantEndLook& look;

    bool Inside(int32_t x, int32_t y) const
    {
        return x >= 0 && x < look.height && y >= 0 && y < look.width;
    }
    int32_t At(const uint8_t* plane, int32_t x, int32_t y) const
    {
        return Inside(x, y) ? plane[size_t(x) * size_t(look.stride) + size_t(y)] : 0;
    }
    bool Ink(int32_t x, int32_t y) const
    {
        return Inside(x, y) && look.image[size_t(x) * size_t(look.stride) + size_t(y)] == 0;
    }
    int32_t H(int32_t x, int32_t y) const { return At(look.horizontalRuns, x, y); }
    int32_t V(int32_t x, int32_t y) const { return At(look.verticalRuns, x, y); }
};

// One quadrant, rows from the end point towards rowStep's side of the
// window, in each row columns from the end point towards columnStep's
// side. A cell is marked when it is ink and it, its neighbour towards the
// end point's column or its neighbour towards the end point's row is
// marked already.
AoReach aoFloodQuadrant(const AoEndView& view, AoComponentMask& mask, int32_t rowStep,
                        int32_t columnStep)
{
    const AoSlantEndLook& e = view.look;
    const int32_t lastRow = rowStep < 0 ? e.wx : e.wx + e.m;
    const int32_t lastColumn = columnStep < 0 ? e.wy : e.wy + e.o;
    AoReach reach;
    for (int32_t x = e.px;; x += rowStep) {
        for (int32_t y = e.py;; y += columnStep) {
            if (view.Ink(x, y) && (mask.Marked(x, y) || mask.Marked(x, y - columnStep) ||
                                   mask.Marked(x - rowStep, y))) {
                mask.Mark(x, y);
                reach.rows = std::max(reach.rows, std::abs(x - e.px));
                reach.columns = std::max(reach.columns, std::abs(y - e.py));
            }
            if (y == lastColumn)
                break;
        }
        if (x == lastRow)
            break;
    }
    return reach;
}

// Rows and columns within which a joining stroke's middle point must lie.
struct AoExtent {
    int32_t top, bottom, left, right;
};

AoExtent aoComponentExtent(const AoSlantEndLook& e, AoReach upRight, AoReach upLeft,
                           AoReach downLeft, AoReach downRight)
{
    const int32_t toTop = e.px - e.wx, toBottom = e.wx + e.m - e.px;
    const int32_t toLeft = e.py - e.wy, toRight = e.wy + e.o - e.py;
    AoExtent extent;
    extent.top = upRight.rows >= toTop || upLeft.rows >= toTop
                     ? 0
                     : std::min(e.px - upRight.rows, e.px - upLeft.rows);
    extent.bottom = downLeft.rows >= toBottom || downRight.rows >= toBottom
                        ? e.height - 1
                        : std::max(e.px + downLeft.rows, e.px + downRight.rows);
    extent.left = upLeft.columns >= toLeft || downLeft.columns >= toLeft
                      ? 0
                      : std::min(e.py - upLeft.columns, e.py - downLeft.columns);
    extent.right = upRight.columns >= toRight || downRight.columns >= toRight
                       ? e.width - 1
                       : std::max(e.py + upRight.columns, e.py + downRight.columns);
    return extent;
}

// The strongest straight runs of the component that beat its own diagonal
// run there: bestH at row hRow, bestV (within m columns of the end) at
// column vCol, the first cell in raster order on ties. Without such a
// horizontal run hRow is the end's own row, so vertical strokes still
// split into upper and lower ones around the end.
struct AoStrongestRuns {
    int32_t bestH = 0, hRow = 0;
    int32_t bestV = 0, vCol = 0;
};

AoStrongestRuns aoStrongestRuns(const AoEndView& view, const AoComponentMask& mask)
{
    const AoSlantEndLook& e = view.look;
    const uint8_t* own = e.stroke->ori == AO_ORI_LEFT_FALLING ? e.risingRuns : e.fallingRuns;
    AoStrongestRuns runs;
    runs.hRow = e.px;
    runs.vCol = e.py;
    for (int32_t x = e.wx; x <= e.wx + e.m; ++x) {
        for (int32_t y = e.wy; y <= e.wy + e.o; ++y) {
            if (!mask.Marked(x, y))
                continue;
            const int32_t diagonal = view.At(own, x, y);
            const int32_t h = view.H(x, y), v = view.V(x, y);
            if (h > diagonal && h > runs.bestH) {
                runs.bestH = h;
                runs.hRow = x;
            }
            if (std::abs(y - e.py) <= e.m && v > diagonal && v > runs.bestV) {
                runs.bestV = v;
                runs.vCol = y;
            }
        }
    }
    return runs;
}

struct AoCell {
    int32_t x, y;
};

struct AoVerticalCandidate {
    AoCell at;
    int32_t value;        // the strongest vertical run at its middle point
    int32_t firstColumn;  // column of its first point
};

// The candidates on the four sides. Each starts at a position that means
// "none": the left one at (0, 0), the right one at the bottom-right
// corner, the upper one in row 0, the lower one in the last row.
struct AoCandidates {
    AoCell left, right;
    int32_t hMin = -1, hMax = -1;  // columns the accepted horizontal candidates cover
    AoVerticalCandidate upper, lower;

    AoCandidates(int32_t width, int32_t height)
    {
        left = {0, 0};
        right = {height - 1, width - 1};
        upper = {{0, 0}, 0, -1};
        lower = {{height - 1, width - 1}, 0, -1};
    }
};

struct AoStrokeEnd {
    int32_t s0, sL;         // rows of the stroke's first and last point
    bool lastEnd;           // nearer the last point, or as near to both
    bool strictlyFirstEnd;  // nearer the first point
    bool strictlyLastEnd;   // nearer the last point
    int32_t span, half;
};

int32_t aoDistance(AoCell a, AoCell b)
{
    return std::abs(a.y - b.y) + std::abs(a.x - b.x);
}

void aoTakeHorizontal(const AoSlantEndLook& e, const AoStrokeEnd& end, const AoStrongestRuns& runs,
                      const AOStroke& q, AoCell mid, AoCandidates& c)
{
    const int32_t n = q.pointCount;
    if (!(std::fabs(q.slant) < kHorizontalSlantBelow || mid.x == runs.hRow ||
          q.slant >= kHorizontalSlantFrom || mid.x + 1 == runs.hRow))
        return;
    if (std::abs(runs.hRow - mid.x) > end.half || std::abs(e.px - mid.x) > e.m)
        return;
    const int32_t qx0 = q.list_x[0];
    const bool nearThisEnd = end.lastEnd ? std::abs(end.sL - qx0) < std::abs(end.s0 - qx0)
                                         : std::abs(end.s0 - qx0) < std::abs(end.sL - qx0);
    if (!nearThisEnd)
        return;
    AoCell& side = mid.y > e.py ? c.right : c.left;
    const AoCell point{e.px, e.py};
    if (aoDistance(mid, point) >= aoDistance(side, point) || std::abs(mid.x - e.px) >= end.span)
        return;
    side = mid;
    const int32_t first = q.list_y[0], last = q.list_y[n - 1];
    const int32_t low = std::min(first, last), high = std::max(first, last);
    if (c.hMin < 0) {
        c.hMin = low;
        c.hMax = high;
    } else {
        c.hMin = std::min(c.hMin, low);
        c.hMax = std::max(c.hMax, high);
    }
}

void aoTakeVertical(const AoEndView& view, const AoStrokeEnd& end, const AoStrongestRuns& runs,
                    const AOStroke& q, AoCell mid, AoCandidates& c)
{
    const AoSlantEndLook& e = view.look;
    const AOStroke& s = *e.stroke;
    const int32_t k = s.pointCount;
    if (std::abs(runs.vCol - mid.y) > end.half || std::abs(e.py - mid.y) > e.m)
        return;
    const bool leftFalling = s.ori == AO_ORI_LEFT_FALLING;
    // A vertical stroke joins a left-falling stroke's first (upper right)
    // end at or right of its column and its last end at or left of it; a
    // right-falling stroke's ends the other way round. An end as far from
    // both points is neither.
    const bool properSide =
        leftFalling
            ? (end.strictlyFirstEnd && mid.y >= e.py) || (end.strictlyLastEnd && mid.y <= e.py)
            : (end.strictlyFirstEnd && mid.y <= e.py) || (end.strictlyLastEnd && mid.y >= e.py);
    if (!properSide)
        return;
    const int32_t vmax =
        std::max({view.V(mid.x, mid.y), view.V(mid.x, mid.y + 1), view.V(mid.x, mid.y + 2)});
    const bool upright = std::fabs(q.slant) < kUprightSlant;
    const int32_t quarterRow = s.list_x[k / 4];
    if (mid.x < runs.hRow) {
        AoVerticalCandidate& u = c.upper;
        if ((e.px < vmax || upright) && e.px - mid.x < vmax && q.list_x[0] <= quarterRow &&
            std::abs(mid.y - runs.vCol) <= std::abs(u.at.y - runs.vCol) &&
            std::abs(runs.bestV - vmax) < std::abs(runs.bestV - u.value) &&
            std::abs(mid.y - e.py) < end.span)
            u = {mid, vmax, q.list_y[0]};
    } else if (mid.x > runs.hRow) {
        AoVerticalCandidate& d = c.lower;
        if ((upright || e.height - e.px < vmax) && mid.x - e.px < vmax &&
            quarterRow <= q.list_x[q.pointCount - 1] &&
            std::abs(mid.y - runs.vCol) <= std::abs(d.at.y - runs.vCol) &&
            std::abs(runs.bestV - vmax) < std::abs(runs.bestV - d.value) &&
            std::abs(mid.y - e.py) < end.span) {
            d = {mid, vmax, q.list_y[0]};
            // Ink just left of the vertical stroke in the rows of the
            // slanted stroke's middle and last points: the vertical stroke
            // runs beside the slanted one's lower part rather than meeting
            // this end, and gives no position (its run and first column
            // stay).
            const int32_t besideColumn = q.minY - 1;
            if (leftFalling && mid.y >= s.list_y[k - 1] &&
                view.Ink(s.list_x[k / 2], besideColumn) && view.Ink(s.list_x[k - 1], besideColumn))
                d.at = {e.height - 1, e.width - 1};
        }
    }
}

// A lone horizontal candidate near enough to the end, measured against
// the strongest horizontal run, stands for one on the other side too.
void aoMirrorHorizontal(const AoSlantEndLook& e, const AoStrokeEnd& end,
                        const AoStrongestRuns& runs, AoCandidates& c)
{
    const AoCandidates none(e.width, e.height);
    const bool hasLeft = c.left.x != none.left.x || c.left.y != none.left.y;
    const bool hasRight = c.right.x != none.right.x || c.right.y != none.right.y;
    const AOStroke& s = *e.stroke;
    if (!hasLeft && hasRight) {
        const int32_t offset = std::abs(c.right.y - e.py - end.half);
        if (2 * offset < runs.bestH / 2) {
            c.left = {c.right.x, e.py - std::max(end.half, offset)};
            if (c.left.y <= s.list_y[0] - s.list_y[s.pointCount - 1])
                c.left = none.left;
        }
    } else if (hasLeft && !hasRight) {
        const int32_t offset = std::abs(c.left.y - e.py);
        if (2 * offset < runs.bestH / 2)
            c.right = {c.left.x,
                       offset > end.half ? e.py + end.half + offset : e.py + 2 * end.half};
    }
}

uint8_t aoFlags(const AoEndView& view, const AoStrokeEnd& end, const AoStrongestRuns& runs,
                const AoCandidates& c)
{
    const AoSlantEndLook& e = view.look;
    uint8_t flags = 0;
    if (runs.bestH != 0 && runs.bestH > end.sL - end.s0) {
        if (c.left.y >= 1 && view.H(runs.hRow, c.left.y) == runs.bestH &&
            view.H(c.left.x, c.left.y) < kRunReachFactor * runs.bestH)
            flags |= AO_JOIN_LEFT;
        if (c.right.y < e.width - 1 && view.H(runs.hRow, c.right.y) == runs.bestH &&
            view.H(c.right.x, c.right.y) < kRunReachFactor * runs.bestH)
            flags |= AO_JOIN_RIGHT;
    }
    if (runs.bestV != 0) {
        // With horizontal strokes on both sides a vertical one must lie
        // between them.
        const uint8_t bothSides = AO_JOIN_LEFT | AO_JOIN_RIGHT;
        const auto between = [&](int32_t column) { return c.hMin < column && column < c.hMax; };
        if (c.lower.at.x < e.height - 1 && view.V(c.lower.at.x, runs.vCol) == runs.bestV &&
            (between(c.lower.firstColumn) || flags != bothSides))
            flags |= AO_JOIN_BELOW;
        if (c.upper.at.x != 0 && view.V(c.upper.at.x, runs.vCol) == runs.bestV &&
            (between(c.upper.firstColumn) || flags != bothSides))
            flags |= AO_JOIN_ABOVE;
    }
    return flags;
}

}  // namespace

uint8_t aoSlantConnectFlags(const AoSlantEndLook& e)
{
    if (e.firstPassCount <= 0)
        return 0;  // no straight stroke to join
    const AoEndView view{e};
    const AOStroke& s = *e.stroke;

    AoComponentMask mask(e.wx, e.wy, e.m, e.o);
    mask.Mark(e.px, e.py);
    const AoReach upRight = aoFloodQuadrant(view, mask, -1, +1);
    const AoReach upLeft = aoFloodQuadrant(view, mask, -1, -1);
    const AoReach downLeft = aoFloodQuadrant(view, mask, +1, -1);
    const AoReach downRight = aoFloodQuadrant(view, mask, +1, +1);
    const AoExtent extent = aoComponentExtent(e, upRight, upLeft, downLeft, downRight);
    const AoStrongestRuns runs = aoStrongestRuns(view, mask);

    AoStrokeEnd end;
    end.s0 = s.list_x[0];
    end.sL = s.list_x[s.pointCount - 1];
    const int32_t toFirst = std::abs(e.px - end.s0), toLast = std::abs(e.px - end.sL);
    end.lastEnd = toLast <= toFirst;
    end.strictlyFirstEnd = toFirst < toLast;
    end.strictlyLastEnd = toLast < toFirst;
    end.span = std::max(e.m, e.o);
    end.half = end.span / 2;

    AoCandidates candidates(e.width, e.height);
    for (int32_t id = 0; id < e.firstPassCount; ++id) {
        const AOStroke& q = e.strokes[id];
        if (q.ori != AO_ORI_HORIZONTAL && q.ori != AO_ORI_VERTICAL)
            continue;
        if (q.pointCount < 1 || q.pointCount > AO_STROKE_MAX_POINTS)
            continue;  // no points to judge
        const AoCell mid{q.list_x[q.pointCount / 2], q.list_y[q.pointCount / 2]};
        if (mid.x < extent.top || mid.x > extent.bottom || mid.y < extent.left ||
            mid.y > extent.right)
            continue;
        if (q.ori == AO_ORI_HORIZONTAL)
            aoTakeHorizontal(e, end, runs, q, mid, candidates);
        else
            aoTakeVertical(view, end, runs, q, mid, candidates);
    }
    aoMirrorHorizontal(e, end, runs, candidates);
    return aoFlags(view, end, runs, candidates);
}

extern "C" {

int32_t GetSlantConectOrientaion(uint8_t* pImage, uint8_t* pHorizontalRuns, uint8_t* pVerticalRuns,
                                 uint8_t* pRisingRuns, uint8_t* pFallingRuns, int32_t lStride,
                                 int32_t lWidth, int32_t lHeight, AOStroke* pStrokes,
                                 int32_t lFirstPassCount, AOStroke* pStroke, int32_t lPx,
                                 int32_t lPy, int32_t lWx, int32_t lWy, int32_t lM, int32_t lO,
                                 uint8_t* pFlags)
{
    if (pFlags == nullptr)
        return 0;
    *pFlags = 0;
    const bool planes = pImage != nullptr && pHorizontalRuns != nullptr &&
                        pVerticalRuns != nullptr && pRisingRuns != nullptr &&
                        pFallingRuns != nullptr;
    const bool geometry = aoStrokeImageFits(lWidth, lHeight, lStride);
    const bool window = lWx >= 0 && lWy >= 0 && lM >= 0 && lO >= 0 && lM < lHeight - lWx &&
                        lO < lWidth - lWy && lPx >= lWx && lPx <= lWx + lM && lPy >= lWy &&
                        lPy <= lWy + lO;
    const bool stroke = pStroke != nullptr && pStroke->pointCount >= 1 &&
                        pStroke->pointCount <= AO_STROKE_MAX_POINTS;
    const bool buffer = pStrokes != nullptr || lFirstPassCount <= 0;
    if (!planes || !geometry || !window || !stroke || !buffer)
        return 0;
    const AoSlantEndLook look{pImage,
                              pHorizontalRuns,
                              pVerticalRuns,
                              pRisingRuns,
                              pFallingRuns,
                              lStride,
                              lWidth,
                              lHeight,
                              pStrokes,
                              std::min<int32_t>(lFirstPassCount, AO_STROKE_BUFFER_STROKES),
                              pStroke,
                              lPx,
                              lPy,
                              lWx,
                              lWy,
                              lM,
                              lO};
    *pFlags = aoSlantConnectFlags(look);
    return 0;
}

}  // extern "C"
