// Where the ends of a slanted stroke meet the rest of the character: from
// the stroke's first point, or from the point where its trace stopped, a
// short walk along the ink's boundary finds the point the connection
// analysis looks from, and a window around it, reaching n + 1 pixels each
// way and 2(n + 1) or 3(n + 1) along the stroke's side, limits what it
// looks at.
//
// A left-falling stroke starts at its top right: the start walk climbs up
// and right along the top of the ink, the end walk first runs right along
// the last row (not beyond the first point's column), then down along the
// lower left boundary. A right-falling stroke starts at its top left: the
// start walk climbs up and left, the end walk first climbs its last column
// (not above the first point's row), then runs down and right.
#include "orientation/strokes/AOstrokeDecompose.h"

#include <algorithm>

namespace {

struct AoCell {
    int32_t x, y;
};

AoCell aoStartOfLeftFalling(const AoDecomposition& d, AoCell p)
{
    for (;;) {
        if (d.Ink(p.x - 1, p.y + 1) && !d.Ink(p.x - 1, p.y))
            p = {p.x - 1, p.y + 1};
        else if (d.Ink(p.x - 1, p.y) && !d.Ink(p.x - 1, p.y - 1))
            p = {p.x - 1, p.y};
        else if (d.Ink(p.x, p.y + 1) && !d.Ink(p.x - 1, p.y))
            p = {p.x, p.y + 1};
        else
            return p;
    }
}

AoCell aoStartOfRightFalling(const AoDecomposition& d, AoCell p)
{
    for (;;) {
        if (d.Ink(p.x - 1, p.y - 1) && !d.Ink(p.x, p.y - 1))
            p = {p.x - 1, p.y - 1};
        else if (d.Ink(p.x, p.y - 1) && !d.Ink(p.x + 1, p.y - 1))
            p = {p.x, p.y - 1};
        else if (d.Ink(p.x - 1, p.y) && !d.Ink(p.x, p.y - 1))
            p = {p.x - 1, p.y};
        else
            return p;
    }
}

AoCell aoEndOfLeftFalling(const AoDecomposition& d, AoCell p, int32_t firstColumn)
{
    int32_t y = p.y;
    while (y + 1 < d.width && d.Ink(p.x, y + 1))
        ++y;
    if (y <= firstColumn)
        p.y = y;
    for (;;) {
        if (d.Ink(p.x + 1, p.y - 1) && !d.Ink(p.x + 1, p.y))
            p = {p.x + 1, p.y - 1};
        else if (d.Ink(p.x + 1, p.y) && !d.Ink(p.x + 1, p.y + 1))
            p = {p.x + 1, p.y};
        else
            return p;
    }
}

AoCell aoEndOfRightFalling(const AoDecomposition& d, AoCell p, int32_t firstRow)
{
    int32_t x = p.x;
    while (d.Ink(x - 1, p.y))
        --x;
    if (x >= firstRow)
        p.x = x;
    for (;;) {
        if (d.Ink(p.x + 1, p.y + 1) && !d.Ink(p.x, p.y + 1))
            p = {p.x + 1, p.y + 1};
        else if (d.Ink(p.x, p.y + 1) && !d.Ink(p.x - 1, p.y + 1))
            p = {p.x, p.y + 1};
        else
            return p;
    }
}

// first..last clipped to 0..limit - 1.
void aoClipRange(int64_t first, int64_t last, int32_t limit, int32_t& clippedFirst, int32_t& offset)
{
    first = std::max<int64_t>(first, 0);
    last = std::min<int64_t>(last, int64_t(limit) - 1);
    clippedFirst = int32_t(first);
    offset = int32_t(last - first);
}

}  // namespace

AoSlantEnd aoFindSlantEnd(const AoDecomposition& d, const AOStroke& stroke, AoSlantEndSide side)
{
    AoSlantEnd end;
    if (stroke.pointCount < 0 || stroke.pointCount >= AO_STROKE_MAX_POINTS)
        return end;
    const AoCell first{stroke.list_x[0], stroke.list_y[0]};
    const AoCell stop{stroke.list_x[stroke.pointCount], stroke.list_y[stroke.pointCount]};
    const bool leftFalling = stroke.ori == AO_ORI_LEFT_FALLING;
    AoCell p{};
    if (side == AoSlantEndSide::Start)
        p = leftFalling ? aoStartOfLeftFalling(d, first) : aoStartOfRightFalling(d, first);
    else
        p = leftFalling ? aoEndOfLeftFalling(d, stop, first.y)
                        : aoEndOfRightFalling(d, stop, first.x);

    end.row = p.x;
    end.column = p.y;
    end.inside = p.x > 0 && p.y > 0;
    const int64_t reach = std::max<int64_t>(d.n + 1, 0);
    aoClipRange(int64_t(p.x) - reach, int64_t(p.x) + reach, d.height, end.firstRow, end.rowOffset);
    if (side == AoSlantEndSide::Start)
        aoClipRange(int64_t(p.y) - reach, int64_t(p.y) + 2 * reach, d.width, end.firstColumn,
                    end.columnOffset);
    else
        aoClipRange(int64_t(p.y) - 3 * reach, int64_t(p.y) + reach, d.width, end.firstColumn,
                    end.columnOffset);
    return end;
}
