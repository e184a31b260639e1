// PhrHoleDetection - see the header for the passes.
//
// Cheap tests come first in every pass (box size, tagged centre, band),
// so the matchers run only around plausible outlines, each in a window of
// a few pixels and radii.
#include "punchhole/PhrHoleDetection.h"

#include "frame/Public.h"
#include "frame/debug.h"
#include "punchhole/PhrMatch.h"
#include "punchhole/PhrRowAnalysis.h"
#include "punchhole/PhrScene.h"
#include "punchhole/PhrTools.h"

#include <cstdlib>

namespace {

// Each bound applies to both the outline box's Width and its Height, inclusive through Within.
constexpr int32_t kSquareSizeMin = 21, kSquareSizeMax = 79;
constexpr int32_t kSlotSizeMin = 40, kSlotSizeMax = 120;
constexpr int32_t kDoublePunchSizeMin = 40, kDoublePunchSizeMax = 110;
constexpr int32_t kSearchRange = 5;  // position range of a box or centre search
constexpr int32_t kBoxSizeRange = 2;
constexpr int32_t kEndThreshold = 60;      // an end circle of a slot or a double punch
constexpr int32_t kEndRadiusRange = 3;     // the second end's radius against the first's
constexpr int32_t kSlotEndInset = 5;       // the ends' radii below half the slot's width
constexpr int32_t kEndsApartMin = 10;      // the ends lie more than this apart along the hole
constexpr int32_t kSlotEndsAcrossMax = 4;  // and a slot's ends at most this apart across it
constexpr int32_t kDoublePunchInset = 20;
constexpr int32_t kDoublePunchRadiusMin = 20, kDoublePunchRadiusMax = 30;
constexpr int32_t kCandidateRadiusRange = 3;
constexpr int32_t kAmoebaSensitivityLimit = 10;  // the amoeba pass runs below this
constexpr int32_t kVeryDarkLevel = 20;           // the dark mask marks levels above this
constexpr int32_t kAmoebaThreshold = 99;
constexpr int32_t kAmoebaPointsMax = 600;
constexpr int32_t kAmoebaSizeMin = 20, kAmoebaSizeMax = 120;
// This is the value every tag call paints into s.tag. Passes skip outlines whose centre is already
// tagged, so a hole taken by one pass is not found again by a later one.
constexpr uint8_t kTagged = 255;

// Logs with the detection unit's name and the caller's __LINE__.
void LogAllocationFailure(int line)
{
    MDBG(LF_LV_INTERFACE, "", nullptr, "[%s:%d] Error! Allocate memory fail.\n", kPhrDetectUnit,
         line);
}

bool Within(int32_t v, int32_t low, int32_t high)
{
    return low <= v && v <= high;
}

// Visits the outer outlines in store order, then the inner ones, until
// visit returns false.
template <typename Visit>
void ForEachOutline(const CONTOURGROUP* group, Visit visit)
{
    for (int32_t i = 0; i < group->OuterCount; ++i) {
        // A false from visit ends both loops; this is how a pass stops once its list is full.
        if (!visit(group->Outer[i]))
            return;
    }
    for (int32_t i = 0; i < group->InnerCount; ++i) {
        if (!visit(group->Inner[i]))
            return;
    }
}

struct Thresholds {
    int32_t square, circleCandidate, singleCircle, circleRow, ellipse, doublePunch;
};

// Writes into the caller's array and count. Appends therefore start after whatever *count already
// holds, and the caller sees the new count at once.
template <typename Record>
struct List {
    Record* records;
    int32_t* count;

    bool Full() const { return *count >= kPhrListCapacity; }
    void Append(const Record& e) { records[(*count)++] = e; }
};

// The four lists of candidates and rows under test, on the library's
// allocator for the life of one detection.
struct LocalLists {
    PHRSquareHole* squareCandidates = nullptr;
    PHRSquareHole* squareRow = nullptr;
    PHRCircleHole* circleCandidates = nullptr;
    PHRCircleHole* circleRow = nullptr;

    template <typename Record>
    static Record* Allocate()
    {
        return static_cast<Record*>(
            AllocateMemory(nullptr, kPhrListCapacity * sizeof(Record), LF_ALLOC_ZEROFILL));
    }
    // Each list is requested only after the previous one succeeded. On failure, the destructor
    // frees what was obtained.
    bool Allocate()
    {
        squareCandidates = Allocate<PHRSquareHole>();
        squareRow = squareCandidates ? Allocate<PHRSquareHole>() : nullptr;
        circleCandidates = squareRow ? Allocate<PHRCircleHole>() : nullptr;
        circleRow = circleCandidates ? Allocate<PHRCircleHole>() : nullptr;
        return circleRow != nullptr;
    }
    // Runs on every return of PHRHoleDetection, including the early one after the amoeba pass.
    ~LocalLists()
    {
        FreeMemory(squareCandidates);
        FreeMemory(squareRow);
        FreeMemory(circleCandidates);
        FreeMemory(circleRow);
    }
};

PHRCircleHole MatchCircle(const PhrScene& s, int32_t xFrom, int32_t yFrom, int32_t xTo, int32_t yTo,
                          int32_t rMin, int32_t rMax)
{
    PHRCircleHole c{};
    PHRCircleMatch(xFrom, yFrom, xTo, yTo, rMin, rMax, s.edge, s.mask, s.w, s.h, s.bgColor,
                   s.templates, &c);
    return c;
}

// An end circle counts when it scores above kEndThreshold and its centre lies outside the scene's
// inner box.
bool GoodEnd(const PhrScene& s, const PHRCircleHole& c)
{
    return c.score > kEndThreshold && s.OutsideInnerBox(c.x, c.y);
}

void TagBox(const PhrScene& s, const PHRSquareHole& box)
{
    PHRTagSquareHole(box.x0, box.y0, box.x1, box.y1, kTagged, s.tag, s.w, s.h);
}

void TagDisc(const PhrScene& s, int32_t x, int32_t y, int32_t radius)
{
    PHRTagCircleHole(x, y, radius, kTagged, s.templates, s.tag, s.w, s.h);
}

// Pass 1: boxed, straight outlines that match a box near an edge, one
// candidate per box.
void FindSquareCandidates(const PhrScene& s, const CONTOURGROUP* group, int32_t threshold,
                          PHRSquareHole* candidates, int32_t* count)
{
    // Outlines outside 21..79 in either direction, or failing PHRIsSquareContour, are skipped
    // before the costlier PHRSquareMatch runs.
    ForEachOutline(group, [&](const CONTOURINFO& o) {
        if (!Within(o.Width, kSquareSizeMin, kSquareSizeMax) ||
            !Within(o.Height, kSquareSizeMin, kSquareSizeMax) || !PHRIsSquareContour(&o))
            return true;
        PHRSquareHole box{};
        PHRSquareMatch(o.MinX, o.MinY, o.Width, o.Height, kSearchRange, kBoxSizeRange, s.edge,
                       s.mask, s.w, s.h, s.bgColor, &box);
        if (box.score <= threshold)
            return true;
        // The centre comes from halving the sum: x0 100 and x1 141 give 241 >> 1 = 120.
        const int32_t cx = (box.x0 + box.x1) >> 1, cy = (box.y0 + box.y1) >> 1;
        if (!s.OutsideInnerBox(cx, cy))
            return true;
        // A centre strictly inside a box already taken is treated as the same hole, such as its
        // outer and inner outline, and is skipped.
        for (int32_t k = 0; k < *count; ++k) {
            const PHRSquareHole& taken = candidates[k];
            if (taken.x0 < cx && cx < taken.x1 && taken.y0 < cy && cy < taken.y1)
                return true;
        }
        // Returning false stops visiting, since no later outline could be stored.
        if (*count == kPhrListCapacity)
            return false;
        candidates[(*count)++] = box;
        return true;
    });
}

// What the row passes need of a hole shape: where a candidate lies, how a
// row of them is built, painted and recognised afterwards.
struct SquareShape {
    using Record = PHRSquareHole;
    static int32_t X(const Record& e) { return e.x0; }
    static int32_t Y(const Record& e) { return e.y0; }
    static bool Row(const PhrScene& s, const Record* candidates, int32_t count, const Record& c,
                    PhrAxis axis, int32_t threshold, Record* row, int32_t* rowCount)
    {
        return PhrSquareRow(s, candidates, count, c, axis, threshold, row, rowCount);
    }
    static void Tag(const PhrScene& s, const Record& e) { TagBox(s, e); }
    static bool CentreTagged(const PhrScene& s, const Record& e)
    {
        return s.Tagged((e.x0 + e.x1) >> 1, (e.y0 + e.y1) >> 1);
    }
    static void Delete(int32_t index, Record* list, int32_t* count)
    {
        PHRDeleteSquareHole(nullptr, index, list, count);
    }
};

struct CircleShape {
    using Record = PHRCircleHole;
    static int32_t X(const Record& e) { return e.x; }
    static int32_t Y(const Record& e) { return e.y; }
    static bool Row(const PhrScene& s, const Record* candidates, int32_t count, const Record& c,
                    PhrAxis axis, int32_t threshold, Record* row, int32_t* rowCount)
    {
        return PhrCircleRow(s, candidates, count, c, axis, threshold, row, rowCount);
    }
    static void Tag(const PhrScene& s, const Record& e) { TagDisc(s, e.x, e.y, e.radius); }
    static bool CentreTagged(const PhrScene& s, const Record& e) { return s.Tagged(e.x, e.y); }
    static void Delete(int32_t index, Record* list, int32_t* count)
    {
        PHRDeleteCircleHole(nullptr, index, list, count);
    }
};

// Passes 2 and 6: the candidates' rows, along x from a candidate in the
// top or bottom band, else along y from one in the left or right band.
// Each accepted row is appended and tagged, the candidates it tagged are
// deleted, and the search starts again with the first remaining one.
template <typename Shape, typename Record = typename Shape::Record>
void FindRows(const PhrScene& s, Record* candidates, int32_t* candidateCount, Record* row,
              int32_t threshold, List<Record> out)
{
    for (int32_t i = 0; i < *candidateCount;) {
        const Record c = candidates[i];
        int32_t n = 0;
        bool accepted = false;
        // Candidates in the top or bottom band are tried along x first. Along y is tried only when
        // that fails and the candidate lies in a side band. A candidate in neither band is passed
        // over.
        if (s.InTopOrBottomBand(Shape::Y(c)))
            accepted =
                Shape::Row(s, candidates, *candidateCount, c, PhrAxis::X, threshold, row, &n);
        if (!accepted && s.InLeftOrRightBand(Shape::X(c)))
            accepted =
                Shape::Row(s, candidates, *candidateCount, c, PhrAxis::Y, threshold, row, &n);
        // i advances only when the candidate at i gave no row.
        if (!accepted) {
            ++i;
            continue;
        }
        // A full list would take nothing from this row, so nothing would
        // be tagged and the same row found again.
        if (out.Full())
            return;
        // Appends stop at capacity. The row members left over are neither appended nor tagged, so
        // they stay candidates.
        for (int32_t k = 0; k < n && !out.Full(); ++k) {
            out.Append(row[k]);
            Shape::Tag(s, row[k]);
        }
        // j stays put after a deletion and the count is re-read on every test, so the loop follows
        // the list as the delete call shrinks it.
        for (int32_t j = 0; j < *candidateCount;) {
            if (Shape::CentreTagged(s, candidates[j]))
                Shape::Delete(j, candidates, candidateCount);
            else
                ++j;
        }
        i = 0;
    }
}

// Appends a slot or double punch and tags both end discs; false when the
// list is full.
bool AppendTwoEnded(const PhrScene& s, List<PHREllipseHole> out, const PHREllipseHole& hole)
{
    if (out.Full())
        return false;
    out.Append(hole);
    TagDisc(s, hole.x1, hole.y1, hole.radius);
    TagDisc(s, hole.x2, hole.y2, hole.radius);
    return true;
}

// Pass 3: slots, two end circles along the longer side of the outline's box.
void FindSlots(const PhrScene& s, const CONTOURGROUP* group, int32_t threshold,
               List<PHREllipseHole> out)
{
    ForEachOutline(group, [&](const CONTOURINFO& o) {
        // Skips outlines whose centre an earlier pass tagged, and any outside 40..120 in either
        // direction.
        if (s.Tagged(o.CenterX, o.CenterY) || !Within(o.Width, kSlotSizeMin, kSlotSizeMax) ||
            !Within(o.Height, kSlotSizeMin, kSlotSizeMax))
            return true;
        // The ends are searched along the longer side. With Height 50, the first end's radius
        // ranges over 20..30, its x over MinX + 20 to CenterX, and its y within 5 of CenterY.
        const bool wide = o.Width > o.Height;
        PHRCircleHole c1, c2;
        if (wide) {
            const int32_t r = (o.Height >> 1) - kSlotEndInset;
            c1 = MatchCircle(s, o.MinX + r, o.CenterY - kSearchRange, o.CenterX,
                             o.CenterY + kSearchRange, r, (o.Height >> 1) + kSlotEndInset);
            if (!GoodEnd(s, c1))
                return true;
            // The second end is searched in the other half, with a radius within 3 of the first's.
            // A first radius of 24 gives 21..27 and x up to MaxX - 21.
            c2 = MatchCircle(s, o.CenterX, o.CenterY - kSearchRange,
                             o.MaxX - (c1.radius - kEndRadiusRange), o.CenterY + kSearchRange,
                             c1.radius - kEndRadiusRange, c1.radius + kEndRadiusRange);
        } else {
            const int32_t r = (o.Width >> 1) - kSlotEndInset;
            c1 = MatchCircle(s, o.CenterX - kSearchRange, o.MinY + r, o.CenterX + kSearchRange,
                             o.CenterY, r, (o.Width >> 1) + kSlotEndInset);
            if (!GoodEnd(s, c1))
                return true;
            c2 = MatchCircle(s, o.CenterX - kSearchRange, o.CenterY, o.CenterX + kSearchRange,
                             o.MaxY - (c1.radius - kEndRadiusRange), c1.radius - kEndRadiusRange,
                             c1.radius + kEndRadiusRange);
        }
        if (!GoodEnd(s, c2))
            return true;
        // The ends must lie more than 10 apart along the slot and at most 4 apart across it. Ends
        // 40 apart in x and 2 in y pass; ends 8 apart fail.
        const int32_t along = wide ? std::abs(c1.x - c2.x) : std::abs(c1.y - c2.y);
        const int32_t across = wide ? std::abs(c1.y - c2.y) : std::abs(c1.x - c2.x);
        if (along <= kEndsApartMin || across > kSlotEndsAcrossMax)
            return true;
        PHREllipseHole slot{};
        PHREllipseMatch(c1.x, c1.y, c1.radius, c2.x, c2.y, c2.radius, s.edge, s.mask, s.w, s.h,
                        s.bgColor, s.templates, &slot);
        // PHREllipseMatch scores the whole slot from both ends. Only a score above threshold is
        // kept.
        if (slot.score <= threshold)
            return true;
        if (!AppendTwoEnded(s, out, slot))
            return false;
        // Besides the end discs tagged by AppendTwoEnded, a box between the ends, widened by R on
        // each side across the slot, is tagged. PhrSlotIsHorizontal picks which pair of sides R
        // widens.
        const int32_t R = slot.radius;
        if (PhrSlotIsHorizontal(c1.x, c1.y, c2.x, c2.y))
            TagBox(s, PHRSquareHole{slot.x1, slot.x2, slot.y1 - R, slot.y2 + R, 0});
        else
            TagBox(s, PHRSquareHole{slot.x1 - R, slot.x2 + R, slot.y1, slot.y2, 0});
        return true;
    });
}

// Pass 4: double punches, two overlapping circles inside the outline's box.
void FindDoublePunches(const PhrScene& s, const CONTOURGROUP* group, int32_t threshold,
                       List<PHREllipseHole> out)
{
    ForEachOutline(group, [&](const CONTOURINFO& o) {
        // Applies the same cheap tests as the slot pass, but with sizes 40..110.
        if (s.Tagged(o.CenterX, o.CenterY) ||
            !Within(o.Width, kDoublePunchSizeMin, kDoublePunchSizeMax) ||
            !Within(o.Height, kDoublePunchSizeMin, kDoublePunchSizeMax))
            return true;
        const bool wide = o.Width > o.Height;
        // The inset of 20 keeps the searched centres at least that far inside the outline box.
        const int32_t left = o.MinX + kDoublePunchInset, top = o.MinY + kDoublePunchInset;
        const int32_t right = o.MaxX - kDoublePunchInset, bottom = o.MaxY - kDoublePunchInset;
        PHRCircleHole c1, c2;
        if (wide) {
            // For a wide outline, the first circle is searched in the left half, with a radius of
            // 20..30. The second is searched from CenterX rightwards, with a radius within 3 of
            // the first's.
            c1 = MatchCircle(s, left, top, o.CenterX, bottom, kDoublePunchRadiusMin,
                             kDoublePunchRadiusMax);
            if (!GoodEnd(s, c1))
                return true;
            c2 = MatchCircle(s, o.CenterX, top, o.MaxX - (c1.radius - kEndRadiusRange), bottom,
                             c1.radius - kEndRadiusRange, c1.radius + kEndRadiusRange);
        } else {
            c1 = MatchCircle(s, left, top, right, o.CenterY, kDoublePunchRadiusMin,
                             kDoublePunchRadiusMax);
            if (!GoodEnd(s, c1))
                return true;
            c2 = MatchCircle(s, left, o.CenterY, right, o.MaxY - (c1.radius - kEndRadiusRange),
                             c1.radius - kEndRadiusRange, c1.radius + kEndRadiusRange);
        }
        if (!GoodEnd(s, c2))
            return true;
        const int32_t along = wide ? std::abs(c1.x - c2.x) : std::abs(c1.y - c2.y);
        // The circles must overlap, with the centre distance below the sum of the radii. Radii 25
        // and 25 with dx 40 and dy 0 give 1600 < 2500 and pass; dx 50 fails.
        const int32_t dx = c1.x - c2.x, dy = c1.y - c2.y, reach = c1.radius + c2.radius;
        if (along <= kEndsApartMin || dx * dx + dy * dy >= reach * reach)
            return true;
        PHREllipseHole pair{};
        PHRDoublePunchMatch(c1.x, c1.y, c1.radius, c2.x, c2.y, c2.radius, s.edge, s.mask, s.w, s.h,
                            s.bgColor, s.templates, &pair);
        // A low score keeps the pass visiting. A good pair is appended, and a full list returns
        // false, which ends the pass.
        return pair.score <= threshold || AppendTwoEnded(s, out, pair);
    });
}

// Pass 5: a circle of about the outline's size around its centre.
void FindCircleCandidates(const PhrScene& s, const CONTOURGROUP* group, int32_t threshold,
                          PHRCircleHole* candidates, int32_t* count)
{
    // Has no size filter; the tagged-centre test alone excludes outlines already taken by the
    // square, slot and double-punch passes.
    ForEachOutline(group, [&](const CONTOURINFO& o) {
        if (s.Tagged(o.CenterX, o.CenterY))
            return true;
        // r0 averages the half width and half height: a 40 by 44 outline gives 84 >> 2 = 21, so
        // radii 18..24 are tried within 5 pixels of the centre.
        const int32_t r0 = (o.Width + o.Height) >> 2;
        const PHRCircleHole c = MatchCircle(s, o.CenterX - kSearchRange, o.CenterY - kSearchRange,
                                            o.CenterX + kSearchRange, o.CenterY + kSearchRange,
                                            r0 - kCandidateRadiusRange, r0 + kCandidateRadiusRange);
        if (c.score <= threshold || !s.OutsideInnerBox(c.x, c.y))
            return true;
        if (*count == kPhrListCapacity)
            return false;
        candidates[(*count)++] = c;
        return true;
    });
}

// Pass 6, after the rows: the remaining candidates that are good enough
// alone.
void AddSingleCircles(const PhrScene& s, const PHRCircleHole* candidates, int32_t count,
                      int32_t threshold, List<PHRCircleHole> out)
{
    for (int32_t i = 0; i < count; ++i) {
        const PHRCircleHole& c = candidates[i];
        // Uses its own threshold. Skipping tagged centres drops candidates taken into rows, and
        // any whose centre lies inside a disc already tagged by an earlier single.
        if (c.score <= threshold || CircleShape::CentreTagged(s, c))
            continue;
        if (out.Full())
            return;
        out.Append(c);
        TagDisc(s, c.x, c.y, c.radius);
    }
}

// Pass 7: bright blobs enclosed by very dark pixels, traced afresh from a
// mask of the levels above kVeryDarkLevel. Empties the contour store.
int FindAmoebas(const PhrScene& s, CONTOURGROUP* group, List<PHRSquareHole> out)
{
    // dark is a zero-filled w x h byte map, freed on every return below.
    const uint64_t size = static_cast<uint64_t>(s.w) * static_cast<uint64_t>(s.h);
    auto* dark = static_cast<uint8_t*>(LFAllocateSize(nullptr, size, LF_ALLOC_ZEROFILL));
    if (dark == nullptr) {
        LogAllocationFailure(__LINE__);
        return ERR_LOWMEMORY;
    }
    PHRFixThreshold(s.gray, s.w, s.h, -1, kVeryDarkLevel, &dark);
    // The reset drops the outlines the earlier passes used, so this pass must run after them.
    SCResetContourGroup(group);
    // The store's functions log their own failures.
    int result = SCSketchContourWithFilter(dark, s.w, s.h, 0, group, 0, kAmoebaPointsMax,
                                           kAmoebaSizeMin, kAmoebaSizeMax, kAmoebaSizeMin,
                                           kAmoebaSizeMax, 0, kAmoebaSizeMax, 0, kAmoebaSizeMax, 0,
                                           s.h, 0, s.w, s.yTop, s.yBottom, s.xLeft, s.xRight);
    // Only a memory failure in tracing skips classification. Afterwards only ERR_LOWMEMORY is
    // acted on; other results are ignored.
    if (result != ERR_LOWMEMORY)
        result = SCClassifySubContour(group);
    if (result == ERR_LOWMEMORY) {
        FreeMemory(dark);
        return ERR_LOWMEMORY;
    }
    for (int32_t i = 0; i < group->OuterCount; ++i) {
        const CONTOURINFO& o = group->Outer[i];
        // Only outer outlines with nothing nested in them, and an untagged centre, are matched.
        if (s.Tagged(o.CenterX, o.CenterY) || o.NestedOuterCount != 0 || o.NestedInnerCount != 0)
            continue;
        PHRSquareHole blob{};
        PHRAmoebaMatch(o.Points, o.PointCount, o.MinX, o.MinY, o.MaxX, o.MaxY, s.edge, dark, s.w,
                       s.h, &blob);
        // A blob must score above kAmoebaThreshold; each kept blob is tagged as a box.
        if (blob.score <= kAmoebaThreshold)
            continue;
        if (out.Full())
            break;
        out.Append(blob);
        TagBox(s, blob);
    }
    FreeMemory(dark);
    return 0;
}

}  // namespace

int PHRHoleDetection(const uint8_t* gray, const uint8_t* mask, const uint8_t* edge, uint8_t* tag,
                     int32_t w, int32_t h, uint8_t bgColor, int32_t sensitivity, int32_t yTop,
                     int32_t yBottom, int32_t xLeft, int32_t xRight, CONTOURGROUP* group,
                     const PHRCircleTemplate* templates, int32_t squareThreshold,
                     int32_t circleCandidateThreshold, int32_t singleCircleThreshold,
                     int32_t circleRowThreshold, int32_t ellipseThreshold,
                     int32_t doublePunchThreshold, PHRCircleHole* circles, int32_t* circleCount,
                     PHRSquareHole* squares, int32_t* squareCount, PHREllipseHole* doublePunches,
                     int32_t* doublePunchCount, PHREllipseHole* ellipses, int32_t* ellipseCount,
                     PHRSquareHole* amoebas, int32_t* amoebaCount)
{
    // local frees its four lists on any return below.
    LocalLists local;
    if (!local.Allocate()) {
        LogAllocationFailure(__LINE__);
        return ERR_LOWMEMORY;
    }
    const PhrScene s{gray, mask, edge, tag, w, h, bgColor, yTop, yBottom, xLeft, xRight, templates};

    // The order of the passes matters. Each pass tags what it finds, and later passes skip tagged
    // centres, so squares win over slots, slots over double punches, and these over circles.
    int32_t squareCandidates = 0;
    FindSquareCandidates(s, group, squareThreshold, local.squareCandidates, &squareCandidates);
    FindRows<SquareShape>(s, local.squareCandidates, &squareCandidates, local.squareRow,
                          squareThreshold, List<PHRSquareHole>{squares, squareCount});

    FindSlots(s, group, ellipseThreshold, List<PHREllipseHole>{ellipses, ellipseCount});
    FindDoublePunches(s, group, doublePunchThreshold,
                      List<PHREllipseHole>{doublePunches, doublePunchCount});

    int32_t circleCandidates = 0;
    FindCircleCandidates(s, group, circleCandidateThreshold, local.circleCandidates,
                         &circleCandidates);
    // The row pass and the single-circle pass append to the same circles array and count.
    FindRows<CircleShape>(s, local.circleCandidates, &circleCandidates, local.circleRow,
                          circleRowThreshold, List<PHRCircleHole>{circles, circleCount});
    AddSingleCircles(s, local.circleCandidates, circleCandidates, singleCircleThreshold,
                     List<PHRCircleHole>{circles, circleCount});

    // The amoeba pass runs only below kAmoebaSensitivityLimit on a dark backing. Its result
    // becomes the detection's result, and the contour group is left holding its outlines.
    if (sensitivity < kAmoebaSensitivityLimit && PhrIsDarkBacking(bgColor))
        return FindAmoebas(s, group, List<PHRSquareHole>{amoebas, amoebaCount});
    return 0;
}
