// The decomposition's second pass: left-falling and right-falling strokes.
//
// A left-falling trace starts at an unmarked upper-left edge pixel and
// follows that map down-left, left or down; a right-falling trace follows
// the lower-left map down-right, right or down. Pixels that the first pass
// found straight carry marks there and are never taken. Along the way a
// trace gathers its largest diagonal run (the stroke's weight), the side
// sums that tell on which side of its chord it bends, and the ink run to
// the right of each point. The stroke keeps every point but the last one
// written, which stays in the record just past the stroke as the point the
// end search starts from.
//
// A trace is followed to its end, marking what it takes, even once it is
// too long to keep: only its first AO_STROKE_MAX_POINTS points are
// written, and a trace of more than 199 points is dropped.
#include "orientation/strokes/AOstrokeDecompose.h"
#include "orientation/strokes/AOstrokeSteps.h"

#include <algorithm>

namespace {

struct AoSlantStep {
    int32_t dx, dy;
    bool diagonal;  // counted in the diagonal steps, else in the straight ones
};

struct AoSlantKind {
    uint8_t ori;
    AoPlane map;   // starts and carries the trace
    AoPlane runs;  // gives its weight
    AoSlantStep steps[3];
};

constexpr AoSlantKind kLeftFalling = {
    AO_ORI_LEFT_FALLING,
    AO_PLANE_UPPER_LEFT,
    AO_PLANE_RISING_RUNS,
    {{1, -1, true}, {0, -1, false}, {1, 0, false}},
};
constexpr AoSlantKind kRightFalling = {
    AO_ORI_RIGHT_FALLING,
    AO_PLANE_LOWER_LEFT,
    AO_PLANE_FALLING_RUNS,
    {{1, 1, true}, {0, 1, false}, {1, 0, false}},
};

// Ink pixels from (x, y) rightwards, the point included, at most limit.
int32_t aoInkRun(const AoDecomposition& d, int32_t x, int32_t y, int64_t limit)
{
    int32_t run = 0;
    while (run < limit && d.Ink(x, y + run))
        ++run;
    return run;
}

// Point m of the stroke's side sums. A step down adds the row's pixels
// left and right of the point; a step along the row moves one pixel from
// the side the trace leaves (left for a left-falling, right for a
// right-falling trace) and writes that sum back over the row's earlier
// points, so that each row counts once.
void aoSideSums(AOStroke& s, int32_t m, int32_t width, bool leftFalling)
{
    const int32_t x = s.list_x[m], y = s.list_y[m];
    if (m == 0) {
        s.leftArea[0] = y;
        s.rightArea[0] = width - 1 - y;
        return;
    }
    if (x == s.list_x[m - 1] + 1) {
        s.leftArea[m] = s.leftArea[m - 1] + y;
        s.rightArea[m] = s.rightArea[m - 1] + (width - 1 - y);
        return;
    }
    int32_t* shrinking = leftFalling ? s.leftArea : s.rightArea;
    int32_t* kept = leftFalling ? s.rightArea : s.leftArea;
    shrinking[m] = shrinking[m - 1] - 1;
    kept[m] = kept[m - 1];
    for (int32_t j = m - 1; j >= 0 && s.list_x[j] == x; --j)
        shrinking[j] = shrinking[m];
}

void aoConnectEnds(AoDecomposition& d, AOStroke& stroke)
{
    for (const AoSlantEndSide side : {AoSlantEndSide::Start, AoSlantEndSide::Last}) {
        uint8_t& flags = side == AoSlantEndSide::Start ? stroke.startConnect : stroke.endConnect;
        const AoSlantEnd end = aoFindSlantEnd(d, stroke, side);
        if (!end.inside) {
            flags = 0;
            continue;
        }
        const AoSlantEndLook look{d.image,
                                  d.Plane(AO_PLANE_HORIZONTAL_RUNS),
                                  d.Plane(AO_PLANE_VERTICAL_RUNS),
                                  d.Plane(AO_PLANE_RISING_RUNS),
                                  d.Plane(AO_PLANE_FALLING_RUNS),
                                  d.stride,
                                  d.width,
                                  d.height,
                                  d.strokes,
                                  d.firstPassCount,
                                  &stroke,
                                  end.row,
                                  end.column,
                                  end.firstRow,
                                  end.firstColumn,
                                  end.rowOffset,
                                  end.columnOffset};
        flags = aoSlantConnectFlags(look);
    }
}

void aoTraceSlanted(AoDecomposition& d, const AoSlantKind& kind, int32_t x, int32_t y)
{
    AOStroke& s = d.NextSlot();
    const bool leftFalling = kind.ori == AO_ORI_LEFT_FALLING;
    const int64_t inkLimit = 4 * (d.n + 1);
    int32_t m = -1;
    int32_t runLength = 0;
    int32_t minX = x, maxX = x, minY = y, maxY = y;
    int32_t widestEarlier = -1;
    bool widestFound = false;
    int32_t downLeft = 0, downRight = 0, straight = 0;

    // A trace ends where it would reach row 0, column 0 or leave the image.
    while (y < d.width && x < d.height && x >= 1 && y >= 1) {
        ++m;
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
        runLength = std::max<int32_t>(runLength, d.At(kind.runs, x, y));
        if (m < AO_STROKE_MAX_POINTS) {
            s.list_x[m] = static_cast<uint8_t>(x);
            s.list_y[m] = static_cast<uint8_t>(y);
            s.downLeftSteps[m] = downLeft;
            s.downRightSteps[m] = downRight;
            s.straightSteps[m] = straight;
            aoSideSums(s, m, d.width, leftFalling);
            const int32_t run = aoInkRun(d, x, y, inkLimit);
            s.inkRun[m] = run;
            if (!widestFound && run > d.n && run > widestEarlier) {
                s.widestIndex = m;
                widestFound = true;
            }
            widestEarlier = std::max(widestEarlier, run);
        }

        const AoSlantStep* taken = nullptr;
        for (const AoSlantStep& step : kind.steps) {
            if (d.At(kind.map, x + step.dx, y + step.dy) == AO_EDGE) {
                taken = &step;
                break;
            }
        }
        if (taken == nullptr)
            break;
        x += taken->dx;
        y += taken->dy;
        d.Cell(kind.map, x, y) = AO_EDGE_VISITED;
        if (!taken->diagonal)
            ++straight;
        else if (leftFalling)
            ++downLeft;
        else
            ++downRight;
    }

    // m is the last point written; the stroke keeps points 0..m - 1 (at
    // least one, whatever n), and its box, over every point written, must
    // cover n rows and n columns.
    const bool accepted =
        m >= 1 && m > d.n && int64_t(maxX) - minX + 1 >= d.n && int64_t(maxY) - minY + 1 >= d.n;
    if (!accepted || m + 1 > AO_STROKE_MAX_POINTS - 1)
        return;
    s.ori = kind.ori;
    s.id = d.count;
    s.runLength = runLength;
    AssignStrokeEx(&s, maxX, maxY, minX, minY, m, 0, d.word, d.width, int32_t(d.n));
    aoConnectEnds(d, s);
    ++d.count;
}

}  // namespace

void aoTraceSlantedStrokes(AoDecomposition& d)
{
    for (int32_t x = 0; x < d.height; ++x) {
        for (int32_t y = 0; y < d.width; ++y) {
            for (const AoSlantKind* kind : {&kLeftFalling, &kRightFalling}) {
                if (d.Full())
                    return;
                if (d.Cell(kind->map, x, y) == AO_EDGE)
                    aoTraceSlanted(d, *kind, x, y);
            }
        }
    }
}
