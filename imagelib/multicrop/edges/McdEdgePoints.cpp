// McdEdgePoints - the outline's extreme points, the arcs between them and
// the four side fits, all in map coordinates.
//
//   mcdFindExtremePoints, mcdMeasureEdgeWidths, mcdChooseArcs,
//   mcdSampleArc, mcdFitSides
//
// Each side line is fitted to one arc of the outline. A side prefers the
// long run along its own edge of the bounding box and otherwise takes a
// long corner arc next to it, so that a turned document's sides are still
// fitted to its straight edges. A corner arc taken by one side is passed
// over by the next one (the next-arc flag). The fit codes 0 to 9 name the
// arc, the lines it is sampled on and the two endpoints handed to the fit.
#include "multicrop/edges/McdEdgeState.h"

#include "multicrop/records/McdLog.h"

#include <algorithm>

namespace {

constexpr double kMcdStepShare = 0.05;        // sampling step: this share of the arc's width
constexpr int32_t kMcdMostSamples = 21;       // sampling stops above this many
constexpr int32_t kMcdMostSamplesCode0 = 34;  // ... on the top side under code 0
constexpr int kMcdSamplesCleared = 22;        // cleared after each fit

// Where each extreme point is searched: along rows or columns; lines from
// the low bound (T or L) towards the centre, or from the high bound; each
// line from its low end (L or T) or its high end.
struct McdPointSearch {
    bool rows;
    bool linesFromLow;
    bool lineFromLow;
};
constexpr McdPointSearch kMcdPointSearches[kMcdEdgePoints] = {
    {true, true, true},     // pt0: rows from T, each from L
    {true, true, false},    // pt2_0: rows from T, each from R
    {false, false, true},   // pt1: columns from R, each from T
    {false, false, false},  // pt2_1: columns from R, each from B
    {true, false, false},   // pt2: rows from B, each from R
    {true, false, true},    // pt2_2: rows from B, each from L
    {false, true, false},   // pt3: columns from L, each from B
    {false, true, true},    // pt2_3: columns from L, each from T
};

// A fit code's endpoints (first, second) and its log text.
struct McdFitCode {
    int first, second;
    const char* text;
};
constexpr McdFitCode kMcdFitCodes[] = {
    {kMcdPt0, kMcdPt2_3, "LST : pt_x[0] -> pt2_x[3]"},  // A7 by rows
    {kMcdPt2_3, kMcdPt0, "LST : pt2_x[3] -> pt_x[0]"},  // A7 by columns
    {kMcdPt0, kMcdPt2_0, "LST : pt_x[0] -> pt2_x[0]"},  // A0, the top run
    {kMcdPt2_0, kMcdPt1, "LST : pt2_x[0] -> pt_x[1]"},  // A1
    {kMcdPt1, kMcdPt2_1, "LST : pt_x[1] -> pt2_x[1]"},  // A2, the right run
    {kMcdPt2_1, kMcdPt2, "LST : pt2_x[1] -> pt_x[2]"},  // A3 by rows
    {kMcdPt2, kMcdPt2_1, "LST : pt_x[2] -> pt2_x[1]"},  // A3 by columns
    {kMcdPt2_2, kMcdPt2, "LST : pt2_x[2] -> pt_x[2]"},  // A4, the bottom run
    {kMcdPt3, kMcdPt2_2, "LST : pt_x[3] -> pt2_x[2]"},  // A5
    {kMcdPt2_3, kMcdPt3, "LST : pt2_x[3] -> pt_x[3]"},  // A6, the left run
};

// The sampled lines of an arc: start < line < end, stepped by a share of
// the base width; each line searched from the low or the high end of the
// bounding box.
struct McdArcWalk {
    bool rows;
    int32_t start, end, base;
    bool fromLow;
};

bool mcdIsRegion(const MCDEdgeState& s, int32_t x, int32_t y)
{
    const McdEdgeCall& c = s.call;
    return c.label_image[static_cast<int64_t>(y) * c.label_width + x] == s.label;
}

// The first region pixel on a row (across L..R) or a column (across T..B).
bool mcdFirstOnLine(const MCDEdgeState& s, bool row, int32_t line, bool fromLow, int32_t& x,
                    int32_t& y)
{
    const int32_t lo = row ? s.L : s.T;
    const int32_t hi = row ? s.R : s.B;
    const int32_t step = fromLow ? 1 : -1;
    for (int32_t v = fromLow ? lo : hi; v >= lo && v <= hi; v += step) {
        const int32_t px = row ? v : line;
        const int32_t py = row ? line : v;
        if (mcdIsRegion(s, px, py)) {
            x = px;
            y = py;
            return true;
        }
    }
    return false;
}

bool mcdLong(int32_t width)
{
    return width > kMcdLongArc;
}

McdArcWalk mcdArcWalk(const MCDEdgeState& s, int code, bool rows)
{
    const int32_t* w = s.edge_width;
    switch (code) {
    case 0:
        return {true, s.T, s.pt2_y[3], w[0], true};
    case 1:
        return {false, s.L, s.pt_x[0], w[1], true};
    case 2:
        return {false, s.pt_x[0], s.pt2_x[0], w[2], true};
    case 3:
        if (rows)
            return {true, s.T, s.pt_y[1], w[4], false};
        return {false, s.pt2_x[0], s.R, w[3], true};
    case 4:
        return {true, s.pt_y[1], s.pt2_y[1], w[5], false};
    case 5:
        return {true, s.pt2_y[1], s.B, w[6], false};
    case 6:
        return {false, s.pt_x[2], s.R, w[7], false};
    case 7:
        return {false, s.pt2_x[2], s.pt_x[2], w[8], false};
    case 8:
        if (rows)
            return {true, s.pt_y[3], s.B, w[10], true};
        return {false, s.L, s.pt2_x[2], w[9], false};
    default:
        return {true, s.pt2_y[3], s.pt_y[3], w[11], true};
    }
}

void mcdSetArc(MCDEdgeState& s, int side, int code, McdSampling sampling)
{
    s.flag_pt[side] = code;
    s.sampling[side] = sampling;
}

}  // namespace

int mcdFindExtremePoints(MCDEdgeState& s)
{
    for (int p = 0; p < kMcdEdgePoints; ++p) {
        const McdPointSearch& search = kMcdPointSearches[p];
        const int32_t centre = search.rows ? s.cy : s.cx;
        const int32_t first =
            search.rows ? (search.linesFromLow ? s.T : s.B) : (search.linesFromLow ? s.L : s.R);
        const int32_t step = search.linesFromLow ? 1 : -1;
        bool found = false;
        for (int32_t line = first; search.linesFromLow ? line < centre : line > centre;
             line += step) {
            if (mcdFirstOnLine(s, search.rows, line, search.lineFromLow, s.PointX(p),
                               s.PointY(p))) {
                found = true;
                break;
            }
        }
        if (!found)
            return p;
    }
    return kMcdAllPointsFound;
}

void mcdMeasureEdgeWidths(MCDEdgeState& s)
{
    int32_t* w = s.edge_width;
    w[0] = s.pt2_y[3] - s.T;
    w[1] = s.pt_x[0] - s.L;
    w[2] = s.pt2_x[0] - s.pt_x[0];
    w[3] = s.R - s.pt2_x[0];
    w[4] = s.pt_y[1] - s.T;
    w[5] = s.pt2_y[1] - s.pt_y[1];
    w[6] = s.B - s.pt2_y[1];
    w[7] = s.R - s.pt_x[2];
    w[8] = s.pt_x[2] - s.pt2_x[2];
    w[9] = s.pt2_x[2] - s.L;
    w[10] = s.B - s.pt_y[3];
    w[11] = s.pt_y[3] - s.pt2_y[3];
}

void mcdChooseArcs(MCDEdgeState& s)
{
    using S = McdSampling;
    const int32_t* w = s.edge_width;
    // Set where a side takes the corner arc it shares with the next side;
    // never cleared.
    bool nextArcTaken = false;

    if (mcdLong(w[0])) {
        mcdSetArc(s, 0, w[0] > w[1] ? 0 : 1, w[0] > w[1] ? S::Rows : S::Columns);
    } else if (mcdLong(w[1])) {
        mcdSetArc(s, 0, 1, S::Columns);
    } else if (mcdLong(w[2])) {
        mcdSetArc(s, 0, 2, S::Columns);
    } else if (mcdLong(w[3]) && w[4] < w[3]) {
        mcdSetArc(s, 0, 3, S::Columns);
        nextArcTaken = true;
    } else if (mcdLong(w[3]) || mcdLong(w[4])) {
        mcdSetArc(s, 0, 3, S::Rows);
        nextArcTaken = true;
    } else {
        mcdSetArc(s, 0, 0, S::NoSamples);
    }

    if (nextArcTaken || (!mcdLong(w[3]) && !mcdLong(w[4]))) {
        if (mcdLong(w[5])) {
            mcdSetArc(s, 1, 4, S::Rows);
        } else if (mcdLong(w[6]) && w[6] > w[7]) {
            mcdSetArc(s, 1, 5, S::Rows);
            nextArcTaken = true;
        } else if (mcdLong(w[6]) || mcdLong(w[7])) {
            mcdSetArc(s, 1, 6, S::Columns);
            nextArcTaken = true;
        } else {
            mcdSetArc(s, 1, 0, S::NoArc);
        }
    } else {
        mcdSetArc(s, 1, 3, w[3] < w[4] ? S::Rows : S::Columns);
    }

    if (nextArcTaken || (!mcdLong(w[6]) && !mcdLong(w[7]))) {
        if (mcdLong(w[8])) {
            mcdSetArc(s, 2, 7, S::Columns);
        } else if (mcdLong(w[9]) && w[9] > w[10]) {
            mcdSetArc(s, 2, 8, S::Columns);
            nextArcTaken = true;
        } else if (mcdLong(w[9]) || mcdLong(w[10])) {
            mcdSetArc(s, 2, 8, S::Rows);
            nextArcTaken = true;
        } else {
            mcdSetArc(s, 2, 0, S::NoArc);
        }
    } else if (w[6] < w[7]) {
        mcdSetArc(s, 2, 6, S::Columns);
    } else {
        mcdSetArc(s, 2, 5, S::Rows);
    }

    if (nextArcTaken || (!mcdLong(w[9]) && !mcdLong(w[10]))) {
        if (mcdLong(w[11]))
            mcdSetArc(s, 3, 9, S::Rows);
        else if (mcdLong(w[0]) && w[0] > w[1])
            mcdSetArc(s, 3, 0, S::Rows);
        else if (mcdLong(w[0]) || mcdLong(w[1]))
            mcdSetArc(s, 3, 1, S::Columns);
        else
            mcdSetArc(s, 3, 0, S::NoSamples);
    } else {
        mcdSetArc(s, 3, 8, w[9] < w[10] ? S::Rows : S::Columns);
    }
}

int32_t mcdSampleArc(MCDEdgeState& s, int side)
{
    if (s.sampling[side] == McdSampling::NoArc || s.sampling[side] == McdSampling::NoSamples)
        return 0;
    const int code = s.flag_pt[side];
    const McdArcWalk walk = mcdArcWalk(s, code, s.sampling[side] == McdSampling::Rows);
    int32_t step = static_cast<int32_t>(walk.base * kMcdStepShare);
    if (code == 9)
        step = std::max(step, int32_t{1});
    // A long arc always gives a step of 2 or more; a zero step would walk
    // one line for ever.
    if (step < 1)
        return 0;
    const int32_t most = side == 0 && code == 0 ? kMcdMostSamplesCode0 : kMcdMostSamples;
    int32_t count = 0;
    for (int32_t line = walk.start + step; line < walk.end - step; line += step) {
        if (mcdFirstOnLine(s, walk.rows, line, walk.fromLow, s.vec_x[count], s.vec_y[count]))
            ++count;
        if (count > most)
            break;
    }
    return count;
}

void mcdFitSides(MCDEdgeState& s)
{
    const McdEdgeCall& c = s.call;
    for (int k = 0; k < kMcdSides; ++k) {
        const int32_t count = mcdSampleArc(s, k);
        const McdFitCode& code = kMcdFitCodes[s.flag_pt[k]];
        const bool hasArc = s.sampling[k] != McdSampling::NoArc;
        MDBG(kMcdLogEdge, "", kMcdEdgePrefix, "\n  [%s:%d]  \n  flag_pt : %d\n", kMcdUnitEdge,
             __LINE__, s.flag_pt[k]);
        if ((nDebugLevel & 3) != 0 && hasArc)
            MDBG(kMcdLogEdge, "", kMcdEdgePrefix, "\n  [%s:%d]  \n  %s\n", kMcdUnitEdge, __LINE__,
                 code.text);
        // A side without an arc hands the fit one zeroed word for all four
        // endpoint values, which the fit leaves alone.
        int32_t none = 0;
        int32_t* p1x = hasArc ? &s.PointX(code.first) : &none;
        int32_t* p1y = hasArc ? &s.PointY(code.first) : &none;
        int32_t* p2x = hasArc ? &s.PointX(code.second) : &none;
        int32_t* p2y = hasArc ? &s.PointY(code.second) : &none;
        s.slope[k] = MCDLeastSquare(s.vec_x, s.vec_y, count, &s.intercept[k], &s.error[k], p1x, p1y,
                                    p2x, p2y, c.label_image, c.label_width, c.label_height);
        std::fill(s.vec_x, s.vec_x + kMcdSamplesCleared, 0);
        std::fill(s.vec_y, s.vec_y + kMcdSamplesCleared, 0);
    }
}
