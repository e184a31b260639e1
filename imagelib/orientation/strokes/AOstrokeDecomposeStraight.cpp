// The decomposition's first pass: horizontal and vertical strokes.
//
// Three walks follow the ink's edges in raster order of their starts: a
// vertical trace down a left edge, a horizontal trace along a top edge and
// a bottom-edge walk along a bottom edge. At each point the run values say
// whether the ink runs vertically, horizontally or diagonally there; the
// straight points are marked in the diagonal maps, so that the second pass
// does not take them for slanted strokes. Three segment trackers follow
// the stretches of each kind; the stretch of the walk's own direction is
// the stroke, widened by a diagonal point or stretch that touches it. The
// bottom-edge walk only marks.
//
// One point a row (vertical trace) or a column (the others): a trace of an
// image of at most 256 x 256 pixels has at most 256 points. They are held
// here; only the kept stretch goes into the stroke record.
#include "orientation/strokes/AOstrokeDecompose.h"

#include <algorithm>

namespace {

constexpr int32_t kTracePoints = 256;
constexpr int32_t kRecordBoxStart = 200;  // minX, minY that InitialStroke starts a record with

enum class AoWalk { Vertical, Horizontal, BottomEdge };

enum AoCase : int32_t { AO_CASE_VERTICAL, AO_CASE_HORIZONTAL, AO_CASE_DIAGONAL, AO_CASE_NONE };

// The values read at one point.
struct AoPointValues {
    int32_t vertical;     // V, refined in the vertical trace
    int32_t horizontal;   // H as read
    int32_t horizontalW;  // H' of the horizontal trace and the walk; H in the vertical trace
    int32_t rising, falling;
    int32_t risingW, fallingW;  // largest over the point's window
};

struct AoTracker {
    int32_t s = -1, r = -1;  // first and last index of the stretch
    int32_t value = 0;
};

struct AoBox {
    int32_t minX, maxX, minY, maxY;
    void Start(int32_t x, int32_t y) { minX = maxX = x, minY = maxY = y; }
    void Take(int32_t x, int32_t y)
    {
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
};

// The points of one trace with their running step counts.
struct AoTracePoints {
    int32_t x[kTracePoints], y[kTracePoints];
    int32_t downLeft[kTracePoints], downRight[kTracePoints], straight[kTracePoints];
};

struct AoStep {
    int32_t dx, dy;
    int32_t* counts;  // the step count this step raises
};

class AoStraightWalk {
public:
    AoStraightWalk(AoDecomposition& d, AoWalk kind) : d_(d), kind_(kind) {}
    void Run(int32_t x0, int32_t y0);

private:
    AoPlane OwnMap() const;
    void ChooseStart(int32_t& x0, int32_t& y0);
    AoPointValues Read(int32_t x, int32_t y) const;
    AoCase Classify(const AoPointValues& v) const;
    void Mark(int32_t x, int32_t y);
    bool Track(AoCase c, const AoPointValues& v, int32_t m);
    bool FindNext(int32_t m);
    bool CloseVertical();
    bool CloseHorizontal();
    void Store(AOStroke& stroke, uint8_t ori);

    AoDecomposition& d_;
    AoWalk kind_;
    int32_t direction_ = 1;  // column step of the horizontal trace and the walk
    AoBox box_{};            // over every point looked at
    AoTracker trackers_[3];  // by case: vertical, horizontal, diagonal
    AoTracePoints p_;
};

AoPlane AoStraightWalk::OwnMap() const
{
    switch (kind_) {
    case AoWalk::Vertical:
        return AO_PLANE_LEFT_EDGE;
    case AoWalk::Horizontal:
        return AO_PLANE_TOP_EDGE;
    case AoWalk::BottomEdge:
        break;
    }
    return AO_PLANE_BOTTOM_EDGE;
}

// A horizontal trace or walk goes right unless its map goes on down-left
// of the start; then it goes left from the far end of the start's run.
void AoStraightWalk::ChooseStart(int32_t& x0, int32_t& y0)
{
    direction_ = 1;
    if (kind_ == AoWalk::Vertical || d_.At(OwnMap(), x0 + 1, y0 - 1) != AO_EDGE)
        return;
    direction_ = -1;
    while (y0 + 1 < d_.width && d_.At(OwnMap(), x0, y0 + 1) == AO_EDGE)
        ++y0;
}

AoPointValues AoStraightWalk::Read(int32_t x, int32_t y) const
{
    AoPointValues v{};
    v.vertical = d_.At(AO_PLANE_VERTICAL_RUNS, x, y);
    v.horizontal = d_.At(AO_PLANE_HORIZONTAL_RUNS, x, y);
    v.rising = d_.At(AO_PLANE_RISING_RUNS, x, y);
    v.falling = d_.At(AO_PLANE_FALLING_RUNS, x, y);

    // The window: n pixels right of the point (vertical trace), below it
    // (horizontal trace) or above it, never into row 0 (bottom-edge walk).
    const int64_t reach = std::max<int64_t>(d_.n, 0);
    int32_t dx = 0, dy = 0, steps = 0;
    if (kind_ == AoWalk::Vertical) {
        dy = 1;
        steps = int32_t(std::min<int64_t>(reach, d_.width - 1 - y));
    } else if (kind_ == AoWalk::Horizontal) {
        dx = 1;
        steps = int32_t(std::min<int64_t>(reach, d_.height - 1 - x));
    } else {
        dx = -1;
        steps = int32_t(std::min<int64_t>(reach, x > 0 ? x - 1 : 0));
    }
    v.risingW = v.rising;
    v.fallingW = v.falling;
    int32_t widestH = v.horizontal;
    for (int32_t k = 1; k <= steps; ++k) {
        v.risingW =
            std::max<int32_t>(v.risingW, d_.At(AO_PLANE_RISING_RUNS, x + k * dx, y + k * dy));
        v.fallingW =
            std::max<int32_t>(v.fallingW, d_.At(AO_PLANE_FALLING_RUNS, x + k * dx, y + k * dy));
        widestH =
            std::max<int32_t>(widestH, d_.At(AO_PLANE_HORIZONTAL_RUNS, x + k * dx, y + k * dy));
    }

    // The own direction's value, raised to a much longer vertical run
    // beside the point: right of it (vertical trace), below it (horizontal
    // trace) or above it (walk).
    const int64_t margin = 2 * d_.n;
    v.horizontalW = v.horizontal;
    switch (kind_) {
    case AoWalk::Vertical:
        if (y + 1 < d_.width) {
            const int32_t beside = d_.At(AO_PLANE_VERTICAL_RUNS, x, y + 1);
            if (beside > v.vertical + margin)
                v.vertical = beside;
        }
        break;
    case AoWalk::Horizontal:
        v.horizontalW = widestH;
        if (x + 1 < d_.height) {
            const int32_t below = d_.At(AO_PLANE_VERTICAL_RUNS, x + 1, y);
            if (below > v.horizontalW + margin)
                v.horizontalW = below;
        }
        break;
    case AoWalk::BottomEdge:
        if (x > 0) {
            const int32_t above = d_.At(AO_PLANE_VERTICAL_RUNS, x - 1, y);
            if (above > v.horizontal + margin)
                v.horizontalW = above;
        }
        break;
    }
    return v;
}

AoCase AoStraightWalk::Classify(const AoPointValues& v) const
{
    const int32_t vt = v.vertical, ht = v.horizontalW;
    if (vt >= v.horizontal && vt >= v.risingW && vt >= v.fallingW && vt > d_.n)
        return AO_CASE_VERTICAL;
    if (vt < ht && ht >= v.risingW && ht >= v.fallingW && ht > d_.n)
        return AO_CASE_HORIZONTAL;
    if (v.rising > d_.n || v.falling > d_.n)
        return AO_CASE_DIAGONAL;
    return AO_CASE_NONE;
}

void AoStraightWalk::Mark(int32_t x, int32_t y)
{
    switch (kind_) {
    case AoWalk::Vertical:
        d_.Cell(AO_PLANE_LOWER_LEFT, x, y) = AO_MARK_VERTICAL;
        d_.Cell(AO_PLANE_UPPER_LEFT, x, y) = AO_MARK_VERTICAL;
        break;
    case AoWalk::Horizontal:
        d_.Cell(AO_PLANE_UPPER_LEFT, x, y) = AO_MARK_HORIZONTAL;
        break;
    case AoWalk::BottomEdge:
        d_.Cell(AO_PLANE_LOWER_LEFT, x, y) = AO_MARK_BOTTOM_WALK;
        break;
    }
}

// Point m falls into case c. Returns false when the trace ends here.
bool AoStraightWalk::Track(AoCase c, const AoPointValues& v, int32_t m)
{
    AoTracker& t = trackers_[c];
    const AoTracker& o1 = trackers_[(c + 1) % 3];
    const AoTracker& o2 = trackers_[(c + 2) % 3];
    const bool primary = c == (kind_ == AoWalk::Vertical ? AO_CASE_VERTICAL : AO_CASE_HORIZONTAL);
    // The value the point brings, and what a match compares with: in the
    // walk a later horizontal point is matched on its unrefined H.
    int32_t q = 0;
    switch (c) {
    case AO_CASE_VERTICAL:
        q = v.vertical;
        break;
    case AO_CASE_HORIZONTAL:
        q = v.horizontalW;
        break;
    default:
        q = std::max(v.rising, v.falling);
        break;
    }
    auto matches = [&](int32_t straightValue) {
        if (c == AO_CASE_DIAGONAL)
            return t.value == v.rising || t.value == v.falling;
        return t.value == straightValue;
    };

    if (t.s == -1) {
        t.s = m;
        t.value = q;
    } else if (t.r == -1) {
        if (t.s == m - 1) {
            t.r = m;
        } else {
            if (!matches(q))
                return false;
            if (t.value < o1.value || t.value < o2.value)
                t.s = m;
            else
                t.r = m;
        }
    } else if (t.r == m - 1) {
        t.r = m;
    } else {
        const bool walkHorizontal = kind_ == AoWalk::BottomEdge && c == AO_CASE_HORIZONTAL;
        if (!matches(walkHorizontal ? v.horizontal : q))
            return false;
        if (t.value >= o1.value && t.value >= o2.value) {
            t.r = m;
        } else if (!primary || int64_t(t.r) - t.s < 2 * d_.n) {
            t.r = -1;
            t.s = m;
        }
    }
    return true;
}

// Looks for point m + 1 in the walk's own map and takes it.
bool AoStraightWalk::FindNext(int32_t m)
{
    const int32_t x = p_.x[m], y = p_.y[m];
    AoStep steps[3];
    if (kind_ == AoWalk::Vertical) {
        steps[0] = {1, 0, p_.straight};
        steps[1] = {1, -1, p_.downLeft};
        steps[2] = {1, 1, p_.downRight};
    } else {
        // The per-point step counts mean nothing here and are not stored.
        steps[0] = {0, direction_, p_.straight};
        steps[1] = {1, direction_, p_.straight};
        steps[2] = {-1, direction_, p_.straight};
    }
    const AoPlane map = OwnMap();
    for (const AoStep& step : steps) {
        const int32_t nx = x + step.dx, ny = y + step.dy;
        if (d_.At(map, nx, ny) != AO_EDGE)
            continue;
        if (m == 0)
            d_.Cell(map, x, y) = AO_EDGE_VISITED;
        d_.Cell(map, nx, ny) = AO_EDGE_VISITED;
        p_.x[m + 1] = nx;
        p_.y[m + 1] = ny;
        p_.downLeft[m + 1] = p_.downLeft[m];
        p_.downRight[m + 1] = p_.downRight[m];
        p_.straight[m + 1] = p_.straight[m];
        ++step.counts[m + 1];
        return true;
    }
    return false;
}

// Joins the diagonal stretch first..last to the primary stretch t when it
// lies directly in front of it, or directly behind it. An open stretch
// (a single point) takes one in front; with anything else it stores
// nothing, which the false result says.
bool aoJoinDiagonal(AoTracker& t, int32_t first, int32_t last)
{
    const bool open = t.r == -1;
    if (t.s == last + 1) {
        if (open)
            t.r = t.s;
        t.s = first;
        return true;
    }
    if (first == t.r + 1)
        t.r = last;
    return !open;
}

bool aoAccepted(const AoTracker& t, int64_t n)
{
    return t.s != -1 && t.r != -1 && (t.r - t.s > 1 || t.value > 2 * n);
}

// A diagonal point, or a diagonal stretch that keeps to one column, joins
// the vertical stretch. Returns whether the stroke is accepted.
bool AoStraightWalk::CloseVertical()
{
    AoTracker& t = trackers_[AO_CASE_VERTICAL];
    const AoTracker& dg = trackers_[AO_CASE_DIAGONAL];
    if (dg.s != -1 && (dg.r == -1 || p_.y[dg.s] == p_.y[dg.r])) {
        const int32_t last = dg.r == -1 ? dg.s : dg.r;
        if (!aoJoinDiagonal(t, dg.s, last))
            return false;
    }
    return aoAccepted(t, d_.n);
}

// A diagonal point, or a diagonal stretch that keeps to one row, joins the
// horizontal stretch unless it touches the vertical (secondary) stretch: a
// vertical stretch that starts right after it or ends right before it.
// An index of a stretch not begun (-1) touches nothing.
bool AoStraightWalk::CloseHorizontal()
{
    AoTracker& t = trackers_[AO_CASE_HORIZONTAL];
    const AoTracker& sec = trackers_[AO_CASE_VERTICAL];
    const AoTracker& dg = trackers_[AO_CASE_DIAGONAL];
    if (dg.s != -1 && (dg.r == -1 || p_.x[dg.s] == p_.x[dg.r])) {
        const int32_t last = dg.r == -1 ? dg.s : dg.r;
        const bool touches = sec.s == last + 1 || (sec.r != -1 && sec.r == dg.s - 1);
        if (!touches && !aoJoinDiagonal(t, dg.s, last))
            return false;
    }
    return aoAccepted(t, d_.n);
}

// Writes the kept stretch into the record and completes it; a stretch of
// more than 199 points is dropped and its slot reused.
void AoStraightWalk::Store(AOStroke& stroke, uint8_t ori)
{
    const AoTracker& t = trackers_[ori == AO_ORI_VERTICAL ? AO_CASE_VERTICAL : AO_CASE_HORIZONTAL];
    const int32_t count = t.r - t.s + 1;
    if (count > AO_STROKE_MAX_POINTS - 1)
        return;
    // A stretch from point 0 keeps the box of the whole trace; a later one
    // the box of its own points, with step counts from its first point.
    AoBox box = box_;
    if (t.s > 0)
        box.Start(p_.x[t.s], p_.y[t.s]);
    for (int32_t k = 0; k < count; ++k) {
        const int32_t i = t.s + k;
        if (t.s > 0)
            box.Take(p_.x[i], p_.y[i]);
        stroke.list_x[k] = static_cast<uint8_t>(p_.x[i]);
        stroke.list_y[k] = static_cast<uint8_t>(p_.y[i]);
        if (ori == AO_ORI_VERTICAL) {
            const int32_t before = t.s - 1;
            stroke.downLeftSteps[k] = p_.downLeft[i] - (before >= 0 ? p_.downLeft[before] : 0);
            stroke.downRightSteps[k] = p_.downRight[i] - (before >= 0 ? p_.downRight[before] : 0);
            stroke.straightSteps[k] = p_.straight[i] - (before >= 0 ? p_.straight[before] : 0);
        }
    }
    stroke.id = d_.count;
    stroke.ori = ori;
    stroke.runLength = t.value;
    AssignStrokeEx(&stroke, box.maxX, box.maxY, box.minX, box.minY, count, 0, d_.word, d_.width,
                   int32_t(d_.n));
    ++d_.count;
}

void AoStraightWalk::Run(int32_t x0, int32_t y0)
{
    AOStroke* stroke = nullptr;
    if (kind_ != AoWalk::BottomEdge) {
        stroke = &d_.NextSlot();
        InitialStroke(stroke, kRecordBoxStart);
    }
    ChooseStart(x0, y0);
    p_.x[0] = x0;
    p_.y[0] = y0;
    p_.downLeft[0] = p_.downRight[0] = p_.straight[0] = 0;
    box_.Start(x0, y0);

    int32_t m = 0;
    for (;;) {
        const int32_t x = p_.x[m], y = p_.y[m];
        box_.Take(x, y);
        const AoPointValues v = Read(x, y);
        const AoCase c = Classify(v);
        if (c == AO_CASE_VERTICAL || c == AO_CASE_HORIZONTAL)
            Mark(x, y);
        if (c != AO_CASE_NONE && !Track(c, v, m))
            break;
        if (m + 1 >= kTracePoints || !FindNext(m))
            break;
        ++m;
    }

    if (kind_ == AoWalk::Vertical && CloseVertical())
        Store(*stroke, AO_ORI_VERTICAL);
    else if (kind_ == AoWalk::Horizontal && CloseHorizontal())
        Store(*stroke, AO_ORI_HORIZONTAL);
}

}  // namespace

void aoTraceStraightStrokes(AoDecomposition& d)
{
    static constexpr struct {
        AoPlane map;
        AoWalk kind;
    } kStarts[] = {
        {AO_PLANE_LEFT_EDGE, AoWalk::Vertical},
        {AO_PLANE_TOP_EDGE, AoWalk::Horizontal},
        {AO_PLANE_BOTTOM_EDGE, AoWalk::BottomEdge},
    };
    for (int32_t x = 0; x < d.height; ++x) {
        for (int32_t y = 0; y < d.width; ++y) {
            for (const auto& start : kStarts) {
                if (d.Full())
                    return;
                if (d.Cell(start.map, x, y) == AO_EDGE)
                    AoStraightWalk(d, start.kind).Run(x, y);
            }
        }
    }
}
